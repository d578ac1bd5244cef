#pragma once

// SettingsArea: the settings and the profile. Owns the appearance, the skin and the OCR engine
// (each written to the settings before it is announced), the profile photo (its decrypted bytes,
// or why it could not be shown or stored), and the settings keys the other areas share: a
// provider's connection flag and its configured endpoint and model. The profile name itself is
// workspace state, kept by the coordinator; this area cleans it and has it saved.

#include "app/AreaHost.h"
#include "model/Enumerations.h"
#include "model/RawEnum.h"
#include "model/RequestValues.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>

#include <optional>

namespace orvu::app {

class SettingsArea : public QObject
{
    Q_OBJECT

public:
    explicit SettingsArea(AreaHost &host);

    // Reads the appearance (or the older dark-mode flag), the skin and the OCR engine.
    void readStoredPreferences();

    AppearancePreference appearance() const { return m_appearance; }
    AppSkin skin() const { return m_skin; }
    OCRProcessingMode ocrMode() const { return m_ocrMode; }
    const std::optional<QByteArray> &profilePhotoBytes() const { return m_profilePhotoData; }
    const std::optional<QString> &profilePhotoError() const { return m_profilePhotoError; }

    // Stored, then announced. Choosing an OCR engine says so in a toast.
    void setAppearance(AppearancePreference appearance);
    void toggleDarkMode();
    void setSkin(AppSkin skin);
    void setOCRMode(OCRProcessingMode mode);
    // Announced only (start-up, lock and deleting everything set them).
    void setAppearanceValue(AppearancePreference appearance);
    void setSkinValue(AppSkin skin);
    void setOCRModeValue(OCRProcessingMode mode);
    void setProfilePhotoBytes(std::optional<QByteArray> data);
    void setProfilePhotoErrorText(std::optional<QString> error);

    // Cleans the name and saves it in the library (the older settings copy goes once that save
    // landed). True when it was handed to the save; false for an empty name, a workspace that
    // cannot be changed, or a save that failed at once.
    bool saveProfileName(const QString &name);
    // Reads the chosen image (a regular file under 5 MB, read without blocking), checks that it
    // decodes and seals it in the vault. True when the photo was stored.
    bool importProfilePhoto(const QUrl &url);
    void removeProfilePhoto();

    // --- the settings keys and values the areas share -----------------------------------------
    static const QString privacyLockEnabledKey;
    static const QString chatContextScopeKey;
    // The profile name as older versions kept it in the settings.
    static const QString legacyProfileNameKey;
    // Whether the provider's connection was verified.
    static QString connectionStateKey(AIProvider provider);
    // "orvu.<provider raw value>.<suffix>": endpoint, model, modelIsRemote.
    static QString providerKey(AIProvider provider, const char *suffix);
    // The stored endpoint and model of the provider, else its built-in ones, cut to their bounds.
    static LocalProviderConfiguration configurationFor(SettingsPort &settings, AIProvider provider);
    // A local runtime whose chosen model runs elsewhere (its listing said so).
    static bool isRemoteLocalModel(SettingsPort &settings, AIProvider provider);
    static bool storedFlag(SettingsPort &settings, const QString &key);
    // The stored text of an enumeration setting, when it names a case.
    template<typename E>
    static std::optional<E> storedCase(SettingsPort &settings, const QString &key)
    {
        const std::optional<QVariant> value = settings.value(key);
        if (!value)
            return std::nullopt;
        return fromRawValue<E>(value->toString());
    }
    // One line (every line break a space), trimmed, at most 120 characters.
    static QString sanitizedProfileName(const QString &name);
    // "Your profile" for a blank name; the initials of the first and last word, else the first two
    // letters, else "OR".
    static QString displayName(const QString &clientName);
    static QString initials(const QString &clientName);

Q_SIGNALS:
    void appearanceChanged();
    void skinChanged();
    void ocrModeChanged();
    void photoChanged();
    void photoErrorChanged();

private:
    AreaHost &m_host;
    AppearancePreference m_appearance = AppearancePreference::system;
    AppSkin m_skin = AppSkin::glass;
    OCRProcessingMode m_ocrMode = OCRProcessingMode::automatic;
    std::optional<QByteArray> m_profilePhotoData;
    std::optional<QString> m_profilePhotoError;
};

} // namespace orvu::app
