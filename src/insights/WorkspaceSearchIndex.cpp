#include "WorkspaceSearchIndex.h"

#include "RecordText.h"

#include "model/Fmt.h"
#include "model/TextForms.h"
#include "model/TextRules.h"

#include <QTextBoundaryFinder>

#include <optional>

namespace orvu::WorkspaceSearchIndex {

namespace {

const QString separator = QStringLiteral(" \u00B7 ");

// Lower case in composed form, so that a precomposed and a decomposed letter meet.
QString folded(const QString &text)
{
    return text::nfc(text.toLower());
}

bool isAscii(QChar c)
{
    return c.unicode() < 0x80;
}

bool isAscii(QStringView text)
{
    for (QChar c : text) {
        if (!isAscii(c))
            return false;
    }
    return true;
}

// Whether `haystack` holds `needle` as whole user-perceived characters: "e" is not found in a
// decomposed "é", nor one person in a family emoji. Both texts are folded.
bool containsText(const QString &haystack, const QString &needle)
{
    std::optional<QTextBoundaryFinder> boundaries;
    const auto atBoundary = [&](qsizetype position) {
        if (position <= 0 || position >= haystack.size())
            return true;
        // Between two ASCII characters there is always a boundary except inside "\r\n".
        if (isAscii(haystack[position - 1]) && isAscii(haystack[position]))
            return !(haystack[position - 1] == QLatin1Char('\r') && haystack[position] == QLatin1Char('\n'));
        if (!boundaries)
            boundaries.emplace(QTextBoundaryFinder::Grapheme, haystack);
        boundaries->setPosition(position);
        return boundaries->isAtBoundary();
    };
    for (qsizetype from = haystack.indexOf(needle); from >= 0; from = haystack.indexOf(needle, from + 1)) {
        if (atBoundary(from) && atBoundary(from + needle.size()))
            return true;
    }
    return false;
}

// The folded query and the test of a record's text against it. A record's text is its parts
// joined by single spaces. Without a space in the query no match can cross from one part into
// the next, so each part is tested on its own, and an ASCII part without copying or folding it
// (lower-casing ASCII gives ASCII, so it cannot hold a query that is not ASCII).
class Needle
{
public:
    explicit Needle(const QString &query)
        : m_text(folded(text::trimmed(query))), m_ascii(isAscii(m_text)),
          m_spanning(m_text.contains(QLatin1Char(' ')))
    {
    }

    const QString &text() const { return m_text; }

    // `parts(visit)` calls `visit` with each part in order and stops when it returns true.
    template<typename Parts>
    bool isIn(Parts &&parts) const
    {
        bool found = false;
        if (!m_spanning) {
            parts([&](const QString &part) { return found = isInPart(part); });
            return found;
        }
        QString joined;
        bool first = true;
        parts([&](const QString &part) {
            if (!first)
                joined += QLatin1Char(' ');
            first = false;
            joined += part;
            return false;
        });
        return containsText(folded(joined), m_text);
    }

private:
    bool isInPart(const QString &part) const
    {
        if (isAscii(part))
            return m_ascii && QStringView(part).contains(m_text, Qt::CaseInsensitive);
        // The blanks that join the part to its neighbours take part in the character boundaries.
        return containsText(folded(QLatin1Char(' ') + part + QLatin1Char(' ')), m_text);
    }

    QString m_text;
    bool m_ascii;
    bool m_spanning;
};

QString kindLabel(HealthReportSourceKind kind)
{
    switch (kind) {
    case HealthReportSourceKind::pdf: return QStringLiteral("PDF");
    case HealthReportSourceKind::image: return QStringLiteral("IMAGE");
    case HealthReportSourceKind::markdown: return QStringLiteral("MD");
    case HealthReportSourceKind::text: return QStringLiteral("TEXT");
    }
    return QString();
}

// The text of a report: file stem, file name, the names of its scan's candidates, then the
// names of the markers of every analysis.
auto reportParts(const HealthReport &report, const QString &stem)
{
    return [&report, &stem](auto &&visit) {
        if (visit(stem) || visit(report.fileName))
            return;
        if (report.localScan) {
            for (const OCRMarkerCandidate &candidate : report.localScan->markers) {
                if (visit(candidate.name))
                    return;
            }
        }
        for (const ProviderAnalysis &entry : report.analyses) {
            for (const LabMarker &marker : entry.analysis.markers) {
                if (visit(marker.name))
                    return;
            }
        }
    };
}

// The text of a data sheet: file stem, then the name of every row.
auto sheetParts(const HealthDataSheet &sheet, const QString &stem)
{
    return [&sheet, &stem](auto &&visit) {
        if (visit(stem))
            return;
        for (const SheetBiomarker &row : sheet.biomarkers) {
            if (visit(row.name))
                return;
        }
    };
}

} // namespace

QList<WorkspaceSearchResult> search(const QString &query, const QList<HealthReport> &reports,
                                    const QList<HealthDataSheet> &sheets,
                                    const QList<ManualMeasurement> &measurements)
{
    QList<WorkspaceSearchResult> hits;
    const Needle needle(query);
    if (text::graphemeCount(needle.text()) < 2)
        return hits;

    const auto full = [&hits] { return hits.size() >= maximumResults; };

    for (OrvuSection section : allCases<OrvuSection>()) {
        const QString title = rawValue(section);
        if (!needle.isIn([&title](auto &&visit) { visit(title); }))
            continue;
        hits.append({QStringLiteral("section|") + title, title, QStringLiteral("Open workspace"),
                     section::symbol(section), WorkspaceSearchDestination::section(section)});
        if (full())
            return hits;
    }

    for (const HealthReport &report : reports) {
        const QString stem = recordtext::fileStem(report.fileName);
        if (!needle.isIn(reportParts(report, stem)))
            continue;
        hits.append({QStringLiteral("report|") + recordtext::identifierText(report.id), stem,
                     kindLabel(report.sourceKind) + separator + report.sourceSummary(), QStringLiteral("doc.text"),
                     WorkspaceSearchDestination::report(report.id)});
        if (full())
            return hits;
    }

    for (const HealthDataSheet &sheet : sheets) {
        const QString stem = recordtext::fileStem(sheet.fileName);
        if (!needle.isIn(sheetParts(sheet, stem)))
            continue;
        // Always the plural, one row included.
        hits.append({QStringLiteral("sheet|") + recordtext::identifierText(sheet.id), stem,
                     rawValue(sheet.kind).toUpper() + separator + QString::number(sheet.biomarkers.size())
                         + QStringLiteral(" rows"),
                     QStringLiteral("tablecells"), WorkspaceSearchDestination::dataSheet(sheet.id)});
        if (full())
            return hits;
    }

    for (const ManualMeasurement &measurement : measurements) {
        const QString name = measurement.displayName();
        const QString result = measurement.resultText();
        const auto parts = [&](auto &&visit) {
            for (const QString *part : {&name, &measurement.note, &result, &measurement.unit}) {
                if (visit(*part))
                    return;
            }
        };
        if (!needle.isIn(parts))
            continue;
        hits.append({QStringLiteral("measurement|") + recordtext::identifierText(measurement.id), name,
                     result + QLatin1Char(' ') + measurement.unit + separator + Fmt::abbreviatedDate(measurement.observedAt),
                     measurementkind::symbol(measurement.kind), WorkspaceSearchDestination::measurement(measurement.id)});
        if (full())
            return hits;
    }
    return hits;
}

} // namespace orvu::WorkspaceSearchIndex
