#pragma once

// PresentationArea: what the window shows, apart from the records. Owns the section, the sheets
// the views open and close by writing a flag (add a record, add a data sheet, quick entry, quick
// chat, the command palette, profile setup), the sheets the coordinator opens on a value (the
// provider picker on a report, the connection sheet on a provider, the consent sheet on a
// request, the review of a data sheet, the correction of a marker), the preview of a decrypted
// original (held only while its sheet shows) and the value History opens on once. Opening a sheet
// that leads to a change of the library is refused for a later version's library.

#include "app/AreaHost.h"
#include "model/DataSheet.h"

#include <QByteArray>
#include <QObject>
#include <QVariantMap>

#include <optional>

namespace orvu::app {

class PresentationArea : public QObject
{
    Q_OBJECT

public:
    explicit PresentationArea(AreaHost &host);

    OrvuSection selection() const { return m_selection; }
    bool showingAddReport() const { return m_showingAddReport; }
    bool showingAddDataSheet() const { return m_showingAddDataSheet; }
    bool showingQuickEntry() const { return m_showingQuickEntry; }
    bool showingQuickChat() const { return m_showingQuickChat; }
    bool showingCommandPalette() const { return m_showingCommandPalette; }
    bool showingProfileSetup() const { return m_showingProfileSetup; }
    const std::optional<HealthReport> &providerPickerReport() const { return m_providerPickerReport; }
    std::optional<AIProvider> connectionProvider() const { return m_connectionProvider; }
    const std::optional<AnalysisRequest> &consentRequest() const { return m_consentRequest; }
    const std::optional<QByteArray> &previewBytes() const { return m_previewData; }
    const QString &previewTitle() const { return m_previewTitle; }
    HealthReportSourceKind previewKind() const { return m_previewKind; }
    bool showingPreview() const { return m_showingPreview; }
    const std::optional<HealthDataSheet> &reviewingDataSheet() const { return m_reviewingDataSheet; }
    // The marker the correction sheet edits, as the marker table names it: {"reportID",
    // "provider" (raw value of the analysis shown), "markerKey" (the marker row's key)}; for a
    // value of the report's local extraction "provider" is "ocr" and "markerKey" the value's key
    // (OCRMarkerCandidate::id()). Views set it (Edit, Check) and clear it (the sheet closed).
    const std::optional<QVariantMap> &markerCorrection() const { return m_markerCorrection; }

    // Each announces a change only.
    void setSelection(OrvuSection section);
    void setShowingAddReport(bool showing);
    void setShowingAddDataSheet(bool showing);
    void setShowingQuickEntry(bool showing);
    void setShowingQuickChat(bool showing);
    void setShowingCommandPalette(bool showing);
    void setShowingProfileSetup(bool showing);
    // Closing the preview lets go of the decrypted original.
    void setShowingPreview(bool showing);
    void setMarkerCorrection(std::optional<QVariantMap> correction);
    // Each announces every assignment.
    void setProviderPickerReport(std::optional<HealthReport> report);
    void setConnectionProvider(std::optional<AIProvider> provider);
    void setConsentRequest(std::optional<AnalysisRequest> request);
    void setPreviewBytes(std::optional<QByteArray> data);
    void setPreviewTitle(const QString &title);
    void setPreviewKind(HealthReportSourceKind kind);
    void setReviewingDataSheet(std::optional<HealthDataSheet> sheet);

    // The value History opens on next (taken once).
    void setHistoryFocus(const QUuid &valueID) { m_historyFocus = valueID; }
    std::optional<QUuid> takeHistoryFocus() { return std::exchange(m_historyFocus, std::nullopt); }

Q_SIGNALS:
    void sectionChanged();
    void addReportChanged();
    void addSheetChanged();
    void quickEntryChanged();
    void quickChatChanged();
    void paletteChanged();
    void profileSetupChanged();
    void pickerChanged();
    void connectionSheetChanged();
    void consentChanged();
    void previewBytesChanged();
    void titleChanged();
    void kindChanged();
    void previewChanged();
    void sheetReviewChanged();
    void correctionChanged();

private:
    // Sets `flag` and announces it through `changed` when it differs.
    void setFlag(bool &flag, bool value, void (PresentationArea::*changed)());

    AreaHost &m_host;
    OrvuSection m_selection = OrvuSection::today;
    bool m_showingAddReport = false;
    bool m_showingAddDataSheet = false;
    bool m_showingQuickEntry = false;
    bool m_showingQuickChat = false;
    bool m_showingCommandPalette = false;
    bool m_showingProfileSetup = false;
    std::optional<HealthReport> m_providerPickerReport;
    std::optional<AIProvider> m_connectionProvider;
    std::optional<AnalysisRequest> m_consentRequest;
    std::optional<QByteArray> m_previewData;
    QString m_previewTitle = QStringLiteral("Medical report");
    HealthReportSourceKind m_previewKind = HealthReportSourceKind::pdf;
    bool m_showingPreview = false;
    std::optional<HealthDataSheet> m_reviewingDataSheet;
    std::optional<QVariantMap> m_markerCorrection;
    std::optional<QUuid> m_historyFocus;
};

} // namespace orvu::app
