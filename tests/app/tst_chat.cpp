// The coach chat: sending, answers and failures, cancel and clear, the context a question
// carries and the label that announces it. Providers answer through gates; credentials and
// connection flags live in the test session's keyring and a real settings file.

#include "CoordinatorTest.h"
#include "Records.h"

#include "ai/LocalModelService.h"
#include "ai/ProviderAPIError.h"
#include "app/ChatArea.h"
#include "app/PresentationArea.h"
#include "app/ProviderArea.h"
#include "vault/KeychainBackend.h"
#include "vault/SecureStoreError.h"
#include "model/RawEnum.h"

#include <QTest>

using namespace orvu;
using namespace orvu::app;
using namespace orvu::test;
using Access = AppModelTestAccess;

// QTest::addColumn<AIProvider>() and QFETCH pass the value through Qt's meta-type system, so the
// enum is registered here. The macro specialises a Qt template, so it has to stand outside any
// other namespace and needs the fully qualified name.
Q_DECLARE_METATYPE(orvu::AIProvider)

namespace {

// Nine o'clock UTC on the given day of March 2026. The number must lie between 1 and 31, or QDate
// is invalid. A higher number means a newer analysis, and the history tests rely on that order.
QDateTime day(int d)
{
    return QDateTime(QDate(2026, 3, d), QTime(9, 0), Qt::UTC);
}

// A report whose `provider` analysis was made on `generated` and, when `reviewed`, verified.
HealthReport reportBy(const QString &fileName, AIProvider provider, const QDateTime &generated, bool reviewed = true)
{
    HealthReport result = report(fileName);
    // The day is worked into the measured value, so analyses made on different days differ in
    // content as well as in date: day(9) gives "5.9" and day(30) gives "5.30".
    MedicalAnalysis made = analysis(QStringLiteral("5.%1").arg(generated.date().day()));
    made.generatedAt = generated;
    // The " test" suffix ends up in the summary footer, "Generated with Claude test / test-model",
    // by which contextAndLabel() tells whose analysis was sent. The parameter does not hide the
    // namespace of the same name, because lookup before :: skips variables.
    made.provider = provider::displayName(provider) + QStringLiteral(" test");
    result.setAnalysis(made, provider);
    result.status = ReportStatus::analyzed;
    // Without review the report still holds its analysis and still counts as analyzed; only the
    // entry in verifiedProviders is absent. The context tests need exactly this difference to show
    // that an unreviewed analysis is left out.
    if (reviewed)
        result.verifiedProviders.insert(provider);
    return result;
}

OrvuState libraryOf(QList<HealthReport> reports)
{
    OrvuState state;
    state.profileName = QStringLiteral("Ada");
    state.reports = std::move(reports);
    return state;
}

// Reduces a conversation to its texts in order, so a whole exchange compares against one list.
// Role, provider and time are dropped; tests that care about them look at the messages themselves.
QStringList texts(const QList<ChatMessage> &messages)
{
    QStringList result;
    for (const ChatMessage &message : messages)
        result.append(message.text);
    return result;
}

} // namespace

// Most tests follow one path: start() builds a model, sendChat() opens a gate in
// providers().answers, the test resolves or fails that gate, and settle() lets the model take up
// the result before it is checked. Because a gate stays open until then, the state while sending
// can be examined too. QObject must remain the first base class, as moc requires.
class TestChat : public QObject, CoordinatorTest
{
    Q_OBJECT

    FakeProviders &providers() { return *m_ports->providers; }

    // A coordinator whose `connected` providers passed their connection test: the flag is
    // stored, and a cloud provider has its key in the keyring.
    void start(const QList<AIProvider> &connected, AIProvider chatProvider, const OrvuState &library = {})
    {
        // A model left from before is destroyed ahead of openPorts(), so it does not outlive the
        // ports it was working with. cleanup() keeps the same order.
        m_model.reset();
        QVERIFY(openPorts());
        // Flags and keys have to be stored before startModel(), because the connected set is
        // checked right after it. For OpenAI this writes "orvu.openai.connectionVerified" and the
        // key "key-openai", which providerRefusal() looks for by name.
        for (AIProvider provider : connected) {
            m_ports->settings->setValue(QStringLiteral("orvu.") + rawValue(provider)
                                            + QStringLiteral(".connectionVerified"),
                                        true);
            // A local runtime counts as connected by its flag alone; its token is optional, as
            // localRuntimeIsAskedWithItsTokenOrWithout() shows.
            if (!provider::isLocal(provider))
                m_ports->keyring->saveCredential(QStringLiteral("key-") + rawValue(provider), provider);
        }
        startModel();
        // Checks the precondition that the tests build on. If a provider were not connected here,
        // a later refusal would look like a chat failure although the setup was the cause.
        for (AIProvider provider : connected)
            QVERIFY2(model().providerArea().connectedProviderSet().contains(provider), qPrintable(rawValue(provider)));
        Access::load(model(), library);
        model().setSelectedChatProvider(AppModel::toView(chatProvider));
    }

    // Sends `question` and answers it with `answer`.
    void exchange(const QString &question, const QString &answer)
    {
        // Counting first lets this run in the middle of a conversation. The rise by exactly one
        // shows that the question reached a provider, and so that last() is the gate of this
        // question and not one left from an earlier request.
        const qsizetype asked = providers().answers.count();
        model().sendChat(question);
        QCOMPARE(providers().answers.count(), asked + 1);
        providers().answers.last().resolve(answer);
        settle();
        QVERIFY(!model().isSendingChat());
    }

private Q_SLOTS:
    // QTest runs this after every test function and every data row, also after a failed one. The
    // model goes first, while its ports still exist. The keys are then deleted for all providers,
    // connected or not, so that none is found by the next test; m_ports can be null if the ports
    // never opened.
    void cleanup()
    {
        m_model.reset();
        if (m_ports) {
            for (AIProvider provider : allCases<AIProvider>())
                m_ports->keyring->deleteCredential(provider);
        }
        closePorts();
    }

    // --- sending ---------------------------------------------------------------------------------

    void blankQuestionDoesNothing_data()
    {
        QTest::addColumn<QString>("question");
        QTest::newRow("empty") << QString();
        QTest::newRow("spaces and line breaks") << QStringLiteral("  \n\t \r\n ");
    }

    void blankQuestionDoesNothing()
    {
        QFETCH(QString, question);
        // The selected provider is connected, so the blank text is the only possible reason for
        // the refusal. It is refused silently: no toast, no message and no request.
        start({AIProvider::ollama}, AIProvider::ollama);
        model().sendChat(question);
        settle();
        QVERIFY(model().chatArea().messages().isEmpty());
        QCOMPARE(model().toastText(), std::nullopt);
        QCOMPARE(providers().answers.count(), 0);
        QVERIFY(!model().isSendingChat());
    }

    void questionToAProviderNotConnectedAsksForItsConnection()
    {
        // Ollama is connected but Gemini is selected, so a connection to some other provider does
        // not help. The question is not added to the conversation either, which sets this refusal
        // apart from a failure after sending, where the question stays.
        start({AIProvider::ollama}, AIProvider::gemini);
        model().sendChat(QStringLiteral("What is HbA1c?"));
        settle();
        QCOMPARE(model().toastText(), QStringLiteral("Connect Gemini before asking."));
        QVERIFY(model().chatArea().messages().isEmpty());
        QCOMPARE(providers().answers.count(), 0);
        QVERIFY(!model().isSendingChat());
    }

    void answerIsAppendedUnderTheAskedProvider()
    {
        start({AIProvider::ollama}, AIProvider::ollama);
        model().sendChat(QStringLiteral("  What does LDL mean?\n"));
        // These checks come before settle() on purpose: the sending flag, the user's message and
        // the call to the provider must all be in place when sendChat() returns. Both the
        // conversation and the provider get the trimmed question.
        QVERIFY(model().isSendingChat());
        QVERIFY(model().chatError().isNull());
        QCOMPARE(texts(model().chatArea().messages()), QStringList{QStringLiteral("What does LDL mean?")});
        QCOMPARE(providers().chatQuestions, QStringList{QStringLiteral("What does LDL mean?")});

        providers().answers.last().resolve(QStringLiteral("\n  LDL is a cholesterol carrier.  \n"));
        settle();
        const QList<ChatMessage> messages = model().chatArea().messages();
        QCOMPARE(messages.size(), 2);
        QCOMPARE(messages.at(0).role, ChatRole::user);
        QCOMPARE(messages.at(1).role, ChatRole::assistant);
        QCOMPARE(messages.at(1).provider, AIProvider::ollama);
        QCOMPARE(messages.at(1).text, QStringLiteral("LDL is a cholesterol carrier."));
        // The test clock moves only when a test advances it, so the time of the answer can be
        // compared exactly with the present time.
        QCOMPARE(messages.at(1).createdAt, m_ports->clock->now());
        QVERIFY(messages.at(0).id != messages.at(1).id);
        QVERIFY(!model().isSendingChat());
        QCOMPARE(model().toastText(), std::nullopt);
    }

    void longQuestionAndAnswerAreCut()
    {
        start({AIProvider::ollama}, AIProvider::ollama);
        const QString question = QStringLiteral("q").repeated(9000);
        // The leading space shows that trimming comes before cutting. Cutting first would keep the
        // space and 7999 letters, and trimming would then leave 7999 characters in place of the
        // expected 8000.
        model().sendChat(QStringLiteral(" ") + question);
        QCOMPARE(model().chatArea().messages().constLast().text, question.left(8000));
        // The client gets the whole trimmed question and cuts what it sends itself.
        QCOMPARE(providers().chatQuestions.constLast(), question);

        // The answer has 50000 characters after trimming and is cut to its first 40000, so the
        // closing "b" disappears. Were the two line breaks counted before trimming, only 39998
        // letters would remain.
        const QString answer = QStringLiteral("a").repeated(49999) + QStringLiteral("b");
        providers().answers.last().resolve(QStringLiteral("\n\n") + answer);
        settle();
        QCOMPARE(model().chatArea().messages().constLast().text, answer.left(40000));
    }

    // The second question is dropped, not queued, and leaves no toast. The first must be untouched
    // by it: still running, its gate not cancelled, and alone in the conversation.
    void questionWhileSendingIsDropped()
    {
        start({AIProvider::ollama}, AIProvider::ollama);
        model().sendChat(QStringLiteral("first"));
        model().sendChat(QStringLiteral("second"));
        settle();
        QCOMPARE(texts(model().chatArea().messages()), QStringList{QStringLiteral("first")});
        QCOMPARE(providers().answers.count(), 1);
        QCOMPARE(model().toastText(), std::nullopt);
        QVERIFY(model().isSendingChat());
        QVERIFY(!providers().answers.last().wasCancelled());
    }

    void localRuntimeIsAskedWithItsTokenOrWithout_data()
    {
        QTest::addColumn<QString>("token");
        QTest::newRow("no token stored") << QString();
        QTest::newRow("bearer token stored") << QStringLiteral("local-token");
    }

    void localRuntimeIsAskedWithItsTokenOrWithout()
    {
        QFETCH(QString, token);
        start({AIProvider::lmStudio}, AIProvider::lmStudio);
        // The token is stored only after start(), so the model cannot have picked it up while
        // starting and must look it up for the question. With no token stored, the provider is
        // asked with an empty key and the exchange still succeeds.
        if (!token.isEmpty())
            m_ports->keyring->saveCredential(token, AIProvider::lmStudio);
        exchange(QStringLiteral("hello"), QStringLiteral("hi"));
        QCOMPARE(providers().keys.constLast(), token);
        QCOMPARE(model().chatArea().messages().size(), 2);
    }

    // --- failures --------------------------------------------------------------------------------

    void emptyAnswerIsAFailureThatKeepsTheProvider_data()
    {
        QTest::addColumn<AIProvider>("provider");
        QTest::addColumn<QString>("description");
        QTest::newRow("cloud") << AIProvider::claude << QStringLiteral("Claude returned an unreadable response.");
        QTest::newRow("local") << AIProvider::llamaCpp << QStringLiteral("The local model returned an unreadable response.");
    }

    // An answer of white space alone is empty once trimmed and counts as a failure, so no blank
    // assistant message appears. The error holds the description alone, while the toast puts the
    // provider's name and "could not answer." before it. Such an answer says nothing about the
    // connection, which therefore stays without an issue.
    void emptyAnswerIsAFailureThatKeepsTheProvider()
    {
        QFETCH(AIProvider, provider);
        QFETCH(QString, description);
        start({provider}, provider);
        model().sendChat(QStringLiteral("Explain my ferritin"));
        providers().answers.last().resolve(QStringLiteral(" \n\t\n "));
        settle();
        QCOMPARE(texts(model().chatArea().messages()), QStringList{QStringLiteral("Explain my ferritin")});
        QCOMPARE(model().chatError(), QVariant(description));
        QCOMPARE(model().toastText(), provider::displayName(provider) + QStringLiteral(" could not answer. ") + description);
        QVERIFY(model().providerArea().connectedProviderSet().contains(provider));
        QCOMPARE(model().providerArea().connectionIssue(), std::nullopt);
        QVERIFY(!model().isSendingChat());
    }

    // Of these statuses only 429 leaves the provider connected, since a rate limit passes by
    // itself. The other rows, 503 among them, take it out of the connected set.
    void providerRefusal_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("staysConnected");
        QTest::newRow("rate limit keeps the provider") << 429 << QStringLiteral("Temporary rate limit") << true;
        QTest::newRow("rejected key disconnects") << 401 << QStringLiteral("Key not accepted") << false;
        QTest::newRow("billing disconnects") << 402 << QStringLiteral("API billing is not active") << false;
        QTest::newRow("outage disconnects") << 503 << QStringLiteral("Provider temporarily unavailable") << false;
    }

    void providerRefusal()
    {
        QFETCH(int, status);
        QFETCH(QString, title);
        QFETCH(bool, staysConnected);
        // Ollama is connected as well, to show that a refusal by OpenAI disconnects OpenAI alone.
        start({AIProvider::openAI, AIProvider::ollama}, AIProvider::openAI);
        model().sendChat(QStringLiteral("Is my TSH fine?"));
        QCOMPARE(providers().keys.constLast(), QStringLiteral("key-openai"));
        // The error is decoded from a status and a JSON body as a provider would send them. The
        // message in the body must come back at the end of the chat error, behind a blank line and
        // "Provider detail: ". The toast shows only the title, without the "could not answer."
        // wording that other failures get.
        const ProviderAPIError refusal = ProviderAPIError::decode(
            AIProvider::openAI, status, R"({"error":{"message":"Refused by the stand-in."}})", {});
        providers().answers.last().fail(refusal);
        settle();

        QCOMPARE(model().toastText(), title);
        const QString detail = model().chatError().toString();
        QVERIFY2(detail.endsWith(QStringLiteral("\n\nProvider detail: Refused by the stand-in.")), qPrintable(detail));
        QCOMPARE(model().providerArea().connectionIssue(), refusal);
        QCOMPARE(model().providerArea().connectedProviderSet().contains(AIProvider::openAI), staysConnected);
        QVERIFY(model().providerArea().connectedProviderSet().contains(AIProvider::ollama));
        // The stored flag has to follow the connected set, because the next start reads it. After
        // a disconnect it is still present and holds false; a removed flag would fail the check on
        // the optional.
        const std::optional<QVariant> flag = m_ports->settings->value(QStringLiteral("orvu.openai.connectionVerified"));
        QVERIFY(flag);
        QCOMPARE(flag->toBool(), staysConnected);
        QCOMPARE(texts(model().chatArea().messages()), QStringList{QStringLiteral("Is my TSH fine?")});
        QVERIFY(!model().isSendingChat());
    }

    void cloudProviderWithoutItsKeyFailsBeforeAsking_data()
    {
        QTest::addColumn<AIProvider>("provider");
        QTest::addColumn<QString>("description");
        QTest::newRow("OpenAI") << AIProvider::openAI
                                << QStringLiteral("The OpenAI connection was not accepted. Check or replace the project key.");
        QTest::newRow("Claude") << AIProvider::claude
                                << QStringLiteral("The Claude connection was not accepted. Check or replace the Anthropic API key.");
        QTest::newRow("Gemini") << AIProvider::gemini << QStringLiteral("Gemini could not accept this request.");
    }

    // The missing key is noticed before any request, so no gate opens. Unlike a key the provider
    // rejects with 401, it leaves the provider in the connected set. The question was already
    // taken and stays as the only message.
    void cloudProviderWithoutItsKeyFailsBeforeAsking()
    {
        QFETCH(AIProvider, provider);
        QFETCH(QString, description);
        start({provider}, provider);
        // The key went away outside the application after the probe saw it.
        m_ports->keyring->deleteCredential(provider);
        model().sendChat(QStringLiteral("What is a lipid panel?"));
        settle();
        QCOMPARE(providers().answers.count(), 0);
        QCOMPARE(model().chatError(), QVariant(description));
        QCOMPARE(model().toastText(), provider::displayName(provider) + QStringLiteral(" could not answer. ") + description);
        QVERIFY(model().providerArea().connectedProviderSet().contains(provider));
        QCOMPARE(model().chatArea().messages().size(), 1);
        QVERIFY(!model().isSendingChat());
    }

    void transportFailureIsReportedAndKeepsTheProvider()
    {
        start({AIProvider::ollama}, AIProvider::ollama);
        model().sendChat(QStringLiteral("hello"));
        providers().answers.last().fail(LocalModelError::unreachable(AIProvider::ollama));
        settle();
        const QString description = LocalModelError::unreachable(AIProvider::ollama).message();
        // The expected text comes from the same factory as the error itself, so comparing the two
        // alone would also pass for an empty or unrelated message. The literal beginning pins down
        // what the user reads.
        QVERIFY(description.startsWith(QStringLiteral("Could not reach Ollama")));
        QCOMPARE(model().chatError(), QVariant(description));
        QCOMPARE(model().toastText(), QStringLiteral("Ollama could not answer. ") + description);
        QVERIFY(model().providerArea().connectedProviderSet().contains(AIProvider::ollama));
    }

    void keyringFailureIsReportedAndKeepsTheProvider()
    {
        start({AIProvider::gemini}, AIProvider::gemini);
        // A read that fails is not the same as a key that is absent: here the user sees the
        // keyring's own message, not the provider's wording for a rejected key. The switch is
        // turned off again before the first check, because a failing check leaves the function at
        // once and would skip the reset.
        m_ports->keyring->setCredentialReadFails(true);
        model().sendChat(QStringLiteral("hello"));
        settle();
        m_ports->keyring->setCredentialReadFails(false);
        QCOMPARE(providers().answers.count(), 0);
        const QString description = SecureStoreError::keychain(keychainstatus::interactionNotAllowed).message();
        QVERIFY(!description.isEmpty());
        QCOMPARE(model().chatError(), QVariant(description));
        QCOMPARE(model().toastText(), QStringLiteral("Gemini could not answer. ") + description);
        QVERIFY(model().providerArea().connectedProviderSet().contains(AIProvider::gemini));
        QVERIFY(!model().isSendingChat());
    }

    // --- cancel, clear, lock ----------------------------------------------------------------------

    void cancelDropsTheLateAnswer()
    {
        start({AIProvider::ollama}, AIProvider::ollama);
        model().sendChat(QStringLiteral("slow question"));
        // This lets the gate deliver a result even though it was cancelled, like a client whose
        // answer was already on its way. The model must therefore drop the answer itself. Sending
        // ends with cancelChat(), not with the arrival of the late result, and the question
        // remains in the conversation.
        providers().answers.last().ignoreCancellation();
        model().cancelChat();
        QVERIFY(!model().isSendingChat());
        QCOMPARE(model().toastText(), QStringLiteral("Chat request canceled."));
        QVERIFY(providers().answers.last().wasCancelled());

        providers().answers.last().resolve(QStringLiteral("late answer"));
        settle();
        QCOMPARE(texts(model().chatArea().messages()), QStringList{QStringLiteral("slow question")});
        QVERIFY(model().chatError().isNull());
        QCOMPARE(model().toastText(), QStringLiteral("Chat request canceled."));
    }

    void cancelWithNothingRunningStillSaysSo()
    {
        start({AIProvider::ollama}, AIProvider::ollama);
        model().cancelChat();
        QCOMPARE(model().toastText(), QStringLiteral("Chat request canceled."));
        QVERIFY(!model().isSendingChat());
    }

    // The counterpart for an error: a failure arriving after the cancel must neither set the chat
    // error nor replace the cancel toast with "could not answer."
    void cancelledRequestsLateFailureIsSilent()
    {
        start({AIProvider::ollama}, AIProvider::ollama);
        model().sendChat(QStringLiteral("slow question"));
        providers().answers.last().ignoreCancellation();
        model().cancelChat();
        providers().answers.last().fail(LocalModelError::unreachable(AIProvider::ollama));
        settle();
        QVERIFY(model().chatError().isNull());
        QCOMPARE(model().toastText(), QStringLiteral("Chat request canceled."));
    }

    void clearEmptiesAndFreesTheNextQuestion()
    {
        start({AIProvider::ollama}, AIProvider::ollama);
        exchange(QStringLiteral("one"), QStringLiteral("answer one"));
        model().sendChat(QStringLiteral("two"));
        providers().answers.last().ignoreCancellation();
        model().clearChat();
        QVERIFY(model().chatArea().messages().isEmpty());
        QVERIFY(!model().isSendingChat());
        QCOMPARE(model().toastText(), std::nullopt);

        // The next question goes out at once, with an empty history.
        model().sendChat(QStringLiteral("three"));
        QCOMPARE(providers().answers.count(), 3);
        QVERIFY(providers().chatHistories.constLast().isEmpty());
        // The gates are numbered in the order of the questions, so at(1) belongs to "two", which
        // was cleared away. Its late answer must not be added to the new conversation, nor may it
        // end the sending state of "three", which is still waiting at gate 2.
        providers().answers.at(1).resolve(QStringLiteral("late answer two"));
        settle();
        QCOMPARE(texts(model().chatArea().messages()), QStringList{QStringLiteral("three")});
        QVERIFY(model().isSendingChat());
        providers().answers.last().resolve(QStringLiteral("answer three"));
        settle();
        QCOMPARE(texts(model().chatArea().messages()),
                 (QStringList{QStringLiteral("three"), QStringLiteral("answer three")}));
    }

    void lockDropsTheAnswerEvenWhenTheClientIgnoresCancellation()
    {
        start({AIProvider::ollama}, AIProvider::ollama);
        model().sendChat(QStringLiteral("question before the lock"));
        providers().answers.last().ignoreCancellation();
        // What a lock and deleting all data do to running work.
        Access::cancelInFlightOperations(model());
        // Together with the cancellation above, this makes the result of the running request
        // stale. The gate ignores the cancellation and still delivers, yet neither an answer nor
        // an error may appear. The earlier question stays, since these two steps do not empty the
        // conversation.
        Access::bumpGeneration(model());
        QVERIFY(!model().isSendingChat());
        providers().answers.last().resolve(QStringLiteral("answer after the lock"));
        settle();
        QCOMPARE(texts(model().chatArea().messages()), QStringList{QStringLiteral("question before the lock")});
        QVERIFY(model().chatError().isNull());
        QVERIFY(!model().isSendingChat());
    }

    // The only report was reviewed for LM Studio. While Ollama is selected, the question goes out
    // without context; the label changes as soon as the selection does. The running request keeps
    // the provider it was sent to, so its answer is filed under Ollama although LM Studio is
    // selected when it arrives.
    void switchingProviderDuringARequest()
    {
        start({AIProvider::ollama, AIProvider::lmStudio}, AIProvider::ollama,
              libraryOf({reportBy(QStringLiteral("march.pdf"), AIProvider::lmStudio, day(3))}));
        model().setChatContextScope(AppModel::ChatScope::CurrentReport);
        QCOMPARE(model().chatContextLabel(), QStringLiteral("No reviewed Ollama result attached"));
        model().sendChat(QStringLiteral("asked of Ollama"));
        QCOMPARE(providers().chatContexts.constLast(), std::nullopt);
        model().setSelectedChatProvider(AppModel::Provider::LMStudio);
        QCOMPARE(model().chatContextLabel(), QStringLiteral("Reviewed LM Studio summary \u00B7 march"));

        providers().answers.last().resolve(QStringLiteral("Ollama's answer"));
        settle();
        QCOMPARE(model().chatArea().messages().constLast().provider, AIProvider::ollama);

        model().sendChat(QStringLiteral("asked of LM Studio"));
        QCOMPARE(providers().answers.last().call(), QStringLiteral("answer lm_studio"));
        QVERIFY(providers().chatContexts.constLast());
        QVERIFY(providers().chatContexts.constLast()->contains(QStringLiteral("Source: march.pdf")));
    }

    // Whether a question was taken is reported, so the views keep a draft that was not sent.
    void sendReportsAcceptance()
    {
        // The three refusals are a blank text, a request still running, and a provider without a
        // connection. The gate stays unresolved until after the second, or the busy case would not
        // arise.
        start({AIProvider::ollama}, AIProvider::ollama);
        QVERIFY(!model().sendChat(QStringLiteral("  \n")));
        QVERIFY(model().sendChat(QStringLiteral("first")));
        QVERIFY(!model().sendChat(QStringLiteral("while the first runs")));
        providers().answers.last().resolve(QStringLiteral("answer"));
        settle();
        model().setSelectedChatProvider(AppModel::Provider::Gemini);
        QVERIFY(!model().sendChat(QStringLiteral("to a provider not connected")));
        QCOMPARE(texts(model().chatArea().messages()),
                 (QStringList{QStringLiteral("first"), QStringLiteral("answer")}));
    }

    // The running request names its own provider, whatever is selected meanwhile.
    void theRunningRequestNamesItsProvider()
    {
        start({AIProvider::ollama, AIProvider::lmStudio}, AIProvider::ollama);
        // The value is a null QVariant while nothing runs, so views can tell "no request" from any
        // provider. Cancelling clears it at once; an answer clears it when the model takes it up.
        QVERIFY(model().sendingChatProvider().isNull());
        model().sendChat(QStringLiteral("asked of Ollama"));
        QCOMPARE(model().sendingChatProvider().value<AppModel::Provider>(), AppModel::Provider::Ollama);
        model().setSelectedChatProvider(AppModel::Provider::LMStudio);
        QCOMPARE(model().sendingChatProvider().value<AppModel::Provider>(), AppModel::Provider::Ollama);
        model().cancelChat();
        QVERIFY(model().sendingChatProvider().isNull());
        model().sendChat(QStringLiteral("asked of LM Studio"));
        QCOMPARE(model().sendingChatProvider().value<AppModel::Provider>(), AppModel::Provider::LMStudio);
        providers().answers.last().resolve(QStringLiteral("done"));
        settle();
        QVERIFY(model().sendingChatProvider().isNull());
    }

    // The quick chat sheet's hand-over to the connection sheet: 0.28 s later, for the provider
    // named at the press; a lock meanwhile drops it, and a newer hand-over replaces it.
    void delayedConnection_data()
    {
        QTest::addColumn<bool>("lock");
        QTest::addColumn<bool>("replaced");
        QTest::newRow("opens after the wait") << false << false;
        QTest::newRow("a lock meanwhile drops it") << true << false;
        QTest::newRow("a newer request replaces it") << false << true;
    }
    void delayedConnection()
    {
        QFETCH(bool, lock);
        QFETCH(bool, replaced);
        start({}, AIProvider::openAI);
        // OpenAI is the selected chat provider, so Claude can only come from this argument. At 270
        // ms the wait of 280 ms is not over and nothing may open.
        model().showConnectionAfterDelay(AppModel::Provider::Claude);
        m_ports->clock->advance(std::chrono::milliseconds(270));
        settle();
        QVERIFY(!model().presentationArea().connectionProvider());
        if (lock) {
            Access::cancelInFlightOperations(model());
            Access::bumpGeneration(model());
        }
        if (replaced) {
            m_ports->clock->advance(std::chrono::milliseconds(5));
            // The new request is made at 275 ms and falls due at 555 ms. The clock then goes to
            // 295 ms, past the first request's 280 ms, and nothing may open. A further 300 ms
            // reach 595 ms, where Gemini opens. Without a replacement, the clock stands at 290 ms
            // and Claude is open.
            model().showConnectionAfterDelay(AppModel::Provider::Gemini);
        }
        m_ports->clock->advance(std::chrono::milliseconds(20));
        settle();
        if (lock || replaced)
            QVERIFY(!model().presentationArea().connectionProvider());
        else
            QCOMPARE(model().presentationArea().connectionProvider(), AIProvider::claude);
        if (replaced) {
            m_ports->clock->advance(std::chrono::milliseconds(300));
            settle();
            QCOMPARE(model().presentationArea().connectionProvider(), AIProvider::gemini);
        }
    }

    // The history is the conversation before the question: cancelled and failed questions and
    // other providers' turns included, the question itself not.
    void historyIsTheConversationBeforeTheQuestion()
    {
        start({AIProvider::ollama, AIProvider::llamaCpp}, AIProvider::ollama);
        exchange(QStringLiteral("q1"), QStringLiteral("a1"));
        model().sendChat(QStringLiteral("cancelled"));
        model().cancelChat();
        model().sendChat(QStringLiteral("failed"));
        providers().answers.last().fail(LocalModelError(LocalModelError::Kind::serverUnavailable));
        settle();
        model().setSelectedChatProvider(AppModel::Provider::LlamaCpp);
        exchange(QStringLiteral("q2"), QStringLiteral("a2"));
        model().setSelectedChatProvider(AppModel::Provider::Ollama);
        model().sendChat(QStringLiteral("q3"));

        const QList<ChatMessage> history = providers().chatHistories.constLast();
        QCOMPARE(texts(history), (QStringList{QStringLiteral("q1"), QStringLiteral("a1"), QStringLiteral("cancelled"),
                                              QStringLiteral("failed"), QStringLiteral("q2"), QStringLiteral("a2")}));
        // Position 4 is "q2", a user's question, so questions also record the provider they were
        // put to. Ollama receives this turn as well, although it was held with llama.cpp.
        QCOMPARE(history.at(4).provider, AIProvider::llamaCpp);
        QCOMPARE(texts(model().chatArea().messages()).constLast(), QStringLiteral("q3"));
    }

    // --- context and label -------------------------------------------------------------------------

    void contextAndLabel_data()
    {
        QTest::addColumn<int>("scope");           // AppModel::ChatScope
        QTest::addColumn<QList<HealthReport>>("reports");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QStringList>("sources"); // the summaries sent, in order; empty: no context

        const AIProvider chat = AIProvider::claude;
        QList<HealthReport> seven;
        // The days are out of order so that the result must come from sorting by date. With the
        // two inserts below, the library runs 4, openai-only, 9, 1, not-reviewed, 7, 2, 8, 5.
        for (int d : {4, 9, 1, 7, 2, 8, 5})
            seven.append(reportBy(QStringLiteral("check-%1.pdf").arg(d), chat, day(d)));
        // The two extra reports, dated the 30th and 31st, are newer than all the others, so they
        // would take the first places if they were not filtered out before the five newest are
        // chosen. Choosing first would leave just the 9th, 8th and 7th; filtering first gives 9,
        // 8, 7, 5, 4.
        seven.insert(3, reportBy(QStringLiteral("not-reviewed.pdf"), chat, day(30), false));
        seven.insert(1, reportBy(QStringLiteral("openai-only.pdf"), AIProvider::openAI, day(31)));

        QTest::newRow("no data")
            << int(AppModel::ChatScope::None) << seven << QStringLiteral("No health data attached") << QStringList();
        QTest::newRow("history keeps the five newest analyses")
            << int(AppModel::ChatScope::VerifiedHistory) << seven
            << QStringLiteral("Reviewed Claude history \u00B7 5 reports")
            << QStringList{"check-9.pdf", "check-8.pdf", "check-7.pdf", "check-5.pdf", "check-4.pdf"};
        QTest::newRow("history of one")
            << int(AppModel::ChatScope::VerifiedHistory)
            << QList<HealthReport>{reportBy("one.pdf", chat, day(2)), reportBy("other.pdf", AIProvider::gemini, day(3))}
            << QStringLiteral("Reviewed Claude history \u00B7 1 report") << QStringList{"one.pdf"};
        // Two reports share the 2nd, so the sort has to be stable: "first" stays before "second"
        // as in the library, while "newer" moves from the middle to the front.
        QTest::newRow("equal dates keep the library order")
            << int(AppModel::ChatScope::VerifiedHistory)
            << QList<HealthReport>{reportBy("first.pdf", chat, day(2)), reportBy("newer.pdf", chat, day(6)),
                                   reportBy("second.pdf", chat, day(2))}
            << QStringLiteral("Reviewed Claude history \u00B7 3 reports")
            << QStringList{"newer.pdf", "first.pdf", "second.pdf"};
        QTest::newRow("no reviewed history")
            << int(AppModel::ChatScope::VerifiedHistory)
            << QList<HealthReport>{reportBy("unreviewed.pdf", chat, day(2), false)}
            << QStringLiteral("No reviewed Claude history attached") << QStringList();
        // The label drops the folder and only the last extension, turning "scans/lab.results.pdf"
        // into "lab.results". The Source line of the context keeps the name in full.
        QTest::newRow("current report reviewed for the chat provider")
            << int(AppModel::ChatScope::CurrentReport)
            << QList<HealthReport>{reportBy("scans/lab.results.pdf", chat, day(2))}
            << QStringLiteral("Reviewed Claude summary \u00B7 lab.results") << QStringList{"scans/lab.results.pdf"};
        QTest::newRow("current report reviewed only for another provider")
            << int(AppModel::ChatScope::CurrentReport)
            << QList<HealthReport>{reportBy("openai.pdf", AIProvider::openAI, day(2))}
            << QStringLiteral("No reviewed Claude result attached") << QStringList();
        QTest::newRow("no reports") << int(AppModel::ChatScope::CurrentReport) << QList<HealthReport>()
                                    << QStringLiteral("No reviewed Claude result attached") << QStringList();
    }

    void contextAndLabel()
    {
        QFETCH(int, scope);
        QFETCH(QList<HealthReport>, reports);
        QFETCH(QString, label);
        QFETCH(QStringList, sources);
        start({AIProvider::claude}, AIProvider::claude, libraryOf(reports));
        model().setChatContextScope(AppModel::ChatScope(scope));
        QCOMPARE(model().chatContextLabel(), label);
        // Ties the two table columns together: a label starts with "Reviewed" exactly when
        // something is attached. A new row that promises a context and lists no source, or the
        // reverse, fails here.
        QCOMPARE(label.startsWith(QStringLiteral("Reviewed")), !sources.isEmpty());

        model().sendChat(QStringLiteral("What changed?"));
        // The question is sent in every row. Having no reviewed data only means that it travels
        // without a context; it is no reason to refuse it.
        QCOMPARE(providers().answers.count(), 1);
        const std::optional<QString> context = providers().chatContexts.constLast();
        QCOMPARE(context.has_value(), !sources.isEmpty());
        if (!context)
            return;

        QStringList summaries;
        // History puts a header before the summaries and a separator between them, and both are
        // taken off here to get the single summaries. A current report is sent as one bare
        // summary, so it is used as it stands.
        if (AppModel::ChatScope(scope) == AppModel::ChatScope::VerifiedHistory) {
            const QString header = QStringLiteral("ORVU USER-REVIEWED LONGITUDINAL CONTEXT\n\n");
            QVERIFY(context->startsWith(header));
            summaries = context->mid(header.size()).split(QStringLiteral("\n\n--- NEXT REVIEWED REPORT ---\n\n"));
        } else {
            summaries = {*context};
        }
        QStringList sent;
        for (const QString &summary : std::as_const(summaries)) {
            QVERIFY(summary.startsWith(QStringLiteral("ORVU CLINICIAN-READY SUMMARY\nSource: ")));
            // The chat provider's own analysis.
            QVERIFY(summary.endsWith(QStringLiteral("Generated with Claude test / test-model. Educational decision "
                                                    "support only; not a diagnosis or treatment instruction.")));
            // The second line of a summary is its source, for example "Source: check-9.pdf", and
            // cutting the prefix leaves the file name. Comparing the collected names with the
            // expected list checks the selection and the order at once.
            sent.append(summary.section(QLatin1Char('\n'), 1, 1).mid(QStringLiteral("Source: ").size()));
        }
        QCOMPARE(sent, sources);
    }

    // The current-report context is the same text the clinician copy puts on the clipboard.
    void currentReportContextIsTheClinicianSummary()
    {
        HealthReport both = reportBy(QStringLiteral("both.pdf"), AIProvider::openAI, day(2));
        MedicalAnalysis ollamaAnalysis = analysis(QStringLiteral("6.1"));
        ollamaAnalysis.provider = QStringLiteral("Ollama local");
        // This must be the last analysis set, because the copy further down takes the one the
        // report shows. The chat picks its analysis by provider instead. The OpenAI analysis has
        // the value 5.2, so finding 6.1 in the context proves that the Ollama one was used.
        both.setAnalysis(ollamaAnalysis, AIProvider::ollama);
        both.verifiedProviders.insert(AIProvider::ollama);
        start({AIProvider::ollama}, AIProvider::ollama, libraryOf({both}));
        model().setChatContextScope(AppModel::ChatScope::CurrentReport);
        model().sendChat(QStringLiteral("Explain"));
        const std::optional<QString> context = providers().chatContexts.constLast();
        QVERIFY(context);
        QVERIFY(context->contains(QStringLiteral("- Glucose: 6.1 mmol/L;")));

        model().copyClinicianSummary(); // the report shows its Ollama analysis (the last set)
        QCOMPARE(m_ports->clipboard->text(), context);
    }
};

// Runs the tests under a QCoreApplication, so no display is needed; the clipboard is reached
// through a port. The .moc file is included because the Q_OBJECT class is defined in this source
// file and not in a header.
QTEST_GUILESS_MAIN(TestChat)
#include "tst_chat.moc"
