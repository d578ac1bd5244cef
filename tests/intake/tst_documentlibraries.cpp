// The PDF, OCR and HEIF libraries are reached through three modules, one per library, each opened
// on first use: a program that reads no PDF, HEIF image or scan loads none of them, a first use
// loads only its own module and library, the first uses from several threads at once share one
// opening, and when a module or its library cannot be opened only that module's feature says it
// is unavailable while the rest keeps working and the process lives. The modules are found beside
// the program as an installed tree lays them out, from a folder fixed when the program starts.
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

// Each module with the library it is linked against and the features that need it.
struct ModuleParts
{
    QString module;
    QString library;
    QStringList features;
};

const QList<ModuleParts> &moduleParts()
{
    static const QList<ModuleParts> parts{
        {QStringLiteral("orvu_pdf.so"), QStringLiteral("libpoppler.so"),
         {QStringLiteral("pdf"), QStringLiteral("pdf text")}},
        {QStringLiteral("orvu_recognition.so"), QStringLiteral("libtesseract.so"), {QStringLiteral("recognition")}},
        {QStringLiteral("orvu_heif.so"), QStringLiteral("libheif.so"), {QStringLiteral("heif")}},
    };
    return parts;
}

// The modules and their libraries mapped into this process, by the start of their file names, as
// the dynamic loader lists them.
QStringList loadedDocumentLibraries()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return {QStringLiteral("(maps unreadable)")};
    const QByteArray text = maps.readAll();
    QStringList found;
    for (const ModuleParts &parts : moduleParts()) {
        for (const QString &name : {parts.library, parts.module}) {
            if (text.contains(QByteArray("/") + name.toLatin1()))
                found.append(name);
        }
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

// Runs `work(0)` … `work(threadCount - 1)` on threads of their own, released together, and
// returns once every one has ended.
void onThreadsAtOnce(int threadCount, const std::function<void(std::size_t)> &work)
{
    std::latch start(threadCount);
    std::vector<std::jthread> threads;
    for (int i = 0; i < threadCount; ++i) {
        threads.emplace_back([&, i] {
            start.arrive_and_wait();
            work(std::size_t(i));
        });
    }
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

void recognizeLabPage()
{
    const QImage page = ImageSource::open(fixtures::read("lab-small.png")).decode(4096);
    OnDeviceTextRecognizer::recognize(page, 0, 0, CancellationToken());
}

void validatePdf()
{
    ReportDocumentProcessor::validate(fixtures::read("text-report.pdf"), HealthReportSourceKind::pdf);
}

void validateHeif()
{
    ReportDocumentProcessor::validate(fixtures::read("lab-small.heic"), HealthReportSourceKind::image);
}

// Every feature once, then each module's feature again.
void useEveryFeature()
{
    say(QStringLiteral("recognition: ") + outcomeOf(&recognizeLabPage));
    say(QStringLiteral("pdf: ") + outcomeOf(&validatePdf));
    say(QStringLiteral("pdf text: ") + outcomeOf([] {
            PDFTextExtractor::extract(fixtures::read("text-report.pdf"), OCRProcessingMode::automatic);
        }));
    say(QStringLiteral("heif: ") + outcomeOf(&validateHeif));
    say(QStringLiteral("png: ") + outcomeOf([] { ReportDocumentProcessor::thumbnail(fixtures::read("lab-small.png"), 400); }));
    say(QStringLiteral("text: ") + outcomeOf([] {
            ReportDocumentProcessor::validate("Glucose 5.4 mmol/L fasting", HealthReportSourceKind::text);
        }));
    // A second use neither opens anything again nor says anything more.
    say(QStringLiteral("again recognition: ") + outcomeOf(&recognizeLabPage));
    say(QStringLiteral("again pdf: ") + outcomeOf(&validatePdf));
    say(QStringLiteral("again heif: ") + outcomeOf(&validateHeif));
}

int runChild(const QString &step, const QStringList &arguments)
{
    if (step == QLatin1String("nothing")) {
        // A text record and a PNG are read without any module.
        ReportDocumentProcessor::validate("Glucose 5.4 mmol/L fasting", HealthReportSourceKind::text);
        ReportDocumentProcessor::validate(fixtures::read("lab-small.png"), HealthReportSourceKind::image);
    } else if (step == QLatin1String("background")) {
        openDocumentLibrariesInBackground();
        QThreadPool::globalInstance()->waitForDone();
    } else if (step == QLatin1String("pdf")) {
        validatePdf();
    } else if (step == QLatin1String("heif")) {
        validateHeif();
    } else if (step == QLatin1String("recognition")) {
        recognizeLabPage();
    } else if (step == QLatin1String("pages at once")) {
        // Documents opened first, then the first page of each drawn and read on a thread of its
        // own, all at once: the first drawing of the process happens on eight threads together.
        const QByteArray bytes = fixtures::read("text-report.pdf");
        constexpr int threadCount = 8;
        std::vector<std::unique_ptr<pdf::Page>> pages;
        std::vector<std::unique_ptr<pdf::Document>> documents;
        for (int i = 0; i < threadCount; ++i) {
            documents.push_back(pdf::open(bytes));
            pages.push_back(documents.back()->page(0));
        }
        std::vector<QSize> sizes(threadCount);
        std::vector<qsizetype> textLengths(threadCount);
        onThreadsAtOnce(threadCount, [&](std::size_t i) {
            sizes[i] = pages[i]->render(36, 36, {}, {}).size();
            textLengths[i] = pages[i]->text().size();
        });
        for (int i = 0; i < threadCount; ++i)
            say(QStringLiteral("page %1: %2x%3, %4 characters").arg(i).arg(sizes[std::size_t(i)].width())
                    .arg(sizes[std::size_t(i)].height()).arg(textLengths[std::size_t(i)]));
    } else if (step == QLatin1String("every feature")) {
        useEveryFeature();
    } else if (step == QLatin1String("every feature, program file gone")) {
        // What a package upgrade does to a running program: its file is replaced, so the link
        // /proc/self/exe names a deleted file from now on.
        if (arguments.size() != 1 || !QFile::remove(arguments.constFirst()))
            return 3;
        useEveryFeature();
    } else {
        return 2;
    }
    say(QStringLiteral("folder: ") + documentModuleFolder());
    say(QStringLiteral("loaded: ") + loadedDocumentLibraries().join(QLatin1Char(' ')));
    QStringList moduleFiles;
    for (const ModuleParts &parts : moduleParts()) {
        const QString file = loadedFileName(parts.module, true);
        if (!file.isEmpty())
            moduleFiles.append(file);
    }
    say(QStringLiteral("module files: ") + moduleFiles.join(QLatin1Char(' ')));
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
    QStringList answerList(const QString &label) const
    {
        return answer(label).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    }
};

ChildRun runInChild(const QString &program, const QString &step, const QProcessEnvironment &environment,
                    const QStringList &arguments = {})
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, QStringList{QString::fromLatin1(childOption), step} + arguments);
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

// The sentence a feature gives when its module cannot be opened.
QString unavailableSentence(const QString &feature)
{
    if (feature == QLatin1String("recognition"))
        return TextRecognitionError(TextRecognitionError::Kind::libraryUnavailable).message();
    if (feature == QLatin1String("heif"))
        return ReportDocumentError::description(ReportDocumentError::Kind::heifReaderUnavailable);
    return ReportDocumentError::description(ReportDocumentError::Kind::pdfReaderUnavailable);
}

// The path from this program's folder to the folder it opens the modules from.
QString relativeModuleFolder()
{
    return QDir(QCoreApplication::applicationDirPath()).relativeFilePath(documentModuleFolder());
}

// A copy of this program laid out as an installation: <root>/bin/tst_documentlibraries with the
// modules of this build (all but `left out`) where it looks for them.
bool makeInstalledCopy(const QString &root, const QStringList &leftOut, QString *program)
{
    *program = root + QStringLiteral("/bin/tst_documentlibraries");
    const QString modules = QDir::cleanPath(root + QStringLiteral("/bin/") + relativeModuleFolder());
    if (!QDir().mkpath(root + QStringLiteral("/bin")) || !QDir().mkpath(modules)
        || !QFile::copy(QCoreApplication::applicationFilePath(), *program))
        return false;
    for (const ModuleParts &parts : moduleParts()) {
        if (leftOut.contains(parts.module))
            continue;
        const QString built = QFileInfo(documentModuleFolder() + QLatin1Char('/') + parts.module).canonicalFilePath();
        if (built.isEmpty() || !QFile::copy(built, modules + QLatin1Char('/') + parts.module))
            return false;
    }
    return true;
}

// Every feature works in the run and its modules came from `folder`.
void verifyEveryFeatureWorks(const ChildRun &run, const QString &folder)
{
    QCOMPARE(run.exitStatus, QProcess::NormalExit);
    QCOMPARE(run.exitCode, 0);
    for (const char *feature : {"recognition", "pdf", "pdf text", "heif", "png", "text"})
        QCOMPARE(run.answer(feature), QStringLiteral("ok"));
    QCOMPARE(run.answer(QStringLiteral("folder")), folder);
    QStringList expected;
    for (const ModuleParts &parts : moduleParts())
        expected.append(folder + QLatin1Char('/') + parts.module);
    QCOMPARE(run.answerList(QStringLiteral("module files")), expected);
    QVERIFY2(run.errors.isEmpty(), qPrintable(run.errors));
}

// Writes at `path` the module `module` of this build changed as `change` says: "cut" (its first
// 5,000 bytes), "other machine" or "other class" (its ELF header saying another machine, or the
// other ELF class), "other library" (a shared library of this computer that is no module: the zlib
// this process loaded).
bool writeChangedModule(const QString &path, const QString &module, const QString &change)
{
    QByteArray bytes;
    if (change == QLatin1String("other library")) {
        QFile library(loadedFileName(QStringLiteral("libz.so"), true));
        if (!library.open(QIODevice::ReadOnly))
            return false;
        bytes = library.readAll();
    } else {
        QFile built(documentModuleFolder() + QLatin1Char('/') + module);
        if (!built.open(QIODevice::ReadOnly))
            return false;
        bytes = built.readAll();
        if (bytes.size() < 64 || !bytes.startsWith("\x7f" "ELF"))
            return false;
        if (change == QLatin1String("cut")) {
            bytes.truncate(5000);
        } else if (change == QLatin1String("other class")) {
            bytes[4] = char(bytes[4] == 1 ? 2 : 1); // EI_CLASS: 32-bit ⇄ 64-bit
        } else if (change == QLatin1String("other machine")) {
            // e_machine, at byte 18 in both classes, as a machine that is not this one's.
            const bool little = bytes[5] == 1;
            const int low = little ? 18 : 19;
            const int high = little ? 19 : 18;
            const int machine = (quint8(bytes[high]) << 8) | quint8(bytes[low]);
            const int other = machine == 62 ? 183 : 62; // x86-64 ⇄ AArch64
            bytes[low] = char(other & 0xff);
            bytes[high] = char(other >> 8);
        } else {
            return false;
        }
    }
    QFile written(path);
    return written.open(QIODevice::WriteOnly) && written.write(bytes) == bytes.size();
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
        QTest::addColumn<QStringList>("modules");
        QTest::newRow("a text record and a PNG load nothing") << "nothing" << QStringList();
        QTest::newRow("the first PDF opens the PDF module") << "pdf" << QStringList{"orvu_pdf.so"};
        QTest::newRow("the first HEIC opens the HEIF module") << "heif" << QStringList{"orvu_heif.so"};
        QTest::newRow("the first recognition opens the recognition module")
            << "recognition" << QStringList{"orvu_recognition.so"};
        QTest::newRow("background opening opens every module")
            << "background" << QStringList{"orvu_pdf.so", "orvu_recognition.so", "orvu_heif.so"};
    }
    void loadedAfterFirstUse()
    {
        QFETCH(QString, step);
        QFETCH(QStringList, modules);
#ifdef ORVU_DOCUMENT_MODULE_LINKED
        QSKIP("This build links the document modules at start; the optimised build runs this test.");
#endif
        const ChildRun run = runInChild(QCoreApplication::applicationFilePath(), step,
                                        QProcessEnvironment::systemEnvironment());
        QCOMPARE(run.exitStatus, QProcess::NormalExit);
        QCOMPARE(run.exitCode, 0);
        QStringList loaded;
        for (const ModuleParts &parts : moduleParts()) {
            if (modules.contains(parts.module))
                loaded << parts.library << parts.module;
        }
        QCOMPARE(run.answerList(QStringLiteral("loaded")), loaded);
        QVERIFY2(run.errors.isEmpty(), qPrintable(run.errors));
    }

    // The first pages a process draws are drawn on eight threads at once, in each of several
    // fresh processes: every process ends normally, and every thread gets the same page.
    void firstDrawingsOnSeveralThreadsAtOnce()
    {
        for (int process = 0; process < 12; ++process) {
            const ChildRun run = runInChild(QCoreApplication::applicationFilePath(), QStringLiteral("pages at once"),
                                            QProcessEnvironment::systemEnvironment());
            QVERIFY2(run.exitStatus == QProcess::NormalExit && run.exitCode == 0, qPrintable(run.errors));
            const QString first = run.answer(QStringLiteral("page 0"));
            QVERIFY2(QRegularExpression(QStringLiteral("^[1-9]\\d*x[1-9]\\d*, [1-9]\\d* characters$")).match(first).hasMatch(),
                     qPrintable(first));
            for (int i = 1; i < 8; ++i)
                QCOMPARE(run.answer(QStringLiteral("page %1").arg(i)), first);
        }
    }

    // Eight threads make their first calls at once (in this process, where nothing opened a
    // module before): one opens each module while the others wait, and every thread gets the
    // same, right results.
    void firstCallsFromSeveralThreadsAtOnce()
    {
        const QByteArray pdf = fixtures::read("text-report.pdf");
        const QByteArray heif = fixtures::read("lab-small.heic");
        constexpr int threadCount = 8;
        std::vector<FirstCalls> results(threadCount);
        onThreadsAtOnce(threadCount, [&](std::size_t i) {
            FirstCalls &mine = results[i];
            const std::unique_ptr<pdf::Document> document = pdf::open(pdf);
            const std::unique_ptr<pdf::Page> first = document->page(0);
            mine.pdfPage = first->render(36, 54, {}, {});
            mine.heifSize = ImageSource::open(heif).pixelSize();
            mine.heifThumbnail = ReportDocumentProcessor::thumbnail(heif, 400);
            mine.pdfText = PDFTextExtractor::extract(pdf, OCRProcessingMode::automatic);
        });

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
        QVERIFY(documentModuleOpened(DocumentModule::pdf));
        QVERIFY(documentModuleOpened(DocumentModule::heif));
    }

    // Recognition through the module reads the words of a rendered lab page.
    void recognitionReadsThroughTheModule()
    {
        const QImage page = ImageSource::open(fixtures::read("lab-small.png")).decode(4096);
        const QString text = OnDeviceTextRecognizer::recognize(page, 0, 0, CancellationToken());
        QVERIFY2(text.contains(QStringLiteral("Glucose"), Qt::CaseInsensitive), qPrintable(text));
        QVERIFY(documentModuleOpened(DocumentModule::recognition));
    }

    // A module, or the library it needs, cannot be opened: a fresh process finds only that
    // module's features unavailable, says which file failed once on standard error, uses the
    // other modules, reads PNGs and text records as before and ends normally. A library is
    // damaged by putting an empty file of its name first on the loader's path; a module is
    // missing from an installed copy of this program, or is there cut short (as an interrupted
    // copy leaves it, which the loader would map past its end and die on), built for another
    // computer, or another library under its name.
    void oneMissingLibraryCostsOnlyItsFeatures_data()
    {
        QTest::addColumn<QString>("damagedLibrary");
        QTest::addColumn<QStringList>("changedModules");
        QTest::addColumn<QString>("change");
        // What each failing file's line says right after its path (the loader's own words for a
        // missing or damaged file are not checked).
        QTest::addColumn<QString>("reason");
        const QString cut = QStringLiteral(" is incomplete: the file has 5000 bytes, but its parts reach to byte ");
        const QString foreign = QStringLiteral(" is not a shared library built for this computer");
        QTest::newRow("libheif damaged") << "libheif.so" << QStringList() << QString() << QString();
        QTest::newRow("Tesseract damaged") << "libtesseract.so" << QStringList() << QString() << QString();
        QTest::newRow("Poppler damaged") << "libpoppler.so" << QStringList() << QString() << QString();
        QTest::newRow("HEIF module missing") << QString() << QStringList{"orvu_heif.so"} << "missing" << QString();
        QTest::newRow("recognition module missing")
            << QString() << QStringList{"orvu_recognition.so"} << "missing" << QString();
        QTest::newRow("PDF module missing") << QString() << QStringList{"orvu_pdf.so"} << "missing" << QString();
        QTest::newRow("every module missing")
            << QString() << QStringList{"orvu_pdf.so", "orvu_recognition.so", "orvu_heif.so"} << "missing" << QString();
        QTest::newRow("PDF module cut to 5,000 bytes") << QString() << QStringList{"orvu_pdf.so"} << "cut" << cut;
        QTest::newRow("every module cut to 5,000 bytes")
            << QString() << QStringList{"orvu_pdf.so", "orvu_recognition.so", "orvu_heif.so"} << "cut" << cut;
        QTest::newRow("recognition module of another machine")
            << QString() << QStringList{"orvu_recognition.so"} << "other machine" << foreign;
        QTest::newRow("HEIF module of another class of computer")
            << QString() << QStringList{"orvu_heif.so"} << "other class" << foreign;
        QTest::newRow("PDF module replaced by another library")
            << QString() << QStringList{"orvu_pdf.so"} << "other library"
            << QStringLiteral(" is not the module of this version of Orvu");
    }
    void oneMissingLibraryCostsOnlyItsFeatures()
    {
        QFETCH(QString, damagedLibrary);
        QFETCH(QStringList, changedModules);
        QFETCH(QString, change);
        QFETCH(QString, reason);
#ifdef ORVU_DOCUMENT_MODULE_LINKED
        QSKIP("This build links the document modules at start; the optimised build runs this test.");
#endif
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        QString program = QCoreApplication::applicationFilePath();
        // Each failing module with the file (its whole path) its line on standard error names.
        QMap<QString, QString> failing;
        if (!damagedLibrary.isEmpty()) {
            // The name the loader asks for, as this process loaded it.
            openDocumentLibrariesInBackground();
            QThreadPool::globalInstance()->waitForDone();
            const QString file = loadedFileName(damagedLibrary);
            QVERIFY2(!file.isEmpty(), qPrintable(damagedLibrary));
            QFile empty(folder.filePath(file));
            QVERIFY(empty.open(QIODevice::WriteOnly));
            empty.close();
            environment.insert(QStringLiteral("LD_LIBRARY_PATH"), folder.path());
            for (const ModuleParts &parts : moduleParts()) {
                if (parts.library == damagedLibrary)
                    failing.insert(parts.module, folder.filePath(file));
            }
        } else {
            QVERIFY(makeInstalledCopy(folder.path(), changedModules, &program));
            const QString modules = QDir::cleanPath(folder.path() + QStringLiteral("/bin/") + relativeModuleFolder());
            for (const QString &module : changedModules) {
                const QString path = modules + QLatin1Char('/') + module;
                if (change != QLatin1String("missing"))
                    QVERIFY(writeChangedModule(path, module, change));
                failing.insert(module, path);
            }
        }
        QVERIFY(!failing.isEmpty());

        const ChildRun run = runInChild(program, QStringLiteral("every feature"), environment);
        QCOMPARE(run.exitStatus, QProcess::NormalExit);
        QCOMPARE(run.exitCode, 0);
        QStringList loaded;
        for (const ModuleParts &parts : moduleParts()) {
            const bool fails = failing.contains(parts.module);
            for (const QString &feature : parts.features) {
                const QString expected = fails ? unavailableSentence(feature) : QStringLiteral("ok");
                QCOMPARE(run.answer(feature), expected);
                if (feature != QLatin1String("pdf text"))
                    QCOMPARE(run.answer(QStringLiteral("again ") + feature), expected);
            }
            if (!fails)
                loaded << parts.library << parts.module;
        }
        QCOMPARE(run.answer(QStringLiteral("png")), QStringLiteral("ok"));
        QCOMPARE(run.answer(QStringLiteral("text")), QStringLiteral("ok"));
        QCOMPARE(run.answerList(QStringLiteral("loaded")), loaded);
        // One line for each failing module, naming the file that could not be opened and no file
        // that is neither that one nor there.
        const QStringList said = run.errors.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(said.size(), failing.size());
        static const QRegularExpression sharedObject(QStringLiteral("/[^\\s():]+\\.so[.0-9]*"));
        for (const QString &file : failing) {
            const QStringList lines = said.filter(file);
            QVERIFY2(lines.size() == 1, qPrintable(run.errors));
            QVERIFY2(lines.constFirst().contains(QStringLiteral("unavailable")), qPrintable(run.errors));
            QVERIFY2(lines.constFirst().contains(file + reason), qPrintable(run.errors));
            for (const QRegularExpressionMatch &named : sharedObject.globalMatch(lines.constFirst())) {
                const QString path = named.captured();
                QVERIFY2(path == file || QFileInfo::exists(path), qPrintable(lines.constFirst()));
            }
        }
    }

    // The modules' folder is fixed when the program starts: a program whose file is replaced
    // while it runs (a package upgrade) still opens the modules beside the path it started from.
    void moduleFolderIsFixedAtStart()
    {
#ifdef ORVU_DOCUMENT_MODULE_LINKED
        QSKIP("This build links the document modules at start.");
#endif
        QTemporaryDir root;
        QVERIFY(root.isValid());
        QString program;
        QVERIFY(makeInstalledCopy(root.path(), {}, &program));
        const ChildRun run = runInChild(program, QStringLiteral("every feature, program file gone"),
                                        QProcessEnvironment::systemEnvironment(), {program});
        QVERIFY(!QFileInfo::exists(program));
        verifyEveryFeatureWorks(run, QDir::cleanPath(QDir(root.path()).canonicalPath() + QStringLiteral("/bin/")
                                                     + relativeModuleFolder()));
    }

    // `cmake --install` lays out a tree whose program opens its own modules and which names no
    // build folder: neither the program nor a module holds this build folder's path (as text in
    // UTF-8, as `strings` shows it, or in UTF-16, as Qt's string literals keep it).
    void installedTreeOpensItsOwnModules()
    {
#ifdef ORVU_DOCUMENT_MODULE_LINKED
        QSKIP("This build links the document modules at start.");
#endif
#ifndef ORVU_INSTALLS_PROGRAM
        QSKIP("This build has no program to install.");
#else
        QTemporaryDir prefix;
        QVERIFY(prefix.isValid());
        const QString root = QDir(prefix.path()).canonicalPath();
        QProcess install;
        install.start(QStringLiteral(ORVU_CMAKE), {QStringLiteral("--install"), QStringLiteral(ORVU_BUILD_FOLDER),
                                                   QStringLiteral("--prefix"), root});
        QVERIFY(install.waitForFinished(120000));
        QVERIFY2(install.exitStatus() == QProcess::NormalExit && install.exitCode() == 0,
                 install.readAllStandardError().constData());

        const QString bin = root + QStringLiteral("/" ORVU_INSTALL_BINDIR);
        const QString modules = QDir::cleanPath(bin + QLatin1Char('/') + relativeModuleFolder());
        QStringList installed{bin + QStringLiteral("/orvu")};
        for (const ModuleParts &parts : moduleParts())
            installed.append(modules + QLatin1Char('/') + parts.module);
        const QString buildFolder = QStringLiteral(ORVU_BUILD_FOLDER);
        const QByteArray utf8 = buildFolder.toUtf8();
        const QByteArray utf16(reinterpret_cast<const char *>(buildFolder.utf16()), buildFolder.size() * 2);
        for (const QString &file : installed) {
            QFile binary(file);
            QVERIFY2(binary.open(QIODevice::ReadOnly), qPrintable(file));
            const QByteArray bytes = binary.readAll();
            QVERIFY2(bytes.startsWith("\x7f" "ELF"), qPrintable(file));
            QVERIFY2(!bytes.contains(utf8) && !bytes.contains(utf16), qPrintable(file));
        }

        // This program in the installed tree's program folder, beside the installed orvu.
        const QString program = bin + QStringLiteral("/tst_documentlibraries");
        QVERIFY(QFile::copy(QCoreApplication::applicationFilePath(), program));
        const ChildRun run = runInChild(program, QStringLiteral("every feature"), QProcessEnvironment::systemEnvironment());
        verifyEveryFeatureWorks(run, modules);
#endif
    }
};

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    if (argc >= 3 && qstrcmp(argv[1], childOption) == 0)
        return runChild(QString::fromLocal8Bit(argv[2]), application.arguments().mid(3));
    DocumentLibrariesTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_documentlibraries.moc"
