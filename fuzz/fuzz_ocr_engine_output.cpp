// What a command-line OCR engine prints, as the engine runner reads it: a real child process
// (cat) echoes the input on its standard output, through the runner's pipes, size caps, UTF-8
// decoding, trimming and letter count. Whatever comes out is trimmed, holds at least 8 letters
// or digits and at most 120000 characters; anything else is a failure of the engine. Seeds: the
// text layers of the fixture PDFs and the text records (fuzz/make_seeds.py).
#include "intake/ExternalOCRProcessor.h"

#include "model/TextRules.h"

#include <QCoreApplication>
#include <QTemporaryDir>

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

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir folder;
    static const ExternalOCRProcessor::Configuration configuration = [] {
        ExternalOCRProcessor::Configuration c;
        c.deadline = std::chrono::seconds(20);
        c.temporaryFolder = folder.path();
        return c;
    }();
    const QByteArray output(reinterpret_cast<const char *>(data), qsizetype(size));
    try {
        const QString text = ExternalOCRProcessor::run(QStringLiteral("/bin/cat"), {}, output, folder.path(),
                                                       CancellationToken::none(), configuration);
        require(text == text::trimmed(text));
        require(text::letterOrDigitCount(text) >= ExternalOCRProcessor::minimumLetterOrDigitCount);
        require(!text::exceeds(text, ExternalOCRProcessor::longestText));
        require(size <= size_t(ExternalOCRProcessor::outputLimit));
    } catch (const ExternalOCRProcessor::Error &error) {
        require(error.kind() == ExternalOCRProcessor::Error::Kind::failed
                || (error.kind() == ExternalOCRProcessor::Error::Kind::outputTooLarge
                    && size > size_t(ExternalOCRProcessor::outputLimit)));
    }
    return 0;
}
