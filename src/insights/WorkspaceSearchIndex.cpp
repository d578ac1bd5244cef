#include "WorkspaceSearchIndex.h"

#include "RecordText.h"

#include "model/Fmt.h"
#include "model/TextForms.h"
#include "model/TextRules.h"

#include <QHash>
#include <QSet>
#include <QTextBoundaryFinder>
#include <QUuid>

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

// A record's text is its parts joined by single spaces, folded. Folding the joined text gives
// the parts folded and joined (a blank neither composes nor changes case), and a query without a
// blank cannot match across the blank between two parts, so one test of the joined text answers
// for every query.
class Needle
{
public:
    explicit Needle(const QString &query) : m_text(folded(text::trimmed(query))) {}

    const QString &text() const { return m_text; }

    bool isIn(const QString &foldedText) const { return containsText(foldedText, m_text); }

private:
    QString m_text;
};

// The folded text of a record whose `parts(visit)` calls `visit` with each part in order (until
// it returns true).
template<typename Parts>
QString foldedJoin(Parts &&parts)
{
    QString joined;
    bool first = true;
    parts([&](const QString &part) {
        if (!first)
            joined += QLatin1Char(' ');
        first = false;
        joined += part;
        return false;
    });
    return folded(joined);
}

// The folded texts of the records searched last, by record, with the parts each was made from:
// a record whose parts are the same strings (or equal ones) is not folded again, so a keystroke
// folds only what changed since the previous one.
class FoldedTexts
{
public:
    template<typename Parts>
    const QString &of(const QUuid &id, Parts &&parts)
    {
        Entry &entry = m_entries[id];
        m_seen.insert(id);
        qsizetype k = 0;
        bool same = true;
        parts([&](const QString &part) {
            if (k >= entry.sources.size()) {
                same = false;
                return true;
            }
            const QString &known = entry.sources.at(k++);
            same = (known.constData() == part.constData() && known.size() == part.size()) || known == part;
            return !same;
        });
        if (same && k == entry.sources.size() && entry.built)
            return entry.folded;
        entry.sources.clear();
        parts([&](const QString &part) {
            entry.sources.append(part);
            return false;
        });
        entry.folded = foldedJoin(parts);
        entry.built = true;
        return entry.folded;
    }

    // Forgets the records not asked for since the last call, once they outnumber those asked for.
    void prune()
    {
        if (m_entries.size() > 2 * m_seen.size() + 64) {
            for (auto it = m_entries.begin(); it != m_entries.end();)
                it = m_seen.contains(it.key()) ? std::next(it) : m_entries.erase(it);
        }
        m_seen.clear();
    }

private:
    struct Entry
    {
        QStringList sources;
        QString folded;
        bool built = false;
    };
    QHash<QUuid, Entry> m_entries;
    QSet<QUuid> m_seen;
};

struct FoldedLibrary
{
    FoldedTexts reports;
    FoldedTexts sheets;
    FoldedTexts measurements;
};

// Kept per thread: the workspace searches from one thread, keystroke after keystroke.
FoldedLibrary &foldedLibrary()
{
    thread_local FoldedLibrary library;
    return library;
}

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

    FoldedLibrary &library = foldedLibrary();
    const auto finish = [&] {
        library.reports.prune();
        library.sheets.prune();
        library.measurements.prune();
        return hits;
    };
    const auto full = [&hits] { return hits.size() >= maximumResults; };

    for (OrvuSection section : allCases<OrvuSection>()) {
        const QString title = rawValue(section);
        if (!needle.isIn(folded(title)))
            continue;
        hits.append({QStringLiteral("section|") + title, title, QStringLiteral("Open workspace"),
                     section::symbol(section), WorkspaceSearchDestination::section(section)});
        if (full())
            return finish();
    }

    for (const HealthReport &report : reports) {
        const QString stem = recordtext::fileStem(report.fileName);
        if (!needle.isIn(library.reports.of(report.id, reportParts(report, stem))))
            continue;
        hits.append({QStringLiteral("report|") + recordtext::identifierText(report.id), stem,
                     kindLabel(report.sourceKind) + separator + report.sourceSummary(), QStringLiteral("doc.text"),
                     WorkspaceSearchDestination::report(report.id)});
        if (full())
            return finish();
    }

    for (const HealthDataSheet &sheet : sheets) {
        const QString stem = recordtext::fileStem(sheet.fileName);
        if (!needle.isIn(library.sheets.of(sheet.id, sheetParts(sheet, stem))))
            continue;
        // Always the plural, one row included.
        hits.append({QStringLiteral("sheet|") + recordtext::identifierText(sheet.id), stem,
                     rawValue(sheet.kind).toUpper() + separator + Fmt::number(double(sheet.biomarkers.size()), 0)
                         + QStringLiteral(" rows"),
                     QStringLiteral("tablecells"), WorkspaceSearchDestination::dataSheet(sheet.id)});
        if (full())
            return finish();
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
        if (!needle.isIn(library.measurements.of(measurement.id, parts)))
            continue;
        hits.append({QStringLiteral("measurement|") + recordtext::identifierText(measurement.id), name,
                     result + QLatin1Char(' ') + measurement.unit + separator + Fmt::abbreviatedDate(measurement.observedAt),
                     measurementkind::symbol(measurement.kind), WorkspaceSearchDestination::measurement(measurement.id)});
        if (full())
            return finish();
    }
    return finish();
}

} // namespace orvu::WorkspaceSearchIndex
