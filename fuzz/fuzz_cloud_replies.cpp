// The reply envelopes of the three cloud providers: the answer text taken out of an OpenAI
// Responses, Anthropic Messages or Gemini reply (analysis and chat alike), then decoded as an
// analysis the way each client does. Input: one byte picking the provider, then the reply body.
// Seeds: the recorded replies of the provider suites (fuzz/make_seeds.py); dictionary:
// fuzz/cloud_replies.dict.
#include "ai/ClaudeAnalysisService.h"
#include "ai/GeminiAnalysisService.h"
#include "ai/OpenAIAnalysisService.h"

#include <cstdint>
#include <cstdlib>

using namespace orvu;

namespace {

void require(bool condition)
{
    if (!condition)
        std::abort();
}

template<typename ServiceError, typename Extract, typename Decode>
void read(const QByteArray &body, Extract extract, Decode decode, const QString &label)
{
    QString text;
    try {
        text = extract(body);
    } catch (const ServiceError &) {
        return; // an unreadable reply, a refusal or no text
    }
    require(!text.isEmpty());
    try {
        const MedicalAnalysis analysis = decode(text.toUtf8(), QStringLiteral("fuzz-model"));
        require(analysis.provider == label && analysis.model == QLatin1String("fuzz-model"));
    } catch (const ServiceError &) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const QByteArray body(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    switch (data[0] % 3) {
    case 0:
        read<OpenAIServiceError>(body, &OpenAIAnalysisService::extractOutputText,
                                 &OpenAIAnalysisService::decodeAnalysisPayload, QStringLiteral("OpenAI API"));
        break;
    case 1:
        read<ClaudeServiceError>(body, &ClaudeAnalysisService::extractOutputText,
                                 &ClaudeAnalysisService::decodeAnalysisPayload, QStringLiteral("Claude API"));
        break;
    default:
        read<GeminiServiceError>(body, &GeminiAnalysisService::extractText,
                                 &GeminiAnalysisService::decodeAnalysisPayload, QStringLiteral("Google Gemini API"));
        break;
    }
    return 0;
}
