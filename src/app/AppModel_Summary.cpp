// The clinician-ready summary and the hand-off to a provider's own chat.

#include "app/AppModel.h"

#include "app/ViewValues.h"
#include "model/RawEnum.h"

namespace orvu::app {

void AppModel::copyClinicianSummary()
{
}

QString AppModel::clinicianSummary(const HealthReport &, const MedicalAnalysis &) const
{
    return QString();
}

void AppModel::openAccountHandoff(Provider)
{
}

} // namespace orvu::app
