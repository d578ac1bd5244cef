#pragma once

#include "WorkspaceObject.h"

#include "model/OCRScan.h"

#include <QAbstractListModel>
#include <QList>
#include <QString>

namespace orvu::ui {

// The values one report's local extraction found (QML: LocalValueList), counted and listed as
// every view counts them (insights/LocalValues.h: a value the report repeats on another page
// once), for the report's card and page. `reportId` names the report; empty, the coordinator's
// selected report (AppModel.selectedReport). `limit` keeps the list to its first values (0: all
// of them); `markedFirst` lists the values marked for review before the others.
//   rows: one row per value listed, roles key (the value's key, OCRMarkerCandidate::id(), what a
//   confirmation or correction names), name, resultCell ("5.4 mmol/L", or the number used beside
//   the source's text where that reads otherwise), unit, page ("p. 2"), sourceText (the line as
//   read), needsReview;
//   exists (the report exists), reportId (the report's identifier, resolved), reportName,
//   scanned (it has a local scan), dated (the scan found a report date), reportDate ("Mar 2,
//   2024", or empty), count (every value), marked (values marked for review), moreText ("+ 59
//   more on the report's page" when `limit` leaves some out, else empty).
class LocalValueList : public orvu::ui::WorkspaceObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString reportId READ reportId WRITE setReportId NOTIFY reportIdChanged)
    Q_PROPERTY(int limit READ limit WRITE setLimit NOTIFY limitChanged)
    Q_PROPERTY(bool markedFirst READ markedFirst WRITE setMarkedFirst NOTIFY markedFirstChanged)
    Q_PROPERTY(QAbstractItemModel *rows READ rows CONSTANT)
    Q_PROPERTY(bool exists READ exists NOTIFY changed)
    Q_PROPERTY(QString resolvedReportId READ resolvedReportId NOTIFY changed)
    Q_PROPERTY(QString reportName READ reportName NOTIFY changed)
    Q_PROPERTY(bool scanned READ scanned NOTIFY changed)
    Q_PROPERTY(bool dated READ dated NOTIFY changed)
    Q_PROPERTY(QString reportDate READ reportDate NOTIFY changed)
    Q_PROPERTY(int count READ count NOTIFY changed)
    Q_PROPERTY(int marked READ marked NOTIFY changed)
    Q_PROPERTY(QString moreText READ moreText NOTIFY changed)

public:
    explicit LocalValueList(QObject *parent = nullptr);

    QString reportId() const { return m_reportId; }
    void setReportId(const QString &id);
    int limit() const { return m_limit; }
    void setLimit(int limit);
    bool markedFirst() const { return m_markedFirst; }
    void setMarkedFirst(bool markedFirst);
    QAbstractItemModel *rows() const;

    bool exists() const { return m_state.exists; }
    QString resolvedReportId() const { return m_state.reportId; }
    QString reportName() const { return m_state.reportName; }
    bool scanned() const { return m_state.scanned; }
    bool dated() const { return m_state.dated; }
    QString reportDate() const { return m_state.reportDate; }
    int count() const { return int(m_state.count); }
    int marked() const { return int(m_state.marked); }
    QString moreText() const { return m_state.moreText; }

    // The texts a correction sheet starts from for the value with this key: "name",
    // "resultText", "numericText" (the number used, with a decimal point), "unit",
    // "sourcePageText", "sourceText" and "needsReview"; empty when the report has no such value.
    Q_INVOKABLE QVariantMap correctionTexts(const QString &key) const;

Q_SIGNALS:
    void reportIdChanged();
    void limitChanged();
    void markedFirstChanged();
    void changed();

protected:
    void follow(app::AppModel &source) override;
    void rebuild() override;

private:
    class Rows;
    struct State
    {
        bool exists = false;
        QString reportId;
        QString reportName;
        bool scanned = false;
        bool dated = false;
        QString reportDate;
        qsizetype count = 0;
        qsizetype marked = 0;
        QString moreText;
        bool operator==(const State &) const = default;
    };

    QString m_reportId;
    int m_limit = 0;
    bool m_markedFirst = false;
    State m_state;
    QList<OCRMarkerCandidate> m_values;
    Rows *m_rows;
};

} // namespace orvu::ui
