// Settings and the profile: appearance, skin, OCR engine, profile name and photo, and the
// provider configuration kept in the settings.

#include "app/SettingsArea.h"

#include "app/ChosenFile.h"
#include "intake/ImageSource.h"
#include "model/PlatformWording.h"
#include "model/TextRules.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvu::app {

namespace {

const QString appearanceKey = QStringLiteral("orvu.appearance");
const QString legacyDarkModeKey = QStringLiteral("orvu.darkMode");
const QString skinKey = QStringLiteral("orvu.skin");
const QString ocrModeKey = QStringLiteral("orvu.ocrMode");

constexpr qsizetype profileNameLimit = 120;
constexpr qsizetype endpointLimit = 2048;
constexpr qsizetype modelLimit = 256;
constexpr qint64 profilePhotoByteLimit = 5'242'880;

const QString photoTooLargeToast = QStringLiteral("Choose a profile image smaller than 5 MB.");
const QString photoNotSavedToast = QStringLiteral("The profile photo could not be saved.");

struct BuiltInConfiguration
{
    int port; // 0: no endpoint
    const char *model;
};

BuiltInConfiguration builtInConfiguration(AIProvider provider)
{
    switch (provider) {
    case AIProvider::openAI: return {0, "gpt-5.6-sol"};
    case AIProvider::claude: return {0, "claude-sonnet-5"};
    case AIProvider::gemini: return {0, "gemini-2.5-pro"};
    case AIProvider::ollama: return {11434, "llama3.2"};
    case AIProvider::llamaCpp: return {8080, "local-model"};
    case AIProvider::lmStudio: return {1234, "local-model"};
    }
    return {0, ""};
}

// Reads the file the user chose as a photo without ever waiting on it or reading more than the
// limit: opened without blocking (a FIFO or device would otherwise hang the open), then checked
// as a regular file on the open descriptor, so what is read is what was checked.
enum class PhotoRead { ok, tooLarge, unreadable };

PhotoRead readPhotoFile(const QByteArray &nativePath, QByteArray &bytes)
{
    struct stat info{};
    if (::stat(nativePath.constData(), &info) != 0)
        return PhotoRead::unreadable;
    if (!S_ISREG(info.st_mode) || info.st_size < 1 || info.st_size > profilePhotoByteLimit)
        return PhotoRead::tooLarge;

    const int fd = ::open(nativePath.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return PhotoRead::unreadable;
    struct Closer
    {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    // The file may have been replaced between the two looks: check what was opened.
    if (::fstat(fd, &info) != 0)
        return PhotoRead::unreadable;
    if (!S_ISREG(info.st_mode) || info.st_size < 1 || info.st_size > profilePhotoByteLimit)
        return PhotoRead::tooLarge;

    // One byte more than the limit shows a file that grew after the check.
    bytes.resize(profilePhotoByteLimit + 1);
    qint64 total = 0;
    while (total < bytes.size()) {
        const ssize_t got = ::read(fd, bytes.data() + total, size_t(bytes.size() - total));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return PhotoRead::unreadable;
        }
        if (got == 0)
            break;
        total += got;
    }
    if (total > profilePhotoByteLimit || total < 1)
        return PhotoRead::tooLarge;
    bytes.truncate(total);
    return PhotoRead::ok;
}

} // namespace

const QString SettingsArea::privacyLockEnabledKey = QStringLiteral("orvu.privacyLockEnabled");
const QString SettingsArea::chatContextScopeKey = QStringLiteral("orvu.chatContextScope");
const QString SettingsArea::legacyProfileNameKey = QStringLiteral("orvu.clientName");

SettingsArea::SettingsArea(AreaHost &host)
    : m_host(host)
{
}

void SettingsArea::readStoredPreferences()
{
    SettingsPort &settings = *m_host.ports().settings;
    if (auto appearance = storedCase<AppearancePreference>(settings, appearanceKey)) {
        setAppearanceValue(*appearance);
    } else if (auto legacy = settings.value(legacyDarkModeKey)) {
        setAppearanceValue(legacy->toBool() ? AppearancePreference::dark : AppearancePreference::light);
    } else {
        setAppearanceValue(AppearancePreference::system);
    }
    setSkinValue(storedCase<AppSkin>(settings, skinKey).value_or(AppSkin::glass));
    setOCRModeValue(storedCase<OCRProcessingMode>(settings, ocrModeKey).value_or(OCRProcessingMode::automatic));
}

void SettingsArea::setAppearance(AppearancePreference value)
{
    m_host.ports().settings->setValue(appearanceKey, rawValue(value));
    m_host.ports().settings->remove(legacyDarkModeKey);
    setAppearanceValue(value);
}

void SettingsArea::toggleDarkMode()
{
    setAppearance(m_appearance == AppearancePreference::dark ? AppearancePreference::light : AppearancePreference::dark);
}

void SettingsArea::setSkin(AppSkin value)
{
    // Stored before it is announced: whatever follows the announcement finds the new skin in
    // the settings too.
    m_host.ports().settings->setValue(skinKey, rawValue(value));
    setSkinValue(value);
}

void SettingsArea::setOCRMode(OCRProcessingMode value)
{
    setOCRModeValue(value);
    m_host.ports().settings->setValue(ocrModeKey, rawValue(value));
    m_host.showToast(ocrmode::title(value) + QStringLiteral(" selected for local extraction."));
}

void SettingsArea::setAppearanceValue(AppearancePreference appearance)
{
    m_appearance = appearance;
    Q_EMIT appearanceChanged();
}

void SettingsArea::setSkinValue(AppSkin skin)
{
    m_skin = skin;
    Q_EMIT skinChanged();
}

void SettingsArea::setOCRModeValue(OCRProcessingMode mode)
{
    m_ocrMode = mode;
    Q_EMIT ocrModeChanged();
}

void SettingsArea::setProfilePhotoBytes(std::optional<QByteArray> data)
{
    m_profilePhotoData = std::move(data);
    Q_EMIT photoChanged();
}

void SettingsArea::setProfilePhotoErrorText(std::optional<QString> error)
{
    m_profilePhotoError = std::move(error);
    Q_EMIT photoErrorChanged();
}

bool SettingsArea::saveProfileName(const QString &name)
{
    const QString cleaned = sanitizedProfileName(name);
    if (cleaned.isEmpty())
        return false;
    // A library that was not loaded is never replaced by an empty one with a name.
    if (!m_host.requireLoadedWorkspace())
        return false;
    m_host.setClientName(cleaned);
    // The name kept in the settings by older versions goes only once the library holds this one.
    std::shared_ptr<SettingsPort> settings = m_host.ports().settings;
    return m_host.persistThenSay(QStringLiteral("Profile saved in the encrypted vault."),
                                 [settings] { settings->remove(legacyProfileNameKey); });
}

bool SettingsArea::importProfilePhoto(const QUrl &url)
{
    if (!url.isLocalFile()) {
        m_host.showToast(photoNotSavedToast);
        return false;
    }
    // Storing a photo needs the vault key: while the vault is blocked it would make a new one.
    if (!m_host.requireLoadedWorkspace())
        return false;

    QByteArray bytes;
    switch (readPhotoFile(localFilePath(url), bytes)) {
    case PhotoRead::ok:
        break;
    case PhotoRead::tooLarge:
        m_host.showToast(photoTooLargeToast);
        return false;
    case PhotoRead::unreadable:
        m_host.showToast(photoNotSavedToast);
        return false;
    }

    // The validator's own sentence is not shown here.
    try {
        (void)m_host.ports().intake->validate(bytes, HealthReportSourceKind::image);
    } catch (const std::exception &) {
        m_host.showToast(photoNotSavedToast);
        return false;
    }

    try {
        // The container comes from the bytes; a small decode proves the pixels are readable.
        if (ImageSource::open(bytes).decode(64).isNull())
            throw std::runtime_error("no image");
    } catch (const std::exception &) {
        m_host.showToast(QStringLiteral("That image could not be read."));
        return false;
    }

    try {
        m_host.ports().vault->storeProfilePhoto(bytes);
    } catch (const std::exception &) {
        m_host.showToast(photoNotSavedToast);
        return false;
    }

    setProfilePhotoBytes(bytes);
    setProfilePhotoErrorText(std::nullopt);
    m_host.showToast(QStringLiteral("Profile photo encrypted on %1.").arg(wording::thisComputer()));
    return true;
}

void SettingsArea::removeProfilePhoto()
{
    // Locked or not loaded: the photo file belongs to a workspace that is not open.
    if (!m_host.requireLoadedWorkspace())
        return;
    try {
        m_host.ports().vault->deleteProfilePhoto();
    } catch (const std::exception &) {
        m_host.showToast(QStringLiteral("The profile photo could not be removed."));
        return;
    }
    setProfilePhotoBytes(std::nullopt);
    setProfilePhotoErrorText(std::nullopt);
    m_host.showToast(QStringLiteral("Profile photo removed."));
}

QString SettingsArea::displayName(const QString &clientName)
{
    return text::isBlank(clientName) ? QStringLiteral("Your profile") : clientName;
}

QString SettingsArea::initials(const QString &clientName)
{
    const QStringList words = clientName.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.size() >= 2)
        return (text::prefix(words.constFirst(), 1) + text::prefix(words.constLast(), 1)).toUpper();
    if (clientName.isEmpty())
        return QStringLiteral("OR");
    return text::prefix(clientName, 2).toUpper();
}

QString SettingsArea::connectionStateKey(AIProvider provider)
{
    return QStringLiteral("orvu.") + rawValue(provider) + QStringLiteral(".connectionVerified");
}

QString SettingsArea::providerKey(AIProvider provider, const char *suffix)
{
    return QStringLiteral("orvu.") + rawValue(provider) + QLatin1Char('.') + QLatin1String(suffix);
}

bool SettingsArea::storedFlag(SettingsPort &settings, const QString &key)
{
    const std::optional<QVariant> value = settings.value(key);
    return value && value->toBool();
}

bool SettingsArea::isRemoteLocalModel(SettingsPort &settings, AIProvider provider)
{
    if (!provider::isLocal(provider))
        return false;
    return storedFlag(settings, providerKey(provider, "modelIsRemote"));
}

LocalProviderConfiguration SettingsArea::configurationFor(SettingsPort &settings, AIProvider provider)
{
    const BuiltInConfiguration builtIn = builtInConfiguration(provider);
    const std::optional<QVariant> endpoint = settings.value(providerKey(provider, "endpoint"));
    const std::optional<QVariant> model = settings.value(providerKey(provider, "model"));
    LocalProviderConfiguration configuration;
    configuration.endpoint = endpoint ? endpoint->toString()
                             : builtIn.port ? QStringLiteral("http://127.0.0.1:%1").arg(builtIn.port)
                                            : QString();
    configuration.model = model ? model->toString() : QString::fromLatin1(builtIn.model);
    // Cut, not trimmed or checked: the runtime's client validates the address.
    configuration.endpoint = text::prefix(configuration.endpoint, endpointLimit);
    configuration.model = text::prefix(configuration.model, modelLimit);
    return configuration;
}

QString SettingsArea::sanitizedProfileName(const QString &name)
{
    // Every line break becomes a space; then trim and cut to the bound.
    QString source = name;
    source.replace(QStringLiteral("\r\n"), QStringLiteral("\n")); // one break, not two
    QString oneLine;
    oneLine.reserve(source.size());
    for (QChar ch : source) {
        const char16_t unit = ch.unicode();
        const bool lineBreak = unit == u'\n' || unit == u'\r' || unit == 0x0B || unit == 0x0C || unit == 0x85
                               || unit == 0x2028 || unit == 0x2029;
        oneLine.append(lineBreak ? QChar(u' ') : ch);
    }
    return text::prefix(text::trimmed(oneLine), profileNameLimit);
}

} // namespace orvu::app
