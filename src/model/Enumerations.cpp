/*
 * Maps the model's enum values to the words and icon names the interface shows, and works out a
 * record's kind from its file name. The functions keep no changing state, so they can be called in
 * any order. Most are plain switches over one enum, apart from the raw values declared in the
 * header, so a wording can change here without touching those. File-name detection goes the other
 * way, from text to an enum value, and reports an unknown extension as an empty optional.
 */
#include "Enumerations.h"
#include "PlatformWording.h"

namespace orvu {

namespace provider {

QString displayName(AIProvider provider)
{
    switch (provider) {
    case AIProvider::openAI: return QStringLiteral("OpenAI");
    case AIProvider::claude: return QStringLiteral("Claude");
    case AIProvider::gemini: return QStringLiteral("Gemini");
    case AIProvider::ollama: return QStringLiteral("Ollama");
    case AIProvider::llamaCpp: return QStringLiteral("llama.cpp");
    case AIProvider::lmStudio: return QStringLiteral("LM Studio");
    }
    // The switch has no default, so a compiler with switch warnings on can point out an enumerator
    // without a name. A value outside the enum, such as one from a bad cast, gets a null string.
    return QString();
}

// The local runtimes are listed by hand: a provider added to the enum counts as not local until it
// is named here, and no switch warning will point that out.
bool isLocal(AIProvider provider)
{
    return provider == AIProvider::ollama || provider == AIProvider::llamaCpp
        || provider == AIProvider::lmStudio;
}

QString apiName(AIProvider provider)
{
    switch (provider) {
    case AIProvider::openAI: return QStringLiteral("OpenAI Responses API");
    case AIProvider::claude: return QStringLiteral("Anthropic Messages API");
    case AIProvider::gemini: return QStringLiteral("Google Gemini API");
    case AIProvider::ollama: return QStringLiteral("Ollama local API");
    case AIProvider::llamaCpp: return QStringLiteral("llama.cpp local server");
    case AIProvider::lmStudio: return QStringLiteral("LM Studio local server");
    }
    return QString();
}

QString accountName(AIProvider provider)
{
    switch (provider) {
    case AIProvider::openAI: return QStringLiteral("ChatGPT");
    case AIProvider::claude: return QStringLiteral("Claude");
    case AIProvider::gemini: return QStringLiteral("Gemini");
    // Local runtimes end up here, so llamaCpp gives "llama.cpp". A newly added provider also lands
    // here without a compiler warning.
    default: return displayName(provider);
    }
}

} // namespace provider

namespace sourcekind {

// Goes by the name alone and never opens the file. Only the last extension counts: "scan.pdf.txt"
// is text, and "labs.tar.gz" has no kind.
std::optional<HealthReportSourceKind> detect(const QString &fileName)
{
    // The last path component, then the text after its last dot.
    const QString name = fileName.section(QLatin1Char('/'), -1);
    // The search runs on the last path component, so a dot in a folder name is ignored:
    // "scans.pdf/readme" gives no kind. A name that is only ".pdf" still counts as a PDF.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return std::nullopt;
    // The comparisons below are case-sensitive against lower-case text, so "Report.PDF" matches
    // only because of this step. A name ending in a dot leaves an empty extension, which matches
    // nothing.
    const QString extension = name.mid(dot + 1).toLower();
    if (extension == QLatin1String("pdf"))
        return HealthReportSourceKind::pdf;
    // Built once, on the first call that gets this far. New entries must be lower case or they can
    // never match.
    static const QStringList images = {QStringLiteral("png"), QStringLiteral("jpg"),
                                       QStringLiteral("jpeg"), QStringLiteral("heic"),
                                       QStringLiteral("heif"), QStringLiteral("tif"),
                                       QStringLiteral("tiff")};
    if (images.contains(extension))
        return HealthReportSourceKind::image;
    if (extension == QLatin1String("md") || extension == QLatin1String("markdown"))
        return HealthReportSourceKind::markdown;
    if (extension == QLatin1String("txt"))
        return HealthReportSourceKind::text;
    return std::nullopt;
}

} // namespace sourcekind

namespace ocrmode {

QString title(OCRProcessingMode mode)
{
    switch (mode) {
    case OCRProcessingMode::automatic: return QStringLiteral("Auto");
    // This title comes from the platform wording rather than a literal here; the stored raw value
    // stays "appleVision" whatever it returns.
    case OCRProcessingMode::onDevice: return wording::onDeviceEngineTitle();
    case OCRProcessingMode::tesseract: return QStringLiteral("Tesseract");
    case OCRProcessingMode::pythonTesseract: return QStringLiteral("Python + Tesseract");
    case OCRProcessingMode::paddleOCR: return QStringLiteral("PaddleOCR");
    }
    return QString();
}

} // namespace ocrmode

namespace section {

// Sections need only an icon table, because their titles are already their raw values.
QString symbol(OrvuSection section)
{
    switch (section) {
    case OrvuSection::today: return QStringLiteral("circle.grid.2x2");
    case OrvuSection::records: return QStringLiteral("doc.text");
    case OrvuSection::review: return QStringLiteral("checkmark.circle");
    case OrvuSection::biomarkers: return QStringLiteral("list.bullet.rectangle");
    case OrvuSection::trends: return QStringLiteral("chart.xyaxis.line");
    case OrvuSection::history: return QStringLiteral("clock.arrow.circlepath");
    case OrvuSection::timeline: return QStringLiteral("point.topleft.down.to.point.bottomright.curvepath");
    case OrvuSection::plan: return QStringLiteral("checklist");
    case OrvuSection::coach: return QStringLiteral("bubble.left");
    case OrvuSection::progress: return QStringLiteral("chart.bar");
    case OrvuSection::careTeam: return QStringLiteral("person.2");
    case OrvuSection::modelSettings: return QStringLiteral("cpu");
    case OrvuSection::privacy: return QStringLiteral("lock");
    }
    return QString();
}

} // namespace section

namespace urgency {

QString title(UrgencyLevel level)
{
    switch (level) {
    case UrgencyLevel::generalWellness: return QStringLiteral("General wellness");
    case UrgencyLevel::monitor: return QStringLiteral("Monitor");
    case UrgencyLevel::professionalReview: return QStringLiteral("Professional review");
    case UrgencyLevel::promptAssessment: return QStringLiteral("Prompt assessment");
    case UrgencyLevel::emergency: return QStringLiteral("Emergency");
    }
    return QString();
}

} // namespace urgency

} // namespace orvu
