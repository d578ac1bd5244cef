#pragma once

#include "DataSheet.h"
#include "HealthReport.h"
#include "Measurement.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>

namespace orvu {

// The whole saved library of one person: the single value the vault seals into the library
// file and reads back.
//
// Every key may be missing (or null) on load and then takes its empty default, so libraries
// written before a field existed still load, and "{}" is a valid, empty library. A key that is
// present with the wrong form, and any report, data sheet or measurement that fails its own
// reading, fails the whole load: nothing is skipped or repaired.
struct OrvuState
{
    QString profileName;
    QList<HealthReport> reports;           // newest first
    QList<HealthDataSheet> dataSheets;     // newest first
    QList<ManualMeasurement> measurements;
    QSet<QString> completedActionIDs;      // plan-action completion keys, stored unchanged
    QMap<QString, QDateTime> completedActionDates;

    // Blank profile name and every collection empty.
    static OrvuState empty() { return OrvuState{}; }

    QJsonObject toJson() const;
    static OrvuState fromJson(const QJsonObject &object);

    // The library file's plain text: compact UTF-8 JSON. Throws json::EncodingError when a
    // value cannot be written (a non-finite number, an invalid date).
    QByteArray encode() const;
    // Reads the library file's plain text. Throws json::DecodingError, naming the key path of
    // the first fault ("reports[2].status"), when the text is not a JSON object or anything in
    // it is malformed.
    static OrvuState decode(const QByteArray &data);

    bool operator==(const OrvuState &) const = default;
};

} // namespace orvu
