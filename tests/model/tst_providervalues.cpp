/*
 * Checks the fixed values tied to AI providers and the small value types built around them. The
 * page tests call the six URL functions through one list, so the same assertions cover every page.
 * Cloud providers are compared path by path, while local runtimes must give their documentation
 * for all six. The remaining tests cover model presets, the identity and equality of requests,
 * model options and chat messages, the fallback for a stored chat scope, and the list of use
 * cases. Where a type has an id(), the tests keep it apart from equality: two values can share an
 * id and still differ.
 */
#include "RecordSamples.h"

#include "model/ChatValues.h"
#include "model/Json.h"
#include "model/ProviderPages.h"
#include "model/RequestValues.h"

#include <QSet>
#include <QTest>

#include <functional>

using namespace orvu;

namespace {

using PageFunction = QUrl (*)(AIProvider);

// The position in this list is the page number used in cloudPages_data(), so reordering it or
// inserting an entry breaks the rows there. localRuntimePages() walks the whole list, so a page
// added at the end is checked there without further work.
const QList<PageFunction> &allPages()
{
    static const QList<PageFunction> pages = {provider::consoleURL, provider::dataControlsURL, provider::billingURL,
                                              provider::limitsURL, provider::usageURL, provider::accountChatURL};
    return pages;
}

} // namespace

class ProviderValuesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cloudPages_data()
    {
        QTest::addColumn<QString>("provider");
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("path");
        // page: 0 console, 1 data controls, 2 billing, 3 limits, 4 usage, 5 account chat
        QTest::newRow("openai console") << "openai" << 0 << "/api-keys";
        QTest::newRow("openai data") << "openai" << 1 << "/settings/organization/data-controls";
        QTest::newRow("openai billing") << "openai" << 2 << "/settings/organization/billing";
        QTest::newRow("openai limits") << "openai" << 3 << "/settings/organization/limits";
        QTest::newRow("openai usage") << "openai" << 4 << "/usage";
        QTest::newRow("openai chat") << "openai" << 5 << "/";
        QTest::newRow("claude console") << "claude" << 0 << "/settings/keys";
        QTest::newRow("claude data") << "claude" << 1 << "/";
        QTest::newRow("claude billing") << "claude" << 2 << "/settings/billing";
        QTest::newRow("claude limits") << "claude" << 3 << "/settings/limits";
        QTest::newRow("claude usage") << "claude" << 4 << "/settings/usage";
        QTest::newRow("claude chat") << "claude" << 5 << "/";
        QTest::newRow("gemini console") << "gemini" << 0 << "/app/apikey";
        QTest::newRow("gemini data") << "gemini" << 1 << "/gemini-api/terms";
        QTest::newRow("gemini billing") << "gemini" << 2 << "/";
        // Gemini has no rows for pages 3 and 4. consolesAndPagesAreDistinctPerProvider() requires
        // its limits and usage pages to equal the billing page, so that row covers them.
        QTest::newRow("gemini chat") << "gemini" << 5 << "/";
    }

    void cloudPages()
    {
        QFETCH(QString, provider);
        QFETCH(int, page);
        QFETCH(QString, path);
        // Neither the list index nor the optional is checked here: a row needs a page from 0 to 5
        // and an exact provider raw value.
        const QUrl url = allPages().at(page)(*fromRawValue<AIProvider>(provider));
        QVERIFY(url.isValid());
        QCOMPARE(url.scheme(), QStringLiteral("https"));
        QVERIFY(!url.host().isEmpty());
        // Only the path is compared with a fixed text. The host just has to be present, and the
        // next test checks how hosts relate to each other.
        QCOMPARE(url.path(), path);
        // The pages must be plain addresses, carrying no parameters, fragment or login data.
        QVERIFY(!url.hasQuery() && !url.hasFragment() && url.userInfo().isEmpty());
    }

    void consolesAndPagesAreDistinctPerProvider()
    {
        // Each cloud provider's console, billing and chat pages live on its own hosts.
        QSet<QString> hosts;
        // A set drops duplicates, so three hosts remain only if no two providers share one.
        for (AIProvider p : {AIProvider::openAI, AIProvider::claude, AIProvider::gemini})
            hosts.insert(provider::accountChatURL(p).host());
        QCOMPARE(hosts.size(), 3);
        // For Gemini, billing, limits and usage are one and the same address, and the console is
        // on that host too.
        QCOMPARE(provider::billingURL(AIProvider::gemini), provider::limitsURL(AIProvider::gemini));
        QCOMPARE(provider::billingURL(AIProvider::gemini), provider::usageURL(AIProvider::gemini));
        QCOMPARE(provider::consoleURL(AIProvider::gemini).host(), provider::billingURL(AIProvider::gemini).host());
        QCOMPARE(provider::consoleURL(AIProvider::openAI).host(), provider::usageURL(AIProvider::openAI).host());
        QCOMPARE(provider::consoleURL(AIProvider::claude).host(), provider::limitsURL(AIProvider::claude).host());
    }

    void localRuntimePages_data()
    {
        QTest::addColumn<QString>("provider");
        QTest::addColumn<QString>("path");
        QTest::newRow("ollama") << "ollama" << "/api/introduction";
        QTest::newRow("llama.cpp") << "llama_cpp" << "/ggml-org/llama.cpp/tree/master/tools/server";
        QTest::newRow("lm studio") << "lm_studio" << "/docs/developer/core/server";
    }

    // A local runtime has no billing, limits, usage or chat page of its own: all six are its
    // server documentation.
    void localRuntimePages()
    {
        QFETCH(QString, provider);
        QFETCH(QString, path);
        const AIProvider p = *fromRawValue<AIProvider>(provider);
        // The console page is taken as the reference, and the loop below compares all six pages
        // with it.
        const QUrl documentation = provider::consoleURL(p);
        QCOMPARE(documentation.scheme(), QStringLiteral("https"));
        QCOMPARE(documentation.path(), path);
        for (PageFunction page : allPages())
            QCOMPARE(page(p), documentation);
    }

    void modelPresets()
    {
        const QList<CloudModelPreset> openAI = provider::cloudModelPresets(AIProvider::openAI);
        QCOMPARE(openAI.size(), 4);
        QCOMPARE(openAI.first().id, QStringLiteral("gpt-5.6-sol"));
        QCOMPARE(openAI.last().id, QStringLiteral("gpt-5.4"));
        // The two runtimes share one preset list, so a change made for only one of them fails
        // here.
        QCOMPARE(provider::cloudModelPresets(AIProvider::lmStudio), provider::cloudModelPresets(AIProvider::llamaCpp));
        for (AIProvider p : allCases<AIProvider>()) {
            const auto presets = provider::cloudModelPresets(p);
            // Must hold before first() is called below, which is not allowed on an empty list. It
            // also guarantees that every provider, local ones included, has a default model to
            // offer.
            QVERIFY(!presets.isEmpty());
            if (p != AIProvider::openAI) {
                // OpenAI alone offers a choice, with four presets; the others have a single entry
                // marked as the default.
                QCOMPARE(presets.size(), 1);
                QCOMPARE(presets.first().detail, QStringLiteral("Provider default"));
            }
        }
        QCOMPARE(provider::cloudModelPresets(AIProvider::ollama).first().id, QStringLiteral("llama3.2"));
    }

    void analysisRequestIdentity()
    {
        HealthReport report;
        // The id is given in lower case, but the request ids below are expected in upper case, so
        // the spelling of the input does not affect them.
        report.id = json::parseUuid(QStringLiteral("3a1f2b4c-5d6e-4f70-8192-a3b4c5d6e7f8"));
        const AnalysisRequest local{report, AIProvider::llamaCpp};
        const AnalysisRequest cloud{report, AIProvider::openAI};
        // The identity is the report id, a bar and the provider's raw value. Two requests for one
        // report therefore differ as soon as their providers do.
        QCOMPARE(local.id(), QStringLiteral("3A1F2B4C-5D6E-4F70-8192-A3B4C5D6E7F8|llama_cpp"));
        QCOMPARE(cloud.id(), QStringLiteral("3A1F2B4C-5D6E-4F70-8192-A3B4C5D6E7F8|openai"));

        // Same report and provider: same identity, but unequal once the report changed.
        AnalysisRequest later = local;
        QCOMPARE(later, local);
        // Changes the report inside the copy only; local keeps the report without an analysis.
        later.report.setAnalysis(samples::analysis(QStringLiteral("llama.cpp local"), QStringLiteral("5.0")),
                                 AIProvider::llamaCpp);
        QCOMPARE(later.id(), local.id());
        QVERIFY(!(later == local));
    }

    void localModelOptions()
    {
        const LocalModelOption here{QStringLiteral("llama3.2:3b"), false};
        const LocalModelOption remote{QStringLiteral("llama3.2:3b"), true};
        // The id is the same for both options although one is remote, so it cannot tell them apart
        // when both are listed.
        QCOMPARE(here.id(), remote.id());
        QVERIFY(!(here == remote));
        // Equality includes the remote flag, so three insertions leave two entries: the second
        // "here" is dropped and the remote one stays.
        const QSet<LocalModelOption> set{here, remote, here};
        QCOMPARE(set.size(), 2);
    }

    void chatMessageEquality()
    {
        const ChatMessage question{QUuid::createUuid(), ChatRole::user, AIProvider::claude, QStringLiteral("Why?"),
                                   json::parseDate(QStringLiteral("2026-03-01T08:30:00Z"))};
        ChatMessage other = question;
        QCOMPARE(other, question);
        // Only the provider differs, while id, role, text and date are the same. Equality must
        // therefore look beyond the message id.
        other.provider = AIProvider::gemini;
        QVERIFY(!(other == question));
    }

    void chatScopeSetting_data()
    {
        QTest::addColumn<std::optional<QString>>("stored");
        QTest::addColumn<QString>("scope");
        // A setting that is absent or not recognised falls back to currentReport. The stored text
        // "none" is a real choice and must not be mistaken for a missing setting.
        QTest::newRow("absent") << std::optional<QString>() << "currentReport";
        QTest::newRow("none") << std::optional<QString>(QStringLiteral("none")) << "none";
        QTest::newRow("history") << std::optional<QString>(QStringLiteral("verifiedHistory")) << "verifiedHistory";
        // Shows the right scope only through the fallback. The "None" row below makes this
        // visible: matching without regard to case would give "none" there.
        QTest::newRow("other letter case") << std::optional<QString>(QStringLiteral("CurrentReport")) << "currentReport";
        QTest::newRow("None capitalised") << std::optional<QString>(QStringLiteral("None")) << "currentReport";
        QTest::newRow("empty") << std::optional<QString>(QString()) << "currentReport";
    }

    void chatScopeSetting()
    {
        QFETCH(std::optional<QString>, stored);
        QFETCH(QString, scope);
        QCOMPARE(rawValue(chatscope::fromSetting(stored)), scope);
    }

    void useCases()
    {
        // The order counts as well as the content, since lists are compared element by element.
        QCOMPARE(usecase::coachShortcuts(),
                 (QList<HealthUseCase>{HealthUseCase::explain, HealthUseCase::compare, HealthUseCase::doctor}));
        QCOMPARE(allCases<HealthUseCase>().size(), 7);
        QCOMPARE(allCases<HealthUseCase>().last(), HealthUseCase::symptoms);
        QCOMPARE(fromRawValue<HealthUseCase>(QStringLiteral("Explain")), std::nullopt);
        QCOMPARE(fromRawValue<HealthUseCase>(QStringLiteral("supplements")), std::optional(HealthUseCase::supplements));
        QSet<QString> prompts;
        for (HealthUseCase useCase : allCases<HealthUseCase>()) {
            QVERIFY(!usecase::title(useCase).isEmpty());
            // Prompts are collected in a set, so the final size of 7 shows that no two use cases
            // share one.
            prompts.insert(usecase::prompt(useCase));
        }
        QCOMPARE(prompts.size(), 7);
    }
};

// Runs with a QCoreApplication, which is enough because the tests build and compare values and
// open no page.
QTEST_GUILESS_MAIN(ProviderValuesTest)
#include "tst_providervalues.moc"
