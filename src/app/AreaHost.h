#pragma once

// AreaHost: what an area object of the coordinator (SettingsArea, ChatArea, …) may ask of the
// coordinator itself. AppModel stays the one owner of the workspace state (the six saved values
// and the selected report), of the one persist(), of the generation and of the toasts; an area
// reads and changes them only through this interface and never includes AppModel.h. An area that
// needs another area is handed that one at construction, lower areas before higher ones (see
// README.md, "What is here"), so their includes keep one direction.

#include "app/Operations.h"
#include "app/Ports.h"
#include "model/DataSheet.h"
#include "model/HealthReport.h"
#include "model/Measurement.h"
#include "model/RequestValues.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace orvu::app {

class AreaHost
{
public:
    virtual ~AreaHost() = default;

    // --- services --------------------------------------------------------------------------------
    virtual const Ports &ports() const = 0;
    // Moves on with every lock and with deleting everything (Operations.h).
    virtual const WorkspaceGeneration &generation() const = 0;
    // Expires when the coordinator goes: timers and tasks that outlive it stop.
    virtual std::weak_ptr<const bool> lifetime() const = 0;

    // --- the workspace state ---------------------------------------------------------------------
    virtual const QList<HealthReport> &reportList() const = 0;
    // The six saved values as published now (copies; never saves).
    virtual OrvuState currentState() const = 0;
    // Publishes `state` in one step and moves the selection to the first report with an analysis,
    // else the first report, else none.
    virtual void applyState(const OrvuState &state) = 0;
    // The position of the report with this identifier in reportList(), or none.
    virtual std::optional<qsizetype> reportIndex(const QUuid &id) const = 0;
    virtual OrvuSection selectionValue() const = 0;
    // The report of the report page as a record: the selected one, else the first with an
    // analysis, else the first; none without reports.
    virtual std::optional<HealthReport> selectedReportRecord() const = 0;
    virtual void setReportList(QList<HealthReport> reports) = 0;
    virtual void setSelectedReportUuid(std::optional<QUuid> id) = 0;
    virtual void setClientName(const QString &name) = 0;
    // Moves the window to `section`.
    virtual void setSelection(OrvuSection section) = 0;
    // The derived values follow a change of one of their inputs (the chat provider and scope,
    // the connected providers, …).
    virtual void refreshDerived() = 0;
    // The profile name, the completed plan actions (completion keys, and key → completion date)
    // and whether the vault is ready: the other inputs of the derived values.
    virtual const QString &clientNameText() const = 0;
    virtual const QSet<QString> &completedActionIDSet() const = 0;
    virtual const QMap<QString, QDateTime> &completedActionDateMap() const = 0;
    virtual bool isLocalVaultReady() const = 0;

    // --- the data sheets and measurements ---------------------------------------------------------
    virtual const QList<HealthDataSheet> &dataSheetList() const = 0;
    // The position of the data sheet with this identifier in dataSheetList(), or none.
    virtual std::optional<qsizetype> dataSheetIndex(const QUuid &id) const = 0;
    virtual void setDataSheetList(QList<HealthDataSheet> sheets) = 0;
    virtual const QList<ManualMeasurement> &measurementList() const = 0;
    virtual void setMeasurementList(QList<ManualMeasurement> measurements) = 0;

    // --- saving and refusing ---------------------------------------------------------------------
    // Saves the workspace state (off the GUI thread); a failed save rolls the state back to the
    // last saved one and says so. False when nothing is loaded or this save already failed.
    virtual bool persist() = 0;
    // persist(), and once that save is on disk, `afterSave` and then the toast `savedToast` (none
    // when it is empty). Returns what persist() returned.
    virtual bool persistThenSay(QString savedToast, std::function<void()> afterSave) = 0;
    // persist(), ending when that save has been written (true) or has failed and rolled back
    // (false).
    virtual QCoro::Task<bool> persistAndWait() = 0;
    // persistThenSay() without an afterwards, for a change that removes records: the save leaves
    // no copy of them in the previous library.
    virtual bool persistRemovalThenSay(QString savedToast) = 0;
    // True when a library is loaded that this version may change; otherwise false, after saying
    // why (nothing while privacy-locked).
    virtual bool requireLoadedWorkspace() = 0;
    // For entry points that change the library: true (and the later-version sentence shown) when
    // the library is a later version's and stays as it is.
    virtual bool refuseWhileReadOnly() = 0;

    // --- opening and locking ---------------------------------------------------------------------
    // A library is loaded and the vault is ready.
    virtual bool isWorkspaceOpen() const = 0;
    virtual std::optional<QString> vaultStatusText() const = 0;
    // False while the vault is blocked (encrypted data without a usable key).
    virtual void setVaultReady(bool ready) = 0;
    // Opens the workspace as a start-up does (the stored-data check, the keyring probe, the load),
    // publishing nothing once `operation` is no longer live.
    virtual QCoro::Task<void> openWorkspace(Operation operation) = 0;
    // The generation moves on, every operation is cancelled, the library is saved and unloaded.
    virtual void lockWorkspace() = 0;

    // --- the sheets the coordinator shows -------------------------------------------------------
    // The provider whose connection sheet shows, or none.
    virtual void setConnectionProviderValue(std::optional<AIProvider> provider) = 0;
    // The request the consent sheet asks about, or none.
    virtual void setConsentRequestValue(std::optional<AnalysisRequest> request) = 0;
    // The report whose provider picker shows, or none.
    virtual void setProviderPickerReportValue(std::optional<HealthReport> report) = 0;

    // --- messages --------------------------------------------------------------------------------
    // Shows `message`; it clears itself 2.6 seconds later if it is still the text shown.
    virtual void showToast(const QString &message) = 0;
    // Shows `message` until another toast replaces it.
    virtual void showBanner(const QString &message) = 0;
};

} // namespace orvu::app
