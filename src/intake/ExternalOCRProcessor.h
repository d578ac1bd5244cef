#pragma once

#include "model/Cancellation.h"
#include "model/Enumerations.h"
#include "model/OrvuError.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

namespace orvu {

// Where engines are looked for, how long they may run and where the private folder of each run
// is made. The defaults are the product's; tests substitute their own.
struct ExternalOCRConfiguration
{
    QStringList searchFolders = {QStringLiteral("/usr/local/bin/"), QStringLiteral("/usr/bin/"), QStringLiteral("/bin/")};
    std::chrono::milliseconds deadline{90'000};
    // Where the run folders are made; empty: ExternalOCRProcessor::defaultTemporaryFolder().
    QString temporaryFolder;
};

// Runs an OCR engine the user installed (tesseract, python3 with pytesseract, or PaddleOCR's
// command line) as a child process on one page image and returns the text it prints. The
// engine is looked up only in fixed folders, gets a fixed environment, a deadline and capped
// output streams, and is stopped (terminate, then kill) on time-out or cancellation. Static,
// synchronous operations that block the calling thread; never call them on the UI thread.
//
// Nothing of the page outlives the run: every engine runs in its own process group with a 077
// umask and TMPDIR set to a private folder of this run ("orvu-ocr-" and a UUID, mode 0700, in
// the temporary folder of the configuration), where a PaddleOCR run also finds its input. When
// the engine ends, however it ends (success, failure, time-out, cancellation), whatever is left
// of its process group is killed and the folder is removed with everything in it. A run holds a
// lock on its folder, so a folder without one was left by a process that died and
// removeLeftoverFolders() takes it away.
class ExternalOCRProcessor
{
public:
    ExternalOCRProcessor() = delete;

    class Error : public OrvuError
    {
    public:
        enum class Kind { unavailable, failed, timedOut, outputTooLarge };
        explicit Error(Kind kind) : m_kind(kind) {}
        Kind kind() const { return m_kind; }
        QString message() const override;

    private:
        Kind m_kind;
    };

    // A system call failed while preparing or starting the engine; carries the system's text.
    class SystemError : public OrvuError
    {
    public:
        explicit SystemError(QString text) : m_text(std::move(text)) {}
        QString message() const override { return m_text; }

    private:
        QString m_text;
    };

    using Configuration = ExternalOCRConfiguration;

    static constexpr int longestImageSide = 3400;
    static constexpr qsizetype outputLimit = 2'097'152;
    static constexpr qsizetype readSize = 65'536;
    static constexpr qsizetype minimumLetterOrDigitCount = 8;
    static constexpr qsizetype longestText = 120'000;
    static constexpr std::chrono::milliseconds pollInterval{250};
    static constexpr std::chrono::milliseconds terminateWait{3000};
    static constexpr std::chrono::milliseconds killWait{1000};
    static constexpr std::chrono::milliseconds writerWait{1000};
    static constexpr std::chrono::milliseconds readerWait{3000};

    // The mode's engine on the image (any format ReportDocumentProcessor decodes, re-encoded as
    // an upright PNG of at most 3400 pixels on the longer side). Throws ReportDocumentError for
    // an undecodable image (in every mode), Error, SystemError or CancellationError.
    static QString recognizeImage(const QByteArray &data, OCRProcessingMode mode,
                                  const CancellationToken &cancellation = CancellationToken::none(),
                                  const Configuration &configuration = Configuration());

    // True for the two on-device modes; for a command-line mode, whether its executable exists.
    static bool isAvailable(OCRProcessingMode mode, const Configuration &configuration = Configuration());

    // The executable of a command-line mode ("tesseract", "python3", "paddleocr"); empty for the
    // on-device modes.
    static QString executableName(OCRProcessingMode mode);

    // The one-argument script python3 runs.
    static QString pythonScript();

    // The first of the search folders + `name` that is an executable file.
    static std::optional<QString> executable(const QString &name, const Configuration &configuration = Configuration());

    // `data` decoded, turned upright, bounded to 3400 pixels and encoded as PNG.
    static QByteArray normalizedPNG(const QByteArray &data);

    // The child's whole environment; TMPDIR names the run's private folder.
    static QStringList childEnvironment(const QString &runFolder);

    // Where run folders are made by default: the user's runtime folder ($XDG_RUNTIME_DIR, in
    // memory and private to the user) when it is set and ours, else Orvu's folder in the user's
    // cache folder (made owner-only when missing).
    static QString defaultTemporaryFolder();

    // Removes the run folders in the configuration's temporary folder that no running engine
    // holds (left by a process that died mid-run). Returns how many were removed.
    static int removeLeftoverFolders(const Configuration &configuration = Configuration());

    // Runs `executable` with `arguments` in `workingDirectory` and a private run folder, feeding
    // `input` on standard input when given (otherwise standard input is /dev/null), and returns
    // its trimmed standard output (at most 120000 characters). See the class comment for the
    // limits.
    static QString run(const QString &executable, const QStringList &arguments,
                       const std::optional<QByteArray> &input, const QString &workingDirectory,
                       const CancellationToken &cancellation, const Configuration &configuration);
};

} // namespace orvu
