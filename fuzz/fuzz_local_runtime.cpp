// Feeds arbitrary bytes to what the local-runtime client reads from outside: the address the
// user types, the model lists and the chat replies of the runtimes, and the fence stripping of
// an analysis reply. Checks the rules that must hold whatever comes in.
// Run: build-fuzz/fuzz/fuzz_local_runtime <work dir>
#include "ai/LocalModelService.h"
#include "model/TextRules.h"

#include <QSet>

#include <cstdlib>

using namespace orvu;

namespace {

void require(bool condition)
{
    if (!condition)
        std::abort();
}

void checkOptions(const QList<LocalModelOption> &options, bool mayBeRemote)
{
    require(options.size() <= 500);
    QSet<QString> names;
    for (const LocalModelOption &option : options) {
        require(!option.name.isEmpty());
        require(text::graphemeCount(option.name) <= 256);
        require(!names.contains(option.name));
        require(mayBeRemote || !option.isRemote);
        names.insert(option.name);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const int mode = data[0] % 5;
    const QByteArray bytes(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));

    switch (mode) {
    case 0: {
        // An accepted address names the loopback interface with an empty path, whatever was typed.
        try {
            const QUrl base = LocalModelService::validatedBaseURL(QString::fromUtf8(bytes));
            require(base.scheme() == QLatin1String("http") || base.scheme() == QLatin1String("https"));
            const QString host = base.host();
            require(host == QLatin1String("localhost") || host == QLatin1String("127.0.0.1") || host == QLatin1String("::1"));
            require(base.path().isEmpty() && !base.hasQuery() && !base.hasFragment() && base.userInfo().isEmpty());
            const QUrl chat = base.resolved(QUrl(QStringLiteral("/v1/chat/completions")));
            require(chat.host() == host && chat.port() == base.port());
        } catch (const LocalModelError &error) {
            require(error.kind() == LocalModelError::Kind::invalidEndpoint);
        }
        break;
    }
    case 1:
    case 2:
        try {
            checkOptions(LocalModelService::genericModelOptions(bytes, mode == 1), true);
        } catch (const LocalModelError &error) {
            require(error.kind() == LocalModelError::Kind::invalidResponse);
        }
        break;
    case 3:
        if (const auto options = LocalModelService::lmStudioModelOptions(bytes))
            checkOptions(*options, false);
        break;
    case 4:
        try {
            require(!LocalModelService::extractText(bytes, size % 2 == 0).isEmpty());
        } catch (const LocalModelError &error) {
            require(error.kind() == LocalModelError::Kind::invalidResponse);
        }
        LocalModelService::cleanJSON(QString::fromUtf8(bytes));
        break;
    }
    return 0;
}
