// The PDF, OCR and HEIF libraries are reached through the document module, which is opened on
// first use: a program that reads no PDF, HEIF image or scan never loads them, the first uses
// from several threads at once share one opening, and when the module or one of its libraries
// cannot be opened the PDF, HEIF and recognition paths say they are unavailable while the rest
// keeps working and the process lives.
//
// What a process has loaded is only meaningful in a process of its own: those checks start this
// program again (a child mode, see main()) and read its answer.

#include "DocumentFixtures.h"
#include "intake/DocumentLibraries.h"
#include "intake/ImageSource.h"
#include "intake/OnDeviceTextRecognizer.h"
#include "intake/PDFTextExtractor.h"
#include "intake/PopplerDocument.h"
#include "intake/ReportDocumentError.h"
#include "intake/ReportDocumentProcessor.h"
#include "model/Cancellation.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include <cstdio>
#include <latch>
#include <thread>
#include <vector>

#include <link.h>

using namespace orvu;

namespace {

constexpr char childOption[] = "--child";

// The document libraries (and the module) mapped into this process, by the start of their file
// names, as the dynamic loader lists them.
QStringList loadedDocumentLibraries()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return {QStringLiteral("(maps unreadable)")};
    const QByteArray text = maps.readAll();
    QStringList found;
    for (const char *name : {"libpoppler-qt6.so", "libtesseract.so", "libheif.so", "orvu_documents.so"}) {
        if (text.contains(QByteArray("/") + name))
            found.append(QString::fromLatin1(name));
    }
    return found;
}

// The name the dynamic loader opened a loaded library by (its SONAME, "libtesseract.so.5"), for
// the first library whose name starts with `prefix`; with `wholePath`, the path it opened.
QString loadedFileName(const QString &prefix, bool wholePath = false)
{
    struct Search
    {
        QByteArray prefix;
        bool wholePath;
        QString found;
    } search{prefix.toLocal8Bit(), wholePath, {}};
    dl_iterate_phdr(
        [](dl_phdr_info *info, size_t, void *data) {
            auto *search = static_cast<Search *>(data);
            const QString name = QFileInfo(QString::fromLocal8Bit(info->dlpi_name)).fileName();
            if (!name.startsWith(QString::fromLocal8Bit(search->prefix)))
                return 0;
            search->found = search->wholePath ? QString::fromLocal8Bit(info->dlpi_name) : name;
            return 1;
        },
        &search);
    return search.found;
}

// The child's steps. Each prints one line per result.
void say(const QString &line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

QString outcomeOf(const std::function<void()> &step)
{
    try {
        step();
        return QStringLiteral("ok");
    } catch (const OrvuError &error) {
        return error.message();
    }
}

int runChild(const QString &step)
{
    if (step == QLatin1String("nothing")) {
        // A text record and a PNG are read without the module.
        ReportDocumentProcessor::validate("Glucose 5.4 mmol/L fasting", HealthReportSourceKind::text);
        ReportDocumentProcessor::validate(fixtures::read("lab-small.png"), HealthReportSourceKind::image);
    } else if (step == QLatin1String("background")) {
        openDocumentLibrariesInBackground();
        QThreadPool::globalInstance()->waitForDone();
    } else if (step == QLatin1String("path")) {
        say(QStringLiteral("module: ") + documentModulePath());
    } else if (step == QLatin1String("pdf")) {
        ReportDocumentProcessor::validate(fixtures::read("text-report.pdf"), HealthReportSourceKind::pdf);
    } else if (step == QLatin1String("unavailable")) {
        say(QStringLiteral("recognition: ") + outcomeOf([] {
                const QImage page = ImageSource::open(fixtures::read("lab-small.png")).decode(4096);
                OnDeviceTextRecognizer::recognize(page, 0, 0, CancellationToken());
            }));
        say(QStringLiteral("pdf: ") + outcomeOf([] {
                ReportDocumentProcessor::validate(fixtures::read("text-report.pdf"), HealthReportSourceKind::pdf);
            }));
        say(QStringLiteral("pdf text: ") + outcomeOf([] {
                PDFTextExtractor::extract(fixtures::read("text-report.pdf"), OCRProcessingMode::automatic);
            }));
        say(QStringLiteral("heif: ") + outcomeOf([] {
                ReportDocumentProcessor::validate(fixtures::read("lab-small.heic"), HealthReportSourceKind::image);
            }));
        say(QStringLiteral("png: ") + outcomeOf([] {
                ReportDocumentProcessor::thumbnail(fixtures::read("lab-small.png"), 400);
            }));
        say(QStringLiteral("text: ") + outcomeOf([] {
                ReportDocumentProcessor::validate("Glucose 5.4 mmol/L fasting", HealthReportSourceKind::text);
            }));
        // A second use neither opens anything again nor says anything more.
        say(QStringLiteral("again: ") + outcomeOf([] {
                ReportDocumentProcessor::validate(fixtures::read("text-report.pdf"), HealthReportSourceKind::pdf);
            }));
    } else {
        return 2;
    }
    say(QStringLiteral("loaded: ") + loadedDocumentLibraries().join(QLatin1Char(' ')));
    say(QStringLiteral("module file: ") + loadedFileName(QStringLiteral("orvu_documents.so"), true));
    return 0;
}

struct ChildRun
{
    int exitCode = -1;
    QProcess::ExitStatus exitStatus = QProcess::CrashExit;
    QStringList lines;
    QString errors;

    // The text after "`label`: " on its line.
    QString answer(const QString &label) const
    {
        for (const QString &line : lines) {
            if (line.startsWith(label + QStringLiteral(": ")))
                return line.mid(label.size() + 2);
        }
        return QStringLiteral("(no line %1)").arg(label);
    }
};

ChildRun runInChild(const QString &program, const QString &step, const QProcessEnvironment &environment)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, {QString::fromLatin1(childOption), step});
    ChildRun run;
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.exitCode = process.exitCode();
    run.exitStatus = process.exitStatus();
    run.lines = QString::fromLocal8Bit(process.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    run.errors = QString::fromLocal8Bit(process.readAllStandardError());
    return run;
}

struct FirstCalls
{
    QImage pdfPage;
    QImage heifThumbnail;
    QSize heifSize;
    ExtractedPDFText pdfText;
};

} // namespace

class DocumentLibrariesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // In a fresh process: what each first use loads.
    void loadedAfterFirstUse_data()
    {
        QTest::addColumn<QString>("step");
        QTest::addColumn<QStringList>("loaded");
        const QStringList all{QStringLiteral("libpoppler-qt6.so"), QStringLiteral("libtesseract.so"),
                              QStringLiteral("libheif.so"), QStringLiteral("orvu_documents.so")};
        QTest::newRow("a text record and a PNG load nothing") << "nothing" << QStringList();
        QTest::newRow("the first PDF opens the module") << "pdf" << all;
        QTest::newRow("background opening opens the module") << "background" << all;
    }
    void loadedAfterFirstUse()
    {
        QFETCH(QString, step);
        QFETCH(QStringList, loaded);
#ifdef ORVU_DOCUMENT_MODULE_LINKED
        if (loaded.isEmpty())
            QSKIP("This build links the document module at start; the optimised build runs this row.");
#endif
        const ChildRun run = runInChild(QCoreApplication::applicationFilePath(), step,
                                        QProcessEnvironment::systemEnvironment());
        QCOMPARE(run.exitStatus, QProcess::NormalExit);
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.answer(QStringLiteral("loaded")).split(QLatin1Char(' '), Qt::SkipEmptyParts), loaded);
        QVERIFY2(run.errors.isEmpty(), qPrintable(run.errors));
    }

    // Eight threads make their first calls at once (in this process, where nothing opened the
    // module before): one opens it while the others wait, and every thread gets the same, right
    // results.
    void firstCallsFromSeveralThreadsAtOnce()
    {
        const QByteArray pdf = fixtures::read("text-report.pdf");
        const QByteArray heif = fixtures::read("lab-small.heic");
        constexpr int threadCount = 8;
        std::vector<FirstCalls> results(threadCount);
        std::latch start(threadCount);
        {
            std::vector<std::jthread> threads;
            for (int i = 0; i < threadCount; ++i) {
                threads.emplace_back([&, i] {
                    start.arrive_and_wait();
                    FirstCalls &mine = results[std::size_t(i)];
                    const std::unique_ptr<pdf::Document> document = pdf::open(pdf);
                    const std::unique_ptr<pdf::Page> first = document->page(0);
                    mine.pdfPage = first->render(36, 54, {}, {});
                    mine.heifSize = ImageSource::open(heif).pixelSize();
                    mine.heifThumbnail = ReportDocumentProcessor::thumbnail(heif, 400);
                    mine.pdfText = PDFTextExtractor::extract(pdf, OCRProcessingMode::automatic);
                });
            }
        }

        // What independent tools read from the same files.
        const QImage page = fixtures::renderPage(pdf, 1, 72);
        QVERIFY(!page.isNull());
        const QString text = fixtures::pdfText(pdf);
        for (const FirstCalls &each : results) {
            QVERIFY(qAbs(each.pdfPage.width() - page.width() / 2) <= 1);
            QVERIFY(qAbs(each.pdfPage.height() - page.height() * 3 / 4) <= 1);
            QCOMPARE(each.pdfPage, results.front().pdfPage);
            QCOMPARE(each.heifSize, QSize(600, 800));
            QCOMPARE(each.heifThumbnail.size(), QSize(300, 400));
            QCOMPARE(each.heifThumbnail, results.front().heifThumbnail);
            QCOMPARE(each.pdfText, results.front().pdfText);
        }
        const QString extracted = results.front().pdfText.text;
        for (const QString &word : text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
            QVERIFY2(extracted.contains(word), qPrintable(word));
        QVERIFY(documentEnginesOpened());
    }

    // Recognition through the module reads the words of a rendered lab page.
    void recognitionReadsThroughTheModule()
    {
        const QImage page = ImageSource::open(fixtures::read("lab-small.png")).decode(4096);
        const QString text = OnDeviceTextRecognizer::recognize(page, 0, 0, CancellationToken());
        QVERIFY2(text.contains(QStringLiteral("Glucose"), Qt::CaseInsensitive), qPrintable(text));
    }

    // A program outside the build folder, as `cmake --install` lays it out, opens the module
    // beside it in the installed tree (the folder its path names from the program's own folder).
    void installedProgramOpensItsOwnModule()
    {
#ifdef ORVU_DOCUMENT_MODULE_LINKED
        QSKIP("This build links the document module at start.");
#endif
        QTemporaryDir prefix;
        QVERIFY(prefix.isValid());
        QVERIFY(QDir().mkpath(prefix.filePath(QStringLiteral("bin"))));
        const QString program = prefix.filePath(QStringLiteral("bin/tst_documentlibraries"));
        QVERIFY(QFile::copy(QCoreApplication::applicationFilePath(), program));
        const ChildRun where = runInChild(program, QStringLiteral("path"), QProcessEnvironment::systemEnvironment());
        const QString module = where.answer(QStringLiteral("module"));
        QVERIFY2(module.startsWith(QDir(prefix.path()).canonicalPath() + QLatin1Char('/')), qPrintable(module));
        QVERIFY(QDir().mkpath(QFileInfo(module).absolutePath()));
        QVERIFY(documentEngines());
        QVERIFY(QFile::copy(loadedFileName(QStringLiteral("orvu_documents.so"), true), module));

        const ChildRun run = runInChild(program, QStringLiteral("pdf"), QProcessEnvironment::systemEnvironment());
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.answer(QStringLiteral("module file")), module);
        QVERIFY2(run.errors.isEmpty(), qPrintable(run.errors));
    }

    // The module, or one library it needs, cannot be opened: a fresh process finds PDFs, HEIF
    // images and recognition unavailable, says which file failed once on standard error, reads
    // PNGs and text records as before and ends normally. A library is damaged by putting an
    // empty file of its name first on the loader's path; the module is missing for a copy of this
    // program outside the build folder (as for an installation without it).
    void unavailable_data()
    {
        QTest::addColumn<QString>("damagedLibrary");
        QTest::addColumn<QString>("named");
        QTest::newRow("OCR library damaged") << "libtesseract.so" << "libtesseract.so";
        QTest::newRow("PDF library damaged") << "libpoppler-qt6.so" << "libpoppler-qt6.so";
        QTest::newRow("HEIF library damaged") << "libheif.so" << "libheif.so";
        QTest::newRow("module missing") << QString() << "orvu_documents.so";
    }
    void unavailable()
    {
        QFETCH(QString, damagedLibrary);
        QFETCH(QString, named);
#ifdef ORVU_DOCUMENT_MODULE_LINKED
        QSKIP("This build links the document module at start; the optimised build runs this test.");
#endif
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        QString program = QCoreApplication::applicationFilePath();
        if (!damagedLibrary.isEmpty()) {
            // The name the loader asks for, as this process loaded it.
            QVERIFY(documentEngines());
            const QString file = loadedFileName(damagedLibrary);
            QVERIFY2(!file.isEmpty(), qPrintable(damagedLibrary));
            QFile empty(folder.filePath(file));
            QVERIFY(empty.open(QIODevice::WriteOnly));
            empty.close();
            environment.insert(QStringLiteral("LD_LIBRARY_PATH"), folder.path());
            named = file;
        } else {
            QVERIFY(QDir().mkpath(folder.filePath(QStringLiteral("bin"))));
            program = folder.filePath(QStringLiteral("bin/tst_documentlibraries"));
            QVERIFY(QFile::copy(QCoreApplication::applicationFilePath(), program));
        }

        const ChildRun run = runInChild(program, QStringLiteral("unavailable"), environment);
        QCOMPARE(run.exitStatus, QProcess::NormalExit);
        QCOMPARE(run.exitCode, 0);
        const QString pdfUnavailable = ReportDocumentError::description(ReportDocumentError::Kind::pdfReaderUnavailable);
        QCOMPARE(run.answer(QStringLiteral("recognition")),
                 TextRecognitionError(TextRecognitionError::Kind::engineUnavailable).message());
        QCOMPARE(run.answer(QStringLiteral("pdf")), pdfUnavailable);
        QCOMPARE(run.answer(QStringLiteral("pdf text")), pdfUnavailable);
        QCOMPARE(run.answer(QStringLiteral("heif")),
                 ReportDocumentError::description(ReportDocumentError::Kind::heifReaderUnavailable));
        QCOMPARE(run.answer(QStringLiteral("png")), QStringLiteral("ok"));
        QCOMPARE(run.answer(QStringLiteral("text")), QStringLiteral("ok"));
        QCOMPARE(run.answer(QStringLiteral("again")), pdfUnavailable);
        QCOMPARE(run.answer(QStringLiteral("loaded")), QString());
        // Said once, naming the file that could not be opened.
        QCOMPARE(run.errors.count(QStringLiteral("are unavailable")), 1);
        QVERIFY2(run.errors.contains(named), qPrintable(run.errors));
    }
};

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    if (argc == 3 && qstrcmp(argv[1], childOption) == 0)
        return runChild(QString::fromLocal8Bit(argv[2]));
    DocumentLibrariesTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_documentlibraries.moc"
