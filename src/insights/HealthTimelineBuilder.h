#pragma once

#include "model/DataSheet.h"
#include "model/HealthReport.h"
#include "model/Measurement.h"
#include "model/RawEnum.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>

namespace orvu {

// What a timeline event stands for; the raw value is the label shown.
enum class HealthTimelineEventKind { checkup, intervention, milestone, measurement };

ORVU_RAW_VALUES(HealthTimelineEventKind, 4,
                {HealthTimelineEventKind::checkup, "Check-up"},
                {HealthTimelineEventKind::intervention, "Intervention"},
                {HealthTimelineEventKind::milestone, "Milestone"},
                {HealthTimelineEventKind::measurement, "Measurement"})

inline size_t qHash(HealthTimelineEventKind kind, size_t seed = 0) noexcept
{
    return ::qHash(rawValue(kind), seed);
}

// One dated entry of the health timeline. `id` is an origin prefix ("report|", "sheet|",
// "scan|", "verified|", "sheet-reviewed|", "measurement|", "action|") followed by the record's
// identifier text, or for completed actions by the completion key as stored.
struct HealthTimelineEvent
{
    QString id;
    QDateTime date;
    HealthTimelineEventKind kind = HealthTimelineEventKind::checkup;
    QString title;
    QString detail;

    bool operator==(const HealthTimelineEvent &) const = default;
};

// The workspace told as a story: reports and data sheets as check-ups, local extractions and
// reviews as milestones, the user's measurements, and completed plan actions as interventions.
// Computed afresh on every call; nothing of it is stored.
namespace HealthTimelineBuilder {

// Newest first. Events of exactly the same date keep the order in which they were assembled:
// report check-ups, sheet check-ups, extraction milestones, reviewed analyses, reviewed sheets,
// measurements, completed actions, each group in the order of its input (completed actions in
// the map's key order).
QList<HealthTimelineEvent> events(const QList<HealthReport> &reports, const QList<HealthDataSheet> &sheets,
                                  const QMap<QString, QDateTime> &completedActionDates,
                                  const QList<ManualMeasurement> &measurements);

} // namespace HealthTimelineBuilder

} // namespace orvu
