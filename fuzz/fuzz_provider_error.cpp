// A provider's error reply: the status, the header fields and the body, as every client hands
// them to the error decoder. Input: one byte picking the provider, two bytes for the status
// (mostly 400–599, sometimes any number), then header lines "Name: value" up to an empty line,
// then the body. Seeds: the error bodies and headers of the provider suites
// (fuzz/make_seeds.py); dictionary: fuzz/provider_error.dict.
#include "ai/ProviderAPIError.h"

#include "model/TextRules.h"

#include <cstdint>
#include <cstdlib>

using namespace orvu;

namespace {

void require(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 3)
        return 0;
    const QList<AIProvider> providers = allCases<AIProvider>();
    const AIProvider provider = providers.at(data[0] % providers.size());
    const int raw = (data[1] << 8) | data[2];
    const int status = raw & 0x8000 ? raw - 0x8000 - 1000 : 400 + raw % 200;
    const QByteArray input(reinterpret_cast<const char *>(data + 3), qsizetype(size - 3));

    HTTPHeaderList headers;
    qsizetype at = 0;
    while (at < input.size()) {
        const qsizetype end = input.indexOf('\n', at);
        const QByteArray line = input.mid(at, end < 0 ? -1 : end - at);
        at = end < 0 ? input.size() : end + 1;
        if (line.isEmpty())
            break;
        const qsizetype colon = line.indexOf(':');
        headers.append({line.left(colon < 0 ? line.size() : colon), colon < 0 ? QByteArray() : line.mid(colon + 1).trimmed()});
    }
    const QByteArray body = input.mid(at);

    const ProviderAPIError error = ProviderAPIError::decode(provider, status, body, headers);
    require(error.provider() == provider);
    require(!text::exceeds(error.providerMessage(), 700));
    require(ProviderAPIError::redactCredentials(error.providerMessage()) == error.providerMessage());
    if (error.requestID()) {
        require(!text::exceeds(*error.requestID(), 160));
        require(ProviderAPIError::redactCredentials(*error.requestID()) == *error.requestID());
    }
    if (const auto seconds = error.retryAfterSeconds())
        require(*seconds >= 0 && *seconds <= 86400);
    require(!error.errorDescription().isEmpty() && !error.title().isEmpty());
    require(error.recoveryDetail().startsWith(error.errorDescription()));
    require(error == ProviderAPIError::decode(provider, status, body, headers));
    (void)error.shouldShowBillingControls();
    (void)error.id();
    return 0;
}
