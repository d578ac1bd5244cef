/*
 * Offers two routes between the library and JSON: toJson() and fromJson() go through a QJsonObject
 * tree, while encode() and decode() hand over to the direct writer and reader. Both routes have to
 * agree on keys, defaults and ordering, so a change to the fields here needs the same change in
 * those two.
 */
#include "OrvuState.h"
#include "LibraryReader.h"
#include "LibraryWriter.h"

#include <algorithm>

namespace orvu {

using namespace json;

QJsonObject OrvuState::toJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("profileName"), profileName);
    o.insert(QStringLiteral("reports"), encodeRecords(reports));
    o.insert(QStringLiteral("dataSheets"), encodeRecords(dataSheets));
    o.insert(QStringLiteral("measurements"), encodeRecords(measurements));

    // A set has no order; sorting keeps equal libraries byte-for-byte equal.
    QStringList ids(completedActionIDs.begin(), completedActionIDs.end());
    // QString's own comparison goes by UTF-16 units and ignores the locale, so the order is the
    // same on every machine. A set's iteration order can differ between runs.
    std::sort(ids.begin(), ids.end());
    o.insert(QStringLiteral("completedActionIDs"), stringArray(ids));

    QJsonObject dates;
    // One member per completion key, so the dates form an object, not an array. An invalid date
    // makes the encoding throw.
    for (auto it = completedActionDates.constBegin(); it != completedActionDates.constEnd(); ++it)
        dates.insert(it.key(), date(it.value()));
    o.insert(QStringLiteral("completedActionDates"), dates);
    return o;
}

OrvuState OrvuState::fromJson(const QJsonObject &o)
{
    OrvuState state;
    state.profileName = optionalString(o, QStringLiteral("profileName")).value_or(QString());
    // optional() gives nothing for a missing or null key, which leaves the empty default list. A
    // value that is present but not a valid record list throws, and no partial state is returned.
    if (const auto v = optional(o, QStringLiteral("reports")))
        state.reports = toRecords<HealthReport>(*v, QStringLiteral("reports"));
    if (const auto v = optional(o, QStringLiteral("dataSheets")))
        state.dataSheets = toRecords<HealthDataSheet>(*v, QStringLiteral("dataSheets"));
    if (const auto v = optional(o, QStringLiteral("measurements")))
        state.measurements = toRecords<ManualMeasurement>(*v, QStringLiteral("measurements"));
    if (const auto v = optional(o, QStringLiteral("completedActionIDs"))) {
        const QStringList ids = toStringList(*v, QStringLiteral("completedActionIDs"));
        // Duplicates collapse here: ["a","a","b"] loads as two ids and is written back as two.
        state.completedActionIDs = QSet<QString>(ids.begin(), ids.end());
    }
    // Read independently of completedActionIDs: a date without a matching id is kept, and so is an
    // id without a date.
    if (const auto v = optional(o, QStringLiteral("completedActionDates"))) {
        const QString key = QStringLiteral("completedActionDates");
        const QJsonObject dates = toObject(*v, key);
        for (auto it = dates.constBegin(); it != dates.constEnd(); ++it) {
            // Builds the path for error messages, so a bad date under "walk" is reported as
            // completedActionDates["walk"].
            const QString entryKey = key + QStringLiteral("[\"") + it.key() + QStringLiteral("\"]");
            state.completedActionDates.insert(it.key(), toDate(it.value(), entryKey));
        }
    }
    return state;
}

QByteArray OrvuState::encode() const
{
    // Written straight from the records: the same document as toJson() gives, without the tree.
    return writeLibrary(*this);
}

OrvuState OrvuState::decode(const QByteArray &data)
{
    // The records in parallel, each from its own stretch of the text; the same result as
    // fromJson(parseObject(data)).
    return readLibrary(data);
}

} // namespace orvu
