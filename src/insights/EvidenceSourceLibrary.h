#pragma once

#include "model/AnalysisRecords.h"

#include <QList>
#include <QString>
#include <QUrl>

namespace orvu {

// One public page a plan action can be checked against. Nothing is fetched: the page is only
// named, and opened in the browser when the user asks for it.
struct EvidenceSource
{
    QString title;
    QString publisher;
    QUrl url;
    QString relevance;

    // The page's absolute address.
    QString id() const { return url.toString(); }

    bool operator==(const EvidenceSource &) const = default;
};

// Six fixed public-health pages and the choice of those that fit one plan action.
namespace HealthEvidenceLibrary {

const EvidenceSource &labTests();
const EvidenceSource &preventiveCare();
const EvidenceSource &activity();
const EvidenceSource &nutrition();
const EvidenceSource &sleep();
const EvidenceSource &diabetes();

// Always the lab-tests and preventive-care pages, then activity, nutrition, sleep and diabetes
// when the action's category, action text or reason (lower-cased) contains one of their
// keywords, even inside a longer word. Library order, no duplicates; the priority and the safety
// note take no part.
QList<EvidenceSource> sources(const HealthAction &action);

} // namespace HealthEvidenceLibrary

} // namespace orvu
