#pragma once

#include "RawEnum.h"

#include <QHash>

namespace orvu {

// The six analysis and chat providers: three cloud services reached with the user's API key,
// then three local runtimes reached on the loopback interface only.
enum class AIProvider { openAI, claude, gemini, ollama, llamaCpp, lmStudio };

// Where a report stands with respect to AI analysis.
enum class ReportStatus { ready, analyzing, analyzed, failed };

// The kind of an imported record; decides how it is validated, extracted and sent.
enum class HealthReportSourceKind { pdf, image, markdown, text };

// The interpreted flag of one analysis marker.
enum class MarkerFlag { inRange, low, high, critical, unknown };

// The urgency of a whole analysis, in increasing order.
enum class UrgencyLevel { generalWellness, monitor, professionalReview, promptAssessment, emergency };

// The engine local extraction uses for pages without usable text. `onDevice` is recognition in
// this process (the Tesseract library); its stored raw value is "appleVision", the name settings
// files have always held. `tesseract`, `pythonTesseract` and `paddleOCR` run an installed
// command-line engine.
enum class OCRProcessingMode { automatic, onDevice, tesseract, pythonTesseract, paddleOCR };

// The window's colour scheme.
enum class AppearancePreference { system, light, dark };

// The five visual skins; the raw value is the title shown to the user.
enum class AppSkin { glass, terminal, macOS9, windows95, notion };

// The thirteen workspace sections; the raw value is the title.
enum class OrvuSection {
    today, records, review, biomarkers, trends, history, timeline, plan, coach, progress,
    careTeam, modelSettings, privacy
};

// Who wrote a chat turn.
enum class ChatRole { user, assistant };

#define ORVU_RAW_VALUES(Type, Count, ...)                                                        \
    template<>                                                                                   \
    struct RawValues<Type>                                                                       \
    {                                                                                            \
        static constexpr std::array<std::pair<Type, const char *>, Count> cases{{__VA_ARGS__}}; \
    };

ORVU_RAW_VALUES(AIProvider, 6,
                {AIProvider::openAI, "openai"}, {AIProvider::claude, "claude"},
                {AIProvider::gemini, "gemini"}, {AIProvider::ollama, "ollama"},
                {AIProvider::llamaCpp, "llama_cpp"}, {AIProvider::lmStudio, "lm_studio"})
ORVU_RAW_VALUES(ReportStatus, 4,
                {ReportStatus::ready, "ready"}, {ReportStatus::analyzing, "analyzing"},
                {ReportStatus::analyzed, "analyzed"}, {ReportStatus::failed, "failed"})
ORVU_RAW_VALUES(HealthReportSourceKind, 4,
                {HealthReportSourceKind::pdf, "pdf"}, {HealthReportSourceKind::image, "image"},
                {HealthReportSourceKind::markdown, "markdown"}, {HealthReportSourceKind::text, "text"})
ORVU_RAW_VALUES(MarkerFlag, 5,
                {MarkerFlag::inRange, "in_range"}, {MarkerFlag::low, "low"}, {MarkerFlag::high, "high"},
                {MarkerFlag::critical, "critical"}, {MarkerFlag::unknown, "unknown"})
ORVU_RAW_VALUES(UrgencyLevel, 5,
                {UrgencyLevel::generalWellness, "general_wellness"}, {UrgencyLevel::monitor, "monitor"},
                {UrgencyLevel::professionalReview, "professional_review"},
                {UrgencyLevel::promptAssessment, "prompt_assessment"},
                {UrgencyLevel::emergency, "emergency"})
ORVU_RAW_VALUES(OCRProcessingMode, 5,
                {OCRProcessingMode::automatic, "automatic"}, {OCRProcessingMode::onDevice, "appleVision"},
                {OCRProcessingMode::tesseract, "tesseract"},
                {OCRProcessingMode::pythonTesseract, "pythonTesseract"},
                {OCRProcessingMode::paddleOCR, "paddleOCR"})
ORVU_RAW_VALUES(AppearancePreference, 3,
                {AppearancePreference::system, "system"}, {AppearancePreference::light, "light"},
                {AppearancePreference::dark, "dark"})
ORVU_RAW_VALUES(AppSkin, 5,
                {AppSkin::glass, "Liquid Glass"}, {AppSkin::terminal, "CLI Terminal"},
                {AppSkin::macOS9, "Mac OS 9"}, {AppSkin::windows95, "Windows 95 Zen"},
                {AppSkin::notion, "Notion"})
ORVU_RAW_VALUES(OrvuSection, 13,
                {OrvuSection::today, "Today"}, {OrvuSection::records, "Records"},
                {OrvuSection::review, "Review"}, {OrvuSection::biomarkers, "Biomarkers"},
                {OrvuSection::trends, "Trends"}, {OrvuSection::history, "History"},
                {OrvuSection::timeline, "Health Timeline"}, {OrvuSection::plan, "Plan"},
                {OrvuSection::coach, "Coach"}, {OrvuSection::progress, "Progress"},
                {OrvuSection::careTeam, "Care team"}, {OrvuSection::modelSettings, "AI Models"},
                {OrvuSection::privacy, "Profile & privacy"})
ORVU_RAW_VALUES(ChatRole, 2, {ChatRole::user, "user"}, {ChatRole::assistant, "assistant"})

// --- members derived from the values --------------------------------------------------------

namespace provider {
// The name every message, label and picker shows ("OpenAI", "llama.cpp", …).
QString displayName(AIProvider provider);
// True for the three runtimes reached on the loopback interface.
bool isLocal(AIProvider provider);
// The interface the provider is reached through ("OpenAI Responses API", …).
QString apiName(AIProvider provider);
// The provider's own consumer chat ("ChatGPT", "Claude", "Gemini"); a local runtime gives its
// display name.
QString accountName(AIProvider provider);
} // namespace provider

namespace sourcekind {
// The record kind from a file name's lower-cased extension, or none.
std::optional<HealthReportSourceKind> detect(const QString &fileName);
} // namespace sourcekind

namespace ocrmode {
// The engine's title in the OCR menu ("Auto", "On-device", "Tesseract", …).
QString title(OCRProcessingMode mode);
} // namespace ocrmode

namespace urgency {
// "General wellness", "Monitor", "Professional review", "Prompt assessment", "Emergency".
QString title(UrgencyLevel level);
} // namespace urgency

namespace section {
// The name of the section's icon.
QString symbol(OrvuSection section);
} // namespace section

inline size_t qHash(AIProvider provider, size_t seed = 0) noexcept
{
    return ::qHash(int(provider), seed);
}

} // namespace orvu
