// Listing a local runtime's models and starting one: against a runtime stand-in on loopback
// with the real client, the real settings file and the test session's keyring; the rules for
// superseded work with gates.

#include "CoordinatorTest.h"
#include "LoopbackServer.h"
#include "OllamaStub.h"
#include "Records.h"
#include "ai/LocalModelService.h"
#include "app/ChatArea.h"
#include "app/ProviderArea.h"
#include "app/RealPorts.h"
#include "vault/KeychainStore.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QSettings>
#include <QTest>

using namespace orvu;
using namespace orvu::app;
using namespace orvu::test;
using Access = AppModelTestAccess;
using namespace std::chrono_literals;

Q_DECLARE_METATYPE(orvu::AIProvider)

namespace {

using Tags = OllamaTags;

LoopbackServer::Handler ollama(const Tags &tags)
{
    return ollamaHandler(tags);
}

} // namespace

// Each case starts the coordinator through start() on one of two footings. With the real clients
// it talks to a LoopbackServer and polls the provider area until the work ends; with the fakes it
// resolves recorded calls by hand and lets settle() run what follows. The second way fixes the
// order in which answers arrive, which the cases on superseded work depend on.
class TestLocalModels : public QObject, CoordinatorTest
{
    Q_OBJECT

    FakeProviders &providers() { return *m_ports->providers; }

    // A coordinator whose Ollama is configured at `endpoint`, on the real clients or the fakes.
    void start(const QString &endpoint, bool realClients)
    {
        // Settings are written before startModel() because the coordinator takes its initial state
        // from them; cases that preset a model or a verified connection likewise do so before
        // calling start().
        m_ports->settings->setValue(QStringLiteral("orvu.ollama.endpoint"), endpoint);
        Ports ports = m_ports->ports();
        // Only the providers port is swapped; settings and the rest stay those of m_ports. With
        // real clients the lists in providers() record nothing, so a case that resolves calls by
        // hand must pass false.
        if (realClients)
            ports.providers = makeRealProviders();
        startModel(ports);
        Access::load(model(), OrvuState());
    }
    QVariant stored(const QString &key)
    {
        // Reads the INI file through its own QSettings, so a check sees what was stored and not
        // what the coordinator holds in memory. A key that was never written gives an invalid
        // QVariant.
        return QSettings(m_ports->settingsPath(), QSettings::IniFormat).value(key);
    }
    bool listingEnded()
    {
        // Runs the event loop until no provider is listing, or gives up after 10 seconds and
        // returns false. A set that is already empty returns true at once, so call it only after
        // the listing was begun.
        return QTest::qWaitFor([this] { return model().providerArea().discoveringLocalProviderSet().isEmpty(); },
                               10000);
    }
    bool startEnded()
    {
        // isConnectingProvider() holds a provider while a start or test runs and is empty
        // otherwise. A start refused at once therefore also counts as ended.
        return QTest::qWaitFor([this] { return !model().providerArea().isConnectingProvider(); }, 10000);
    }
    QList<LocalModelOption> listed(AIProvider provider)
    {
        // An absent provider and a provider with an empty list both give an empty list here; where
        // the difference matters, the cases ask the map itself with contains().
        return model().providerArea().discoveredLocalModelMap().value(provider);
    }

private Q_SLOTS:
    void init()
    {
        // The keyring outlives a case, so a token left there would be sent by the next listing
        // that has no typed one. It is cleared before the ports open.
        KeychainStore::deleteCredential(AIProvider::ollama);
        QVERIFY(openPorts());
    }

    void cleanup()
    {
        closePorts();
        // Qt Test runs cleanup() after a failed case too, so a token saved by a case that stopped
        // halfway is still removed.
        KeychainStore::deleteCredential(AIProvider::ollama);
    }

    // --- listing ---------------------------------------------------------------------------------

    void listing_data()
    {
        QTest::addColumn<Tags>("tags");
        QTest::addColumn<QString>("toast");            // empty: none
        QTest::addColumn<QString>("connectionError"); // empty: none
        // In a tag the first string is the model's name and the second its remote host, empty for
        // a model that runs locally. One model gives the singular toast, two the plural, and none
        // gives a connection error in place of a toast.
        QTest::newRow("one model") << Tags{{"llama3.2", ""}} << "Found 1 available model." << "";
        QTest::newRow("two models") << Tags{{"llama3.2", ""}, {"qwen3:8b", ""}} << "Found 2 available models." << "";
        QTest::newRow("no model") << Tags{} << "" << "The server responded, but no loaded model was found.";
    }

    void listing()
    {
        QFETCH(Tags, tags);
        QFETCH(QString, toast);
        QFETCH(QString, connectionError);
        // The server comes first because its address becomes the configured endpoint, and it has
        // to stay in scope until the listing has ended.
        LoopbackServer runtime(ollama(tags));
        start(runtime.baseAddress(), true);

        model().startModelDiscovery(AppModel::Provider::Ollama, runtime.baseAddress(), QString());
        // The provider is marked as listing before the event loop runs again. Without this check,
        // listingEnded() could succeed on a listing that never began.
        QCOMPARE(model().providerArea().discoveringLocalProviderSet(), QSet<AIProvider>{AIProvider::ollama});
        QVERIFY(listingEnded());

        QCOMPARE(listed(AIProvider::ollama).size(), tags.size());
        // An empty column stands for "none", which the two properties express differently: the
        // toast is an empty optional, the connection error a QVariant holding nullptr.
        QCOMPARE(model().toastText(), toast.isEmpty() ? std::nullopt : std::optional(toast));
        QCOMPARE(model().connectionError(), connectionError.isEmpty() ? QVariant::fromValue(nullptr) : QVariant(connectionError));
        // The same result is exposed a second time as a variant map keyed by the provider's string
        // id; both forms must agree on the number of models.
        QCOMPARE(model().discoveredLocalModels().value("ollama").toList().size(), tags.size());
    }

    void aRuntimeThatIsDownEmptiesTheList()
    {
        LoopbackServer runtime(ollama({{"llama3.2", ""}}));
        start(runtime.baseAddress(), true);
        model().startModelDiscovery(AppModel::Provider::Ollama, runtime.baseAddress(), QString());
        QVERIFY(listingEnded());
        QCOMPARE(listed(AIProvider::ollama).size(), 1);
        // Replaces the toast of the successful listing with a known text, so the last check can
        // tell that a failed listing neither shows a toast nor clears the one on screen.
        model().showToast(QStringLiteral("before"));

        runtime.close();
        model().startModelDiscovery(AppModel::Provider::Ollama, runtime.baseAddress(), QString());
        QVERIFY(listingEnded());
        // The entry stays in the map with an empty list: the one model found before is dropped,
        // yet the provider still counts as listed.
        QVERIFY(model().providerArea().discoveredLocalModelMap().contains(AIProvider::ollama));
        QVERIFY(listed(AIProvider::ollama).isEmpty());
        QCOMPARE(model().connectionError().toString(), LocalModelError::unreachable(AIProvider::ollama).message());
        QCOMPARE(model().toastText(), QStringLiteral("before"));
    }

    void anAddressOffTheLoopbackIsRefused()
    {
        start(QStringLiteral("http://127.0.0.1:11434"), true);
        // The configured endpoint is on the loopback, so it is the address handed to the call that
        // gets judged. The expected error is invalidEndpoint, not the unreachable one a failed
        // connection would give.
        model().startModelDiscovery(AppModel::Provider::Ollama, QStringLiteral("http://10.0.0.8:11434"), QString());
        QVERIFY(listingEnded());
        QCOMPARE(model().connectionError().toString(),
                 LocalModelError(LocalModelError::Kind::invalidEndpoint).message());
        QVERIFY(listed(AIProvider::ollama).isEmpty());
    }

    void theTokenOrTheSavedOne_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("saved");
        QTest::addColumn<QByteArray>("sent"); // empty: no Authorization header
        // A typed token wins over the saved one and is trimmed first: "  typed-token " goes out as
        // "Bearer typed-token". Three spaces trim to nothing and so fall back to the saved token,
        // just as an empty field does.
        QTest::newRow("typed token") << "  typed-token " << "saved-token" << QByteArray("Bearer typed-token");
        QTest::newRow("empty: the saved one") << "" << "saved-token" << QByteArray("Bearer saved-token");
        QTest::newRow("only spaces: the saved one") << "   " << "saved-token" << QByteArray("Bearer saved-token");
        QTest::newRow("none at all") << "" << "" << QByteArray();
    }

    void theTokenOrTheSavedOne()
    {
        QFETCH(QString, typed);
        QFETCH(QString, saved);
        QFETCH(QByteArray, sent);
        LoopbackServer runtime(ollama({{"llama3.2", ""}}));
        start(runtime.baseAddress(), true);
        // Saved after the coordinator has started, so the header can only carry it if the keyring
        // is read for the listing and not once at startup.
        if (!saved.isEmpty())
            KeychainStore::saveCredential(saved, AIProvider::ollama);
        model().startModelDiscovery(AppModel::Provider::Ollama, runtime.baseAddress(), typed);
        QVERIFY(listingEnded());
        // One listing makes exactly one request, so the header checked next belongs to the only
        // request there is.
        QCOMPARE(runtime.requestCount(), 1);
        QCOMPARE(runtime.requests().constFirst().header("Authorization"),
                 sent.isEmpty() ? std::nullopt : std::optional<QByteArray>(sent));
    }

    void aListingUpdatesTheConfiguredModelsRemoteFlag_data()
    {
        QTest::addColumn<QString>("configured");
        QTest::addColumn<QVariant>("flag");
        // The flag follows the configured model's own tag: llama3.2 has a remote host, so true is
        // stored. mistral is not among the tags, so nothing is written and the key stays absent,
        // which is not the same as false.
        QTest::newRow("configured model served remotely") << "llama3.2" << QVariant(true);
        QTest::newRow("configured model not listed") << "mistral" << QVariant();
    }

    void aListingUpdatesTheConfiguredModelsRemoteFlag()
    {
        QFETCH(QString, configured);
        QFETCH(QVariant, flag);
        m_ports->settings->setValue(QStringLiteral("orvu.ollama.model"), configured);
        LoopbackServer runtime(ollama({{"llama3.2", "https://gpu.example"}, {"qwen3", ""}}));
        start(runtime.baseAddress(), true);
        model().startModelDiscovery(AppModel::Provider::Ollama, runtime.baseAddress(), QString());
        QVERIFY(listingEnded());
        QCOMPARE(stored(QStringLiteral("orvu.ollama.modelIsRemote")), flag);
    }

    void cloudProvidersAreNotListed()
    {
        start(QStringLiteral("http://127.0.0.1:11434"), false);
        model().startModelDiscovery(AppModel::Provider::OpenAI, QStringLiteral("http://127.0.0.1:1"), QString());
        // Lets queued work run before counting; a listing that was merely delayed would otherwise
        // go unnoticed.
        settle();
        QCOMPARE(providers().modelListings.count(), 0);
        QVERIFY(model().providerArea().discoveringLocalProviderSet().isEmpty());
    }

    void aNewerListingSupersedesTheOlder()
    {
        start(QStringLiteral("http://127.0.0.1:11434"), false);
        model().startModelDiscovery(AppModel::Provider::Ollama, QStringLiteral("http://127.0.0.1:11434"), QString());
        // The same provider and address again still begins a second listing, recorded at index 1,
        // and does not join the first.
        model().startModelDiscovery(AppModel::Provider::Ollama, QStringLiteral("http://127.0.0.1:11434"), QString());
        // The older listing answers while the newer is still open. Its result must be dropped
        // without ending the listing state, which now belongs to the newer one.
        providers().modelListings.at(0).resolve({LocalModelOption{QStringLiteral("old"), false}});
        settle();
        QVERIFY(!model().providerArea().discoveredLocalModelMap().contains(AIProvider::ollama));
        QCOMPARE(model().providerArea().discoveringLocalProviderSet(), QSet<AIProvider>{AIProvider::ollama});
        QVERIFY(!model().toastText());

        providers().modelListings.at(1).resolve({LocalModelOption{QStringLiteral("new"), false}});
        settle();
        const QList<LocalModelOption> expected{LocalModelOption{QStringLiteral("new"), false}};
        QCOMPARE(listed(AIProvider::ollama), expected);
        QVERIFY(model().providerArea().discoveringLocalProviderSet().isEmpty());
    }

    // A chooser that leaves cancels only the listing it started: once another listing replaced
    // it, its attempt id no longer names anything.
    void cancellingAnAttemptStopsOnlyThatListing()
    {
        start(QStringLiteral("http://127.0.0.1:11434"), false);
        const QString first = model().startModelDiscovery(AppModel::Provider::Ollama,
                                                          QStringLiteral("http://127.0.0.1:11434"), QString());
        QVERIFY(!first.isEmpty());
        const QString second = model().startModelDiscovery(AppModel::Provider::Ollama,
                                                           QStringLiteral("http://127.0.0.1:11434"), QString());
        QVERIFY(!second.isEmpty() && second != first);

        // The first id went stale when the second listing began, so this call must leave the
        // running listing both marked and uncancelled.
        model().cancelLocalModelDiscovery(first);
        QCOMPARE(model().providerArea().discoveringLocalProviderSet(), QSet<AIProvider>{AIProvider::ollama});
        QVERIFY(!providers().modelListings.at(1).wasCancelled());

        model().cancelLocalModelDiscovery(second);
        QVERIFY(model().providerArea().discoveringLocalProviderSet().isEmpty());
        QVERIFY(providers().modelListings.at(1).wasCancelled());
        // An answer can still arrive after a cancel. It must not fill the list or show a toast.
        providers().modelListings.at(1).resolve({LocalModelOption{QStringLiteral("late"), false}});
        settle();
        QVERIFY(!model().providerArea().discoveredLocalModelMap().contains(AIProvider::ollama));
        QVERIFY(!model().toastText());

        // A cloud provider starts no listing, so there is no attempt to name and the returned id
        // is empty.
        QCOMPARE(model().startModelDiscovery(AppModel::Provider::OpenAI, QStringLiteral("http://127.0.0.1:1"),
                                             QString()),
                 QString());
    }

    // --- starting a model ------------------------------------------------------------------------

    void startingAModel_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<bool>("remote");
        QTest::newRow("a model listed as remote") << "llama3.2" << true;
        QTest::newRow("a model listed as local") << "qwen3" << false;
        // The remote flag stored at the start comes from the last listing. phi4 is missing from
        // it, so it is stored as not remote although the runtime can start it.
        QTest::newRow("a model served but not listed") << "phi4" << false;
    }

    void startingAModel()
    {
        QFETCH(QString, chosen);
        QFETCH(bool, remote);
        LoopbackServer runtime(ollama({{"llama3.2", "https://gpu.example"}, {"qwen3", ""}, {"phi4", ""}}));
        start(runtime.baseAddress(), true);
        // The listing the chooser shows, without phi4.
        LoopbackServer listing(ollama({{"llama3.2", "https://gpu.example"}, {"qwen3", ""}}));
        // The listing comes from a second server while the configured endpoint stays on the first.
        // The start must go to the configured one, and the last check shows that listing elsewhere
        // did not change it.
        model().startModelDiscovery(AppModel::Provider::Ollama, listing.baseAddress(), QString());
        QVERIFY(listingEnded());

        // A view's bindings on the provider's row (AppModel.providers) follow the start.
        QQmlEngine engine;
        // Set before the component is created, because the Instantiator looks up "providers" by
        // name in the root context.
        engine.rootContext()->setContextProperty(QStringLiteral("providers"), model().providers());
        QQmlComponent component(&engine);
        // The required properties are filled from the model's roles of the same names. "shown"
        // joins name and flag, so its text, such as "llama3.2 (remote)", is right only if both
        // changes reached the view.
        component.setData(R"qml(
import QtQml
import QtQml.Models
Instantiator {
    model: providers
    delegate: QtObject {
        required property string id
        required property string modelName
        required property bool isRemoteLocalModel
        required property bool isConnected
        required property bool isConnecting
        readonly property string shown: modelName + (isRemoteLocalModel ? " (remote)" : "")
    }
})qml",
                          QUrl());
        std::unique_ptr<QObject> rows(component.create());
        QVERIFY2(rows, qPrintable(component.errorString()));
        QObject *ollamaRow = nullptr;
        // The Instantiator owns the row objects and the pointer is only borrowed. It is used again
        // after the start, so the provider model must update its row in place: a reset would
        // destroy and recreate the objects.
        QMetaObject::invokeMethod(rows.get(), "objectAt", Q_RETURN_ARG(QObject *, ollamaRow),
                                  Q_ARG(int, model().providers()->rowOf(AIProvider::ollama)));
        QVERIFY(ollamaRow);
        QCOMPARE(ollamaRow->property("id").toString(), QStringLiteral("ollama"));
        QVERIFY(!ollamaRow->property("isConnected").toBool());

        model().chooseLocalModel(chosen, AppModel::Provider::Ollama);
        // The connecting state is set within the call itself, and the row already shows it before
        // any answer could be processed.
        QCOMPARE(model().providerArea().isConnectingProvider(), AIProvider::ollama);
        QVERIFY(ollamaRow->property("isConnecting").toBool());
        QVERIFY(startEnded());
        QCOMPARE(ollamaRow->property("shown").toString(), chosen + (remote ? QStringLiteral(" (remote)") : QString()));
        QVERIFY(ollamaRow->property("isConnected").toBool());
        QVERIFY(!ollamaRow->property("isConnecting").toBool());

        // The last request the runtime received is the start, and it must name the chosen model.
        QCOMPARE(runtime.requests().constLast().json().value("model").toString(), chosen);
        QCOMPARE(stored(QStringLiteral("orvu.ollama.model")).toString(), chosen);
        QCOMPARE(stored(QStringLiteral("orvu.ollama.modelIsRemote")), QVariant(remote));
        QCOMPARE(stored(QStringLiteral("orvu.ollama.connectionVerified")), QVariant(true));
        QVERIFY(model().providerArea().connectedProviderSet().contains(AIProvider::ollama));
        QCOMPARE(model().chatArea().selectedProvider(), AIProvider::ollama);
        QCOMPARE(model().toastText(), "Ollama switched to " + chosen + ".");
        // A model start writes no endpoint.
        QCOMPARE(stored(QStringLiteral("orvu.ollama.endpoint")).toString(), runtime.baseAddress());
    }

    void aModelThatCannotStart_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<bool>("runtimeUp");
        // A name of only spaces is treated as a failed start, with a toast and the connection
        // dropped, whereas an entirely empty name does nothing at all, as choicesThatDoNothing()
        // checks.
        QTest::newRow("only spaces") << "   " << true;
        QTest::newRow("not served") << "mistral" << true;
        QTest::newRow("runtime down") << "llama3.2" << false;
    }

    void aModelThatCannotStart()
    {
        QFETCH(QString, chosen);
        QFETCH(bool, runtimeUp);
        LoopbackServer runtime(ollama({{"llama3.2", ""}}));
        // A verified connection and a model are stored first so that the provider starts out
        // connected; only then does its loss after the failed start prove anything.
        m_ports->settings->setValue(QStringLiteral("orvu.ollama.connectionVerified"), true);
        m_ports->settings->setValue(QStringLiteral("orvu.ollama.model"), QStringLiteral("llama3.2"));
        start(runtime.baseAddress(), true);
        QVERIFY(model().providerArea().connectedProviderSet().contains(AIProvider::ollama));
        // Closed only after the coordinator is up and shown as connected, so it is the start of
        // the model that meets the dead runtime.
        if (!runtimeUp)
            runtime.close();

        model().chooseLocalModel(chosen, AppModel::Provider::Ollama);
        QVERIFY(startEnded());

        QCOMPARE(model().toastText(), QStringLiteral("The selected model could not be started."));
        QVERIFY(!model().connectionError().toString().isEmpty());
        QVERIFY(!model().providerArea().connectedProviderSet().contains(AIProvider::ollama));
        QCOMPARE(stored(QStringLiteral("orvu.ollama.connectionVerified")), QVariant(false));
        // A failed start withdraws the verified mark but keeps the model name: after trying
        // mistral, llama3.2 is still the configured one.
        QCOMPARE(stored(QStringLiteral("orvu.ollama.model")).toString(), QStringLiteral("llama3.2"));
    }

    void choicesThatDoNothing_data()
    {
        QTest::addColumn<AppModel::Provider>("provider");
        QTest::addColumn<QString>("name");
        QTest::newRow("a cloud provider") << AppModel::Provider::Claude << "claude-sonnet-5";
        QTest::newRow("an empty name") << AppModel::Provider::LMStudio << "";
    }

    void choicesThatDoNothing()
    {
        QFETCH(AppModel::Provider, provider);
        QFETCH(QString, name);
        start(QStringLiteral("http://127.0.0.1:11434"), false);
        // Fixes the state of the connection error before the choice, so the comparison at the end
        // shows that the choice left it alone. The zero count of connection tests covers this call
        // as well: the short key must not lead to one.
        model().connectProvider(AppModel::Provider::Gemini, QStringLiteral("short"));
        const QVariant error = model().connectionError();
        model().chooseLocalModel(name, provider);
        settle();
        QCOMPARE(providers().connectionTests.count(), 0);
        QVERIFY(!model().providerArea().isConnectingProvider());
        QCOMPARE(model().connectionError(), error);
    }

    void aNewerStartOrTestSupersedes_data()
    {
        QTest::addColumn<QString>("first");  // "model" or "test"
        QTest::addColumn<QString>("second"); // "model" or "test"
        QTest::newRow("model B while model A starts") << "model" << "model";
        QTest::newRow("a model while a test runs") << "test" << "model";
        QTest::newRow("a test while a model starts") << "model" << "test";
    }

    // A model start and a connection test of one runtime share one slot: the later one cancels
    // the earlier, whose late pass then stores and shows nothing.
    void aNewerStartOrTestSupersedes()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        start(QStringLiteral("http://127.0.0.1:11434"), false);
        // Both kinds end up as entries in connectionTests, in the order they were begun, so index
        // 0 is the first attempt and index 1 the second whichever kinds are paired.
        const auto begin = [this](const QString &kind, const QString &name) {
            if (kind == "model")
                model().chooseLocalModel(name, AppModel::Provider::Ollama);
            else
                model().connectProvider(AppModel::Provider::Ollama, QString(), QStringLiteral("http://127.0.0.1:11434"),
                                        name);
        };
        begin(first, QStringLiteral("model-a"));
        // Lets the first attempt reach the fake before the second begins; without it there might
        // be no entry at index 0 to be cancelled.
        settle();
        begin(second, QStringLiteral("model-b"));
        settle();
        QVERIFY(providers().connectionTests.at(0).wasCancelled());
        QVERIFY(!model().toastText());
        QVERIFY(!stored(QStringLiteral("orvu.ollama.model")).isValid());
        // Cancelling the first must not clear the connecting state, which by now belongs to the
        // second attempt.
        QCOMPARE(model().providerArea().isConnectingProvider(), AIProvider::ollama);

        // Only the second attempt is answered, with success, so model-b is the only name that may
        // reach the settings.
        providers().connectionTests.at(1).resolve(Done{});
        settle();
        QCOMPARE(stored(QStringLiteral("orvu.ollama.model")).toString(), QStringLiteral("model-b"));
        QVERIFY(model().providerArea().connectedProviderSet().contains(AIProvider::ollama));
        QVERIFY(!model().providerArea().isConnectingProvider());
    }
};

// Supplies the application object whose event loop the waits and the loopback traffic need.
QTEST_MAIN(TestLocalModels)
#include "tst_localmodels.moc"
