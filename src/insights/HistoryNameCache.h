#pragma once

#include "HistoryBuilders.h"
#include "HistoryNames.h"

#include "model/LabNames.h"

#include <QHash>
#include <QString>

#include <utility>
#include <vector>

// What one build of history points shares: each normalised marker name and each unit once
// (NameCache), and which values of the report being read it gave already (RepeatCheck). A
// cache lives for one build, on one thread. Internal to the history builders.
namespace orvu::history::detail {

// Normalised names of one build: the same few dozen marker names come back in every analysis
// and sheet, and the points then share one copy of each (names written differently that
// normalise alike included). Each distinct name also has a number, under which a build notes
// the first value of the name in the report it is reading (see RepeatCheck).
class NameCache
{
public:
    struct Name
    {
        QString text;
        qsizetype id = 0;
        bool byUnit = false;     // a differential's name: its unit may tell its count from its share
        bool byCapitals = false; // one word in capitals: the record's writing may keep them
    };

    // The normalised name of `raw` for a value in `unit`, from a record that writes other names
    // in lower case when `capitalsAreAcronyms`. Only a differential's name depends on its unit,
    // and only a name of one word in capitals on the record's writing.
    const Name &name(const QString &raw, const QString &unit = {}, bool capitalsAreAcronyms = false)
    {
        auto found = names.constFind(raw);
        if (found == names.constEnd()) {
            Name entry = named(HealthHistoryBuilder::normalizedName(raw));
            entry.byUnit = LabNames::isDifferential(entry.text);
            entry.byCapitals = isCapitalWord(raw.simplified());
            found = names.insert(raw, entry);
        }
        const bool byUnit = found->byUnit && !unit.isEmpty();
        const bool byCapitals = found->byCapitals && capitalsAreAcronyms;
        if (!byUnit && !byCapitals)
            return found.value();
        auto &variants = byCapitals ? capitalVariants : unitVariants;
        const std::pair<QString, QString> key{raw, byUnit ? unit : QString()};
        auto variant = variants.constFind(key);
        if (variant == variants.constEnd())
            variant = variants.insert(key, named(HealthHistoryBuilder::normalizedName(raw, key.second, byCapitals)));
        return variant.value();
    }

    const QString &operator()(const QString &raw) { return name(raw).text; }

    // One shared copy of each distinct unit (and source) text of the build.
    const QString &intern(const QString &text)
    {
        auto found = interned.constFind(text);
        if (found == interned.constEnd())
            found = interned.insert(text, text);
        return found.value();
    }

    // The first value of a name in one report (the report's number `report`).
    struct FirstValue
    {
        quint64 report = 0;
        const QChar *unit = nullptr;
        qsizetype unitSize = 0;
        double value = 0;
    };
    FirstValue &firstValue(qsizetype id) { return firstValues[std::size_t(id)]; }
    // A number for the next report read, never 0.
    quint64 nextReport() { return ++reports; }

private:
    // The shared name `text` with the number of its kind.
    Name named(const QString &normalised)
    {
        const QString &text = intern(normalised);
        auto id = ids.constFind(text);
        if (id == ids.constEnd()) {
            id = ids.insert(text, qsizetype(firstValues.size()));
            firstValues.emplace_back();
        }
        return Name{text, id.value()};
    }

    QHash<QString, Name> names;
    // By name and unit, as written by a record that writes other names in lower case or not.
    QHash<std::pair<QString, QString>, Name> capitalVariants;
    QHash<std::pair<QString, QString>, Name> unitVariants;
    QHash<QString, qsizetype> ids;
    QHash<QString, QString> interned;
    std::vector<FirstValue> firstValues;
    quint64 reports = 0;
};

// Which values of one report source (an analysis or a local scan) were given already, so that a
// value printed on two pages of the report (a summary page repeating a result) gives one point:
// the same marker, unit and value on the report's one date. Units are the shared copies of one
// build, told apart by their storage. A name's first value is noted in the build's name cache;
// only a name that comes back needs more, so a report without repeats costs no allocation.
class RepeatCheck
{
public:
    explicit RepeatCheck(NameCache &cache) : m_cache(cache), m_report(cache.nextReport()) {}

    // Whether the value is new (and from now on known).
    bool isNew(const NameCache::Name &name, const QString &unit, double value)
    {
        // Negative zero is zero.
        const NameCache::FirstValue noted{m_report, unit.constData(), unit.size(), value == 0 ? 0.0 : value};
        NameCache::FirstValue &first = m_cache.firstValue(name.id);
        if (first.report != m_report) {
            first = noted;
            return true;
        }
        const auto same = [&noted](const NameCache::FirstValue &other) {
            return other.unit == noted.unit && other.unitSize == noted.unitSize && other.value == noted.value;
        };
        if (same(first))
            return false;
        for (const auto &[id, other] : m_more) {
            if (id == name.id && same(other))
                return false;
        }
        m_more.emplace_back(name.id, noted);
        return true;
    }

private:
    NameCache &m_cache;
    quint64 m_report;
    std::vector<std::pair<qsizetype, NameCache::FirstValue>> m_more;
};

} // namespace orvu::history::detail
