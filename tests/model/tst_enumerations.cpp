/*
 * Checks the enumerations against the raw values that stand for them in stored text, and the
 * helpers that give names, symbols and file kinds. Most tests are tables of rows: expected texts
 * are listed in a _data function and compared one by one. The raw value is the form that is read
 * back, so it must match exactly and be unique within its enumeration; titles and display names
 * are for showing and may differ from it. Two tests also fix the declaration order where it
 * carries meaning.
 */
#include "model/Enumerations.h"

#include <QSet>
#include <QTest>

using namespace orvu;

// Lets the optional kind travel through a test data column, which stores its values as QVariant;
// detect() fetches it by this type.
Q_DECLARE_METATYPE(std::optional<orvu::HealthReportSourceKind>)

class EnumerationsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // One row for each provider. The raw value differs from the display name in all six, sometimes
    // just by case, as with gemini and Gemini, so the last check of providers() applies to every
    // row.
    void providers_data()
    {
        QTest::addColumn<AIProvider>("provider");
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QString>("displayName");
        QTest::addColumn<bool>("local");
        QTest::addColumn<QString>("apiName");
        QTest::addColumn<QString>("accountName");
        QTest::newRow("openai") << AIProvider::openAI << "openai" << "OpenAI" << false
                                << "OpenAI Responses API" << "ChatGPT";
        QTest::newRow("claude") << AIProvider::claude << "claude" << "Claude" << false
                                << "Anthropic Messages API" << "Claude";
        QTest::newRow("gemini") << AIProvider::gemini << "gemini" << "Gemini" << false
                                << "Google Gemini API" << "Gemini";
        QTest::newRow("ollama") << AIProvider::ollama << "ollama" << "Ollama" << true
                                << "Ollama local API" << "Ollama";
        QTest::newRow("llama.cpp") << AIProvider::llamaCpp << "llama_cpp" << "llama.cpp" << true
                                   << "llama.cpp local server" << "llama.cpp";
        QTest::newRow("lm studio") << AIProvider::lmStudio << "lm_studio" << "LM Studio" << true
                                   << "LM Studio local server" << "LM Studio";
    }

    void providers()
    {
        QFETCH(AIProvider, provider);
        QFETCH(QString, raw);
        QFETCH(QString, displayName);
        QFETCH(bool, local);
        QFETCH(QString, apiName);
        QFETCH(QString, accountName);
        QCOMPARE(rawValue(provider), raw);
        // fromRawValue() returns an optional, and comparing it with a plain value fails when it is
        // empty, so this also proves that the text was accepted.
        QCOMPARE(fromRawValue<AIProvider>(raw), provider);
        QCOMPARE(provider::displayName(provider), displayName);
        QCOMPARE(provider::isLocal(provider), local);
        QCOMPARE(provider::apiName(provider), apiName);
        QCOMPARE(provider::accountName(provider), accountName);
        // The display name is never accepted where a raw value is expected, unless both agree.
        if (displayName != raw)
            QVERIFY(!fromRawValue<AIProvider>(displayName).has_value());
    }

    // Being local has to agree with the position: the three local providers come after gemini and
    // the three others end with it. A provider added on the wrong side of gemini fails here, and
    // any addition changes the count of six.
    void localProvidersFollowGeminiInDeclarationOrder()
    {
        const QList<AIProvider> all = allCases<AIProvider>();
        QCOMPARE(all.size(), 6);
        const qsizetype gemini = all.indexOf(AIProvider::gemini);
        for (qsizetype i = 0; i < all.size(); ++i)
            QCOMPARE(provider::isLocal(all[i]), i > gemini);
        // Building the set needs hashing and equality for the enum; a size of six shows that no
        // case is listed twice.
        QSet<AIProvider> set(all.begin(), all.end());
        QCOMPARE(set.size(), 6);
    }

    void rawValuesMatchExactly_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("matches");
        // The raw value of a skin is its title, so the case name glass is refused. Which form
        // counts depends on the enumeration, and blanks at the end are not trimmed.
        QTest::newRow("skin title") << "skin" << "Liquid Glass" << true;
        QTest::newRow("skin case name") << "skin" << "glass" << false;
        QTest::newRow("skin with blank") << "skin" << "Liquid Glass " << false;
        QTest::newRow("section") << "section" << "Care team" << true;
        QTest::newRow("section capital T") << "section" << "Care Team" << false;
        QTest::newRow("section ampersand") << "section" << "Profile & privacy" << true;
        QTest::newRow("status") << "status" << "ready" << true;
        QTest::newRow("status capitalised") << "status" << "Ready" << false;
        QTest::newRow("kind") << "kind" << "pdf" << true;
        QTest::newRow("kind in capitals") << "kind" << "PDF" << false;
        QTest::newRow("flag snake case") << "flag" << "in_range" << true;
        QTest::newRow("flag case name") << "flag" << "inRange" << false;
        QTest::newRow("urgency") << "urgency" << "prompt_assessment" << true;
        QTest::newRow("urgency camel") << "urgency" << "promptAssessment" << false;
        // Here the raw value is neither the title nor the case name: the case onDevice is stored
        // as appleVision and shown as On-device. Changing the raw value would make texts stored
        // with it unreadable.
        QTest::newRow("ocr on-device") << "ocr" << "appleVision" << true;
        QTest::newRow("ocr title") << "ocr" << "On-device" << false;
        QTest::newRow("appearance") << "appearance" << "dark" << true;
        QTest::newRow("role") << "role" << "assistant" << true;
        QTest::newRow("empty") << "role" << "" << false;
    }

    void rawValuesMatchExactly()
    {
        QFETCH(QString, type);
        QFETCH(QString, text);
        QFETCH(bool, matches);
        // The type word picks the enumeration to try. A word without a branch leaves found at
        // false, so a new enumeration needs its own branch before its rows test anything.
        bool found = false;
        if (type == QLatin1String("skin")) found = fromRawValue<AppSkin>(text).has_value();
        else if (type == QLatin1String("section")) found = fromRawValue<OrvuSection>(text).has_value();
        else if (type == QLatin1String("status")) found = fromRawValue<ReportStatus>(text).has_value();
        else if (type == QLatin1String("kind")) found = fromRawValue<HealthReportSourceKind>(text).has_value();
        else if (type == QLatin1String("flag")) found = fromRawValue<MarkerFlag>(text).has_value();
        else if (type == QLatin1String("urgency")) found = fromRawValue<UrgencyLevel>(text).has_value();
        else if (type == QLatin1String("ocr")) found = fromRawValue<OCRProcessingMode>(text).has_value();
        else if (type == QLatin1String("appearance")) found = fromRawValue<AppearancePreference>(text).has_value();
        else if (type == QLatin1String("role")) found = fromRawValue<ChatRole>(text).has_value();
        QCOMPARE(found, matches);
    }

    void everyRawValueRoundTrips()
    {
        // Takes any list of cases and deduces the enum from its items. Two cases with the same raw
        // value would read back as one of them, hence the set of texts seen so far. A failed check
        // returns from this lambda only, so the lists after it are still examined.
        auto check = [](auto cases) {
            QSet<QString> seen;
            for (auto item : cases) {
                const QString raw = rawValue(item);
                QVERIFY(!raw.isEmpty());
                QVERIFY2(!seen.contains(raw), qPrintable(raw));
                seen.insert(raw);
                QCOMPARE(fromRawValue<decltype(item)>(raw), item);
            }
        };
        check(allCases<AIProvider>());
        check(allCases<ReportStatus>());
        check(allCases<HealthReportSourceKind>());
        check(allCases<MarkerFlag>());
        check(allCases<UrgencyLevel>());
        check(allCases<OCRProcessingMode>());
        check(allCases<AppearancePreference>());
        check(allCases<AppSkin>());
        check(allCases<OrvuSection>());
        check(allCases<ChatRole>());
        // The loop above cannot notice a section that was added, dropped or moved to either end,
        // so the count and the two ends are fixed here.
        QCOMPARE(allCases<OrvuSection>().size(), 13);
        QCOMPARE(allCases<OrvuSection>().first(), OrvuSection::today);
        QCOMPARE(allCases<OrvuSection>().last(), OrvuSection::privacy);
    }

    // The kind follows from the text after the last dot of the file name, without regard to case,
    // and from a fixed set of endings. The content of a file plays no part, and these files need
    // not exist.
    void detect_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<std::optional<HealthReportSourceKind>>("expected");
        using K = HealthReportSourceKind;
        QTest::newRow("upper-case jpeg") << "Scan.JPEG" << std::optional(K::image);
        QTest::newRow("upper-case pdf") << "LAB.PDF" << std::optional(K::pdf);
        QTest::newRow("markdown long") << "notes.markdown" << std::optional(K::markdown);
        QTest::newRow("md") << "notes.md" << std::optional(K::markdown);
        QTest::newRow("txt") << "notes.txt" << std::optional(K::text);
        QTest::newRow("heic") << "photo.heic" << std::optional(K::image);
        QTest::newRow("heif") << "photo.HEIF" << std::optional(K::image);
        QTest::newRow("tif") << "scan.tif" << std::optional(K::image);
        QTest::newRow("tiff") << "scan.tiff" << std::optional(K::image);
        QTest::newRow("png") << "scan.png" << std::optional(K::image);
        QTest::newRow("jpg") << "scan.jpg" << std::optional(K::image);
        QTest::newRow("path with dotted folder") << "/home/a.b/lab.pdf" << std::optional(K::pdf);
        // The dot belongs to a folder, so the file has no ending and no kind, even though the path
        // contains .pdf.
        QTest::newRow("dotted folder, bare name") << "/home/a.pdf/lab" << std::optional<K>();
        QTest::newRow(".text is not text") << "notes.text" << std::optional<K>();
        // The last ending decides: gz is not a known kind, and the pdf before it is not looked at.
        QTest::newRow("gzip") << "report.pdf.gz" << std::optional<K>();
        QTest::newRow("no dot") << "report" << std::optional<K>();
        QTest::newRow("ends in dot") << "report." << std::optional<K>();
        QTest::newRow("csv is a data sheet") << "values.csv" << std::optional<K>();
    }

    void detect()
    {
        QFETCH(QString, fileName);
        QFETCH(std::optional<HealthReportSourceKind>, expected);
        QCOMPARE(sourcekind::detect(fileName), expected);
    }

    void sectionsAndModes()
    {
        // The symbol and the title are looked up by case and not by raw value; the section
        // modelSettings, for one, has the raw value "AI Models".
        QCOMPARE(section::symbol(OrvuSection::timeline),
                 QStringLiteral("point.topleft.down.to.point.bottomright.curvepath"));
        QCOMPARE(rawValue(OrvuSection::modelSettings), QStringLiteral("AI Models"));
        QCOMPARE(ocrmode::title(OCRProcessingMode::automatic), QStringLiteral("Auto"));
        QCOMPARE(ocrmode::title(OCRProcessingMode::onDevice), QStringLiteral("On-device"));
        QCOMPARE(rawValue(OCRProcessingMode::onDevice), QStringLiteral("appleVision"));
        QCOMPARE(ocrmode::title(OCRProcessingMode::pythonTesseract), QStringLiteral("Python + Tesseract"));
        // Covers the sections whose symbol is not spelled out above: a new section without a
        // symbol fails here.
        for (OrvuSection s : allCases<OrvuSection>())
            QVERIFY(!section::symbol(s).isEmpty());
    }
};

// No window is opened by these tests, so a QCoreApplication is enough. The moc include must follow
// the class with Q_OBJECT.
QTEST_GUILESS_MAIN(EnumerationsTest)
#include "tst_enumerations.moc"
