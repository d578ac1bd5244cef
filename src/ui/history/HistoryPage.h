#pragma once

#include "HistoryObjects.h"

namespace orvu::ui {

// The History screen's state (QML: HistoryPage): a HistorySeries whose source and marker the
// screen chooses, with everything the screen shows about them. Texts are announced by
// `changed`, whenever the source, the series or the workspace's counts change.
//   pageKicker, pageDescription: the page header of the source;
//   chartDetail ("3 VERIFIED POINTS · mg/dL"), chartCaption: the chart card's;
//   sourceCard ("none", "ocr", "dataSheets", "manual"), sourceCardKicker, sourceCardSummary,
//   sourceCardNote: the source card shown above the series;
//   fourthColumnHeader: "ROW", "TYPE" or "PAGE";
//   leftOutText: what the chosen marker's series leaves out for its unit, naming the units
//   (otherUnitsDetail), or empty;
//   unitlessText: for the data-sheet source, why reviewed rows without a unit are in no chart
//   (longitudinal::unitlessRowsLine), or empty;
//   emptyTitle, emptyDetail, emptyButton, emptyAction ("records", "quickEntry" or
//   "biomarkers"): what shows instead of an empty series;
//   canViewOriginal: the coordinator's selected report has a local scan.
class HistoryPage : public orvu::ui::HistorySeries
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString pageKicker READ pageKicker NOTIFY changed)
    Q_PROPERTY(QString pageDescription READ pageDescription NOTIFY changed)
    Q_PROPERTY(QString chartDetail READ chartDetail NOTIFY changed)
    Q_PROPERTY(QString chartCaption READ chartCaption NOTIFY changed)
    Q_PROPERTY(QString sourceCard READ sourceCard NOTIFY changed)
    Q_PROPERTY(QString sourceCardKicker READ sourceCardKicker NOTIFY changed)
    Q_PROPERTY(QString sourceCardSummary READ sourceCardSummary NOTIFY changed)
    Q_PROPERTY(QString sourceCardNote READ sourceCardNote NOTIFY changed)
    Q_PROPERTY(QString fourthColumnHeader READ fourthColumnHeader NOTIFY changed)
    Q_PROPERTY(QString leftOutText READ leftOutText NOTIFY changed)
    Q_PROPERTY(QString unitlessText READ unitlessText NOTIFY changed)
    Q_PROPERTY(QString emptyTitle READ emptyTitle NOTIFY changed)
    Q_PROPERTY(QString emptyDetail READ emptyDetail NOTIFY changed)
    Q_PROPERTY(QString emptyButton READ emptyButton NOTIFY changed)
    Q_PROPERTY(QString emptyAction READ emptyAction NOTIFY changed)
    Q_PROPERTY(bool canViewOriginal READ canViewOriginal NOTIFY changed)

public:
    explicit HistoryPage(QObject *parent = nullptr);

    QString pageKicker() const { return m_texts.pageKicker; }
    QString pageDescription() const { return m_texts.pageDescription; }
    QString chartDetail() const { return m_texts.chartDetail; }
    QString chartCaption() const { return m_texts.chartCaption; }
    QString sourceCard() const { return m_texts.sourceCard; }
    QString sourceCardKicker() const { return m_texts.sourceCardKicker; }
    QString sourceCardSummary() const { return m_texts.sourceCardSummary; }
    QString sourceCardNote() const { return m_texts.sourceCardNote; }
    QString fourthColumnHeader() const { return m_texts.fourthColumnHeader; }
    QString leftOutText() const { return m_texts.leftOutText; }
    QString unitlessText() const { return m_texts.unitlessText; }
    QString emptyTitle() const { return m_texts.empty.title; }
    QString emptyDetail() const { return m_texts.empty.detail; }
    QString emptyButton() const { return m_texts.empty.button; }
    QString emptyAction() const { return m_texts.empty.action; }
    bool canViewOriginal() const { return m_texts.canViewOriginal; }

    // The screen came on: keeps the source while local extraction has points, else opens on the
    // first source that has some; then chooses the source's first marker not marked for review.
    // Opened from a report's "OCR trend" (AppModel.showLocalTrend), it shows local extraction on
    // that report's first such marker instead.
    Q_INVOKABLE void appear();
    // The person picked a source: it and its first marker (or none) are chosen.
    Q_INVOKABLE void chooseSource(const QString &source);
    // Previews the original of the coordinator's selected report (the coordinator shows its own
    // toast when it cannot).
    Q_INVOKABLE void viewOriginal();

Q_SIGNALS:
    void changed();

protected:
    void follow(app::AppModel &source) override;
    void rebuild() override;

private:
    struct Texts
    {
        QString pageKicker;
        QString pageDescription;
        QString chartDetail;
        QString chartCaption;
        QString sourceCard;
        QString sourceCardKicker;
        QString sourceCardSummary;
        QString sourceCardNote;
        QString fourthColumnHeader;
        QString leftOutText;
        QString unitlessText;
        longitudinal::EmptyText empty;
        bool canViewOriginal = false;

        bool operator==(const Texts &other) const
        {
            return pageKicker == other.pageKicker && pageDescription == other.pageDescription
                && chartDetail == other.chartDetail && chartCaption == other.chartCaption
                && sourceCard == other.sourceCard && sourceCardKicker == other.sourceCardKicker
                && sourceCardSummary == other.sourceCardSummary && sourceCardNote == other.sourceCardNote
                && fourthColumnHeader == other.fourthColumnHeader && leftOutText == other.leftOutText
                && unitlessText == other.unitlessText
                && empty.title == other.empty.title
                && empty.detail == other.empty.detail && empty.button == other.empty.button
                && empty.action == other.empty.action && canViewOriginal == other.canViewOriginal;
        }
    };

    void updateTexts();

    Texts m_texts;
};

} // namespace orvu::ui
