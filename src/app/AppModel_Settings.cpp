// Settings and the profile: appearance, skin, OCR engine, chat scope, profile name and photo,
// provider configuration.

#include "app/AppModel.h"

#include "app/ViewValues.h"
#include "model/RawEnum.h"

namespace orvu::app {

void AppModel::readSettings()
{
}

void AppModel::setAppearance(Appearance)
{
}

void AppModel::toggleDarkMode()
{
}

void AppModel::setSkin(Skin)
{
}

void AppModel::setOCRMode(OCRMode)
{
}

void AppModel::setChatContextScope(ChatScope)
{
}

void AppModel::saveProfileName(const QString &)
{
}

bool AppModel::importProfilePhoto(const QUrl &)
{
    return false;
}

void AppModel::removeProfilePhoto()
{
}

QVariantMap AppModel::configuration(Provider provider) const
{
    const LocalProviderConfiguration configuration = configurationFor(fromView(provider));
    return {{QStringLiteral("endpoint"), configuration.endpoint}, {QStringLiteral("model"), configuration.model}};
}

bool AppModel::isRemoteLocalModel(Provider) const
{
    return false;
}

QString AppModel::displayName() const
{
    return m_clientName;
}

QString AppModel::initials() const
{
    return QString();
}

QString AppModel::connectionStateKey(AIProvider provider)
{
    return QStringLiteral("orvu.") + rawValue(provider) + QStringLiteral(".connectionVerified");
}

LocalProviderConfiguration AppModel::configurationFor(AIProvider) const
{
    return {};
}

QString AppModel::sanitizedProfileName(const QString &name)
{
    return name;
}

QString AppModel::cleanOrFallback(const QString &text, const QString &fallback) const
{
    return text.isEmpty() ? fallback : text;
}

} // namespace orvu::app
