// The settings' and the profile's members of the coordinator (SettingsArea holds them), and the
// reading of the settings every area keeps.

#include "app/AppModel.h"

#include "app/ChatArea.h"
#include "app/LockArea.h"
#include "app/ProviderArea.h"
#include "app/SettingsArea.h"
#include "app/WorkspaceOpening.h"
#include "app/ViewValues.h"

namespace orvu::app {

// Brings the settings into their starting state and passes the views' later changes on.
// readSettings blanks the client name, has the settings, provider, chat and lock areas read what
// they stored, and clears the photo, the loading flag and the vault's status text. Appearance,
// skin and OCR mode are then held by the settings area, while the display name and initials are
// worked out from m_clientName.
void AppModel::readSettings()
{
    setClientName(QString());
    setShowingProfileSetup(false);
    m_settings->readStoredPreferences();
    m_providers->readStoredConnections();
    m_chat->readStoredChoice();

    // Cleared after the stored preferences are read, so no photo or photo error from before is
    // left when this method ends.
    m_settings->setProfilePhotoBytes(std::nullopt);
    m_settings->setProfilePhotoErrorText(std::nullopt);
    // This flag is apart from the vault's loaded state, which lockWorkspace's unloading turns off
    // and this method does not set.
    setIsLocalVaultReady(true);
    m_opening->setLoading(false);
    m_vault->setStatusText(std::nullopt);
    m_lock->readStored();
}

void AppModel::setAppearance(Appearance appearance) { m_settings->setAppearance(fromView(appearance)); }
void AppModel::toggleDarkMode() { m_settings->toggleDarkMode(); }
void AppModel::setSkin(Skin skin) { m_settings->setSkin(fromView(skin)); }
void AppModel::setOCRMode(OCRMode mode) { m_settings->setOCRMode(fromView(mode)); }

void AppModel::saveProfileName(const QString &name)
{
    // The sheet closes only when the area reports the name as saved; otherwise it stays open for
    // another try.
    if (m_settings->saveProfileName(name))
        setShowingProfileSetup(false);
}

bool AppModel::importProfilePhoto(const QUrl &url) { return m_settings->importProfilePhoto(url); }
void AppModel::removeProfilePhoto() { m_settings->removeProfilePhoto(); }

QVariantMap AppModel::configuration(Provider provider) const
{
    // Read from the settings port on each call rather than from a copy kept here, so there is
    // nothing to refresh after a change.
    const LocalProviderConfiguration configuration = SettingsArea::configurationFor(*m_ports.settings, fromView(provider));
    return {{QStringLiteral("endpoint"), configuration.endpoint}, {QStringLiteral("model"), configuration.model}};
}

bool AppModel::isRemoteLocalModel(Provider provider) const
{
    return SettingsArea::isRemoteLocalModel(*m_ports.settings, fromView(provider));
}

// Computed from the name on each call, so once unloadWorkspace has blanked the name, this works
// from an empty one.
QString AppModel::displayName() const { return SettingsArea::displayName(m_clientName); }
QString AppModel::initials() const { return SettingsArea::initials(m_clientName); }
AppModel::Appearance AppModel::appearance() const { return toView(m_settings->appearance()); }
AppModel::Skin AppModel::skin() const { return toView(m_settings->skin()); }
AppModel::OCRMode AppModel::ocrMode() const { return toView(m_settings->ocrMode()); }
QVariant AppModel::profilePhotoData() const { return view::bytesValue(m_settings->profilePhotoBytes()); }
QVariant AppModel::profilePhotoError() const { return view::textValue(m_settings->profilePhotoError()); }
const SettingsArea &AppModel::settingsArea() const { return *m_settings; }

} // namespace orvu::app
