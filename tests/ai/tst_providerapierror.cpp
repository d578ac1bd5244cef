/*
 * Checks how a provider's HTTP failure, given as status, body and headers, becomes a
 * ProviderAPIError with a kind, a message, a retry hint, a request id and texts for display. Most
 * checks are table-driven: Qt Test calls a slot ending in _data to fill rows, then runs the slot
 * of the same name once per row, so the two names must stay paired and the column names and types
 * must match the QFETCH calls. Small helpers build JSON bodies and call decode with defaults, so a
 * row spells out little beyond what it varies. The tests share no state and can run in any order.
 */
#include "ai/ProviderAPIError.h"
#include "model/TextRules.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace orvu;

// Values of these types pass through Qt's metatype system as test table columns, so it has to know
// them. The macro has to stand outside any namespace, which is why the names are written with
// orvu:: despite the using directive.
Q_DECLARE_METATYPE(orvu::AIProvider)
Q_DECLARE_METATYPE(orvu::ProviderAPIErrorKind)
Q_DECLARE_METATYPE(orvu::HTTPHeaderList)
Q_DECLARE_METATYPE(std::optional<qint64>)

namespace {

// Nests the fields under "error", with param always null and code null unless given. The code is a
// QJsonValue so that a row can pass a string or leave it null.
QByteArray openAIErrorBody(const QString &message, const QString &type, const QJsonValue &code = QJsonValue::Null)
{
    return QJsonDocument(QJsonObject{{"error", QJsonObject{{"message", message}, {"type", type},
                                                           {"param", QJsonValue::Null}, {"code", code}}}})
        .toJson(QJsonDocument::Compact);
}

// Puts the type and message inside "error" but the request id beside it at the top level. With an
// empty requestID the key is left out altogether, which differs from a key holding an empty
// string; the request id rows test both.
QByteArray anthropicErrorBody(const QString &type, const QString &message, const QString &requestID = {})
{
    QJsonObject body{{"type", "error"}, {"error", QJsonObject{{"type", type}, {"message", message}}}};
    if (!requestID.isEmpty())
        body.insert("request_id", requestID);
    return QJsonDocument(body).toJson(QJsonDocument::Compact);
}

// Reorders the arguments so that the ones tests vary most come first. It passes no sent
// credential, so redaction in tests using this helper rests on known key shapes alone; a test that
// needs the credential must call ProviderAPIError::decode itself.
ProviderAPIError decode(int status, const QByteArray &body = {}, const HTTPHeaderList &headers = {},
                        AIProvider provider = AIProvider::openAI)
{
    return ProviderAPIError::decode(provider, status, body, headers);
}

} // namespace

class TestProviderAPIError : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Statuses outside the named ones and the 5xx range must end as invalidResponse, including 4xx
    // codes such as 408 and 409. The rows 599 and 600 pin the upper edge of the service range, and
    // -1 shows that a number that is no HTTP status still gives a kind.
    void statusGivesKind_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<ProviderAPIErrorKind>("kind");
        using K = ProviderAPIErrorKind;
        for (int s : {400, 404, 422})
            QTest::addRow("%d", s) << s << K::invalidRequest;
        QTest::newRow("401") << 401 << K::unauthorized;
        QTest::newRow("402") << 402 << K::billingRequired;
        QTest::newRow("403") << 403 << K::permissionDenied;
        QTest::newRow("413") << 413 << K::fileTooLarge;
        QTest::newRow("429") << 429 << K::rateLimited;
        for (int s : {500, 502, 503, 599})
            QTest::addRow("%d", s) << s << K::serviceUnavailable;
        for (int s : {100, 200, 302, 405, 408, 409, 600, -1})
            QTest::addRow("%d", s) << s << K::invalidResponse;
    }

    // Decodes with an empty body, so the status alone decides the kind. For 429 that means
    // rateLimited, since there is no text that could turn it into a quota error.
    void statusGivesKind()
    {
        QFETCH(int, status);
        QFETCH(ProviderAPIErrorKind, kind);
        QCOMPARE(decode(status).kind(), kind);
    }

    // A 429 can mean "slow down" or "no budget left", and only the body tells them apart. The rows
    // show the type, the code and the message each being enough on its own, with message phrases
    // matched in any letter case.
    void budgetPhrasesMakeA429AQuotaError_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<ProviderAPIErrorKind>("kind");
        using K = ProviderAPIErrorKind;
        QTest::newRow("quota type") << openAIErrorBody("You ran out.", "insufficient_quota") << K::quotaExceeded;
        QTest::newRow("quota code") << openAIErrorBody("Out.", "requests", "insufficient_quota") << K::quotaExceeded;
        QTest::newRow("current quota message")
            << openAIErrorBody("You exceeded your current quota, please check your plan and billing details.",
                               "requests") << K::quotaExceeded;
        QTest::newRow("capitalised monthly spend")
            << openAIErrorBody("Your organisation reached its Monthly Spend cap.", "requests") << K::quotaExceeded;
        QTest::newRow("credit balance (Anthropic)")
            << anthropicErrorBody("rate_limit_error", "Your credit balance is too low to access the API.")
            << K::quotaExceeded;
        QTest::newRow("usage limit") << anthropicErrorBody("rate_limit_error", "You have reached your USAGE LIMIT.")
                                     << K::quotaExceeded;
        QTest::newRow("plain rate limit")
            << openAIErrorBody("Rate limit reached for requests per min. Please try again in 20s.",
                               "rate_limit_exceeded") << K::rateLimited;
        // The message contains the word "quota" yet stays a rate limit: a bare mention is not a
        // budget phrase. Widening the match to that one word would break this row.
        QTest::newRow("Gemini exhausted")
            << QByteArray(R"({"error":{"code":429,"message":"Resource has been exhausted (e.g. check quota).","status":"RESOURCE_EXHAUSTED"}})")
            << K::rateLimited;
        // The bytes hold a phrase that counts as a quota type, but they are not JSON. The kind
        // stays rateLimited because fields are read from a parsed body, not searched for in raw
        // bytes.
        QTest::newRow("not JSON") << QByteArray("insufficient_quota") << K::rateLimited;
    }

    void budgetPhrasesMakeA429AQuotaError()
    {
        QFETCH(QByteArray, body);
        QFETCH(ProviderAPIErrorKind, kind);
        QCOMPARE(decode(429, body).kind(), kind);
    }

    // A hint is a whole number of seconds, clamped to 0 through 86400, which is one day: -5
    // becomes 0 and 100000 becomes 86400. Text that is not a plain signed integer gives no hint at
    // all, which callers must keep apart from a hint of 0.
    void retryHint_data()
    {
        QTest::addColumn<HTTPHeaderList>("headers");
        QTest::addColumn<std::optional<qint64>>("hint");
        // Builds a list with a single header. The header name is a parameter because some rows
        // vary its letter case, which must not matter.
        auto h = [](const char *name, const char *value) { return HTTPHeaderList{{name, value}}; };
        QTest::newRow("120") << h("retry-after", "120") << std::optional<qint64>(120);
        QTest::newRow("+30") << h("retry-after", "+30") << std::optional<qint64>(30);
        QTest::newRow("0") << h("retry-after", "0") << std::optional<qint64>(0);
        QTest::newRow("-5") << h("retry-after", "-5") << std::optional<qint64>(0);
        QTest::newRow("100000") << h("retry-after", "100000") << std::optional<qint64>(86400);
        // The largest qint64 still parses and is then clamped to 86400. One more, in the "beyond
        // 64 bits" row, does not fit, so it counts as unreadable and gives no hint instead of the
        // maximum.
        QTest::newRow("largest 64-bit") << h("retry-after", "9223372036854775807") << std::optional<qint64>(86400);
        QTest::newRow("smallest 64-bit") << h("retry-after", "-9223372036854775808") << std::optional<qint64>(0);
        QTest::newRow("beyond 64 bits") << h("retry-after", "9223372036854775808") << std::optional<qint64>();
        QTest::newRow("mixed-case name") << h("Retry-After", "7") << std::optional<qint64>(7);
        QTest::newRow("capital name") << h("RETRY-AFTER", "8") << std::optional<qint64>(8);
        // Spaces are not trimmed before parsing, so " 5" is rejected just as "5s" and "1.5" are.
        QTest::newRow("leading space") << h("retry-after", " 5") << std::optional<qint64>();
        QTest::newRow("decimal") << h("retry-after", "1.5") << std::optional<qint64>();
        QTest::newRow("unit") << h("retry-after", "5s") << std::optional<qint64>();
        QTest::newRow("sign only") << h("retry-after", "-") << std::optional<qint64>();
        QTest::newRow("empty") << h("retry-after", "") << std::optional<qint64>();
        QTest::newRow("non-ASCII digits") << h("retry-after", "\xd9\xa3") << std::optional<qint64>();
        // HTTP also allows a date in this header. It is not turned into a number of seconds; the
        // result is no hint.
        QTest::newRow("HTTP date") << h("retry-after", "Wed, 21 Oct 2026 07:28:00 GMT") << std::optional<qint64>();
        QTest::newRow("absent") << HTTPHeaderList{{"content-type", "application/json"}} << std::optional<qint64>();
    }

    void retryHint()
    {
        QFETCH(HTTPHeaderList, headers);
        QFETCH(std::optional<qint64>, hint);
        QCOMPARE(decode(429, {}, headers).retryAfterSeconds(), hint);
    }

    // The order is body, then x-request-id, then request-id. An empty id in the body counts as
    // absent, so the search goes on to the headers.
    void requestIDPrecedence_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<HTTPHeaderList>("headers");
        QTest::addColumn<QString>("requestID");
        const QByteArray withID = anthropicErrorBody("invalid_request_error", "Bad.", "req_body");
        const QByteArray withoutID = anthropicErrorBody("invalid_request_error", "Bad.");
        // Request-Id stands first in the list, yet "req_x" is expected when the body has no id.
        // The choice therefore follows the header name and not the position, and the capitals show
        // that names match in any case.
        const HTTPHeaderList both{{"Request-Id", "req_plain"}, {"X-Request-Id", "req_x"}};
        QTest::newRow("body wins") << withID << both << "req_body";
        QTest::newRow("x-request-id next") << withoutID << both << "req_x";
        QTest::newRow("request-id last") << withoutID << HTTPHeaderList{{"request-id", "req_plain"}} << "req_plain";
        QTest::newRow("empty body id falls through")
            << QByteArray(R"({"request_id":"","message":"m"})") << both << "req_x";
        QTest::newRow("none") << withoutID << HTTPHeaderList{} << QString();
    }

    void requestIDPrecedence()
    {
        QFETCH(QByteArray, body);
        QFETCH(HTTPHeaderList, headers);
        QFETCH(QString, requestID);
        const ProviderAPIError error = decode(400, body, headers, AIProvider::claude);
        QCOMPARE(error.requestID().value_or(QString()), requestID);
        // value_or turns a missing id into an empty string, so the comparison above cannot tell
        // the two apart. This one requires the optional to have no value when no id was found.
        QCOMPARE(error.requestID().has_value(), !requestID.isEmpty());
    }

    // The message comes from error.message if that is text, otherwise from a top-level message,
    // otherwise it is empty. Bodies that are not a JSON object give an empty message rather than
    // their raw content, so an HTML page does not reach the user.
    void bodyFields_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");
        QTest::newRow("OpenAI error object") << openAIErrorBody("Invalid model.", "invalid_request_error")
                                             << "Invalid model.";
        QTest::newRow("numeric code") << QByteArray(R"({"error":{"code":400,"message":"Bad input"}})") << "Bad input";
        QTest::newRow("top-level message") << QByteArray(R"({"message":"model not found"})") << "model not found";
        // A plain string under "error" is not used as the message. With an outer message present
        // that one is taken; without it, as in the next row, the result is empty.
        QTest::newRow("error as plain string") << QByteArray(R"({"error":"model not loaded","message":"outer"})")
                                               << "outer";
        QTest::newRow("error as plain string only") << QByteArray(R"({"error":"model not loaded"})") << QString();
        QTest::newRow("error message not text falls back")
            << QByteArray(R"({"error":{"message":{"text":"x"}},"message":"outer"})") << "outer";
        QTest::newRow("HTML page") << QByteArray("<html><body><h1>502 Bad Gateway</h1></body></html>") << QString();
        QTest::newRow("JSON array") << QByteArray(R"([{"message":"x"}])") << QString();
        QTest::newRow("empty") << QByteArray() << QString();
        // The decoded message keeps its surrounding white space. Trimming happens later, where
        // recoveryDetail builds its text.
        QTest::newRow("untrimmed") << QByteArray(R"({"message":"  spaced \n"})") << "  spaced \n";
        // Here the mark is part of the JSON string, not the start of the body, so it must survive
        // as U+FEFF. The row guards against a text conversion that drops it.
        QTest::newRow("byte-order mark opening the message")
            << QByteArray("{\"message\":\"\xEF\xBB\xBFm\"}") << QString(QChar(0xFEFF)) + QStringLiteral("m");
    }

    void bodyFields()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        QCOMPARE(decode(422, body).providerMessage(), message);
    }

    // Two things are pinned per shape: how long a match must be and where it ends. "sk-abc" has
    // three characters after the prefix and stays, while "sk-1234" has four and is replaced. The
    // full stop after "sk-proj-Ab12_x-Yz9" is not part of the key and remains in the text.
    void credentialsAreRedacted_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("expected");
        const QString r = QStringLiteral("[credential redacted]");
        QTest::newRow("secret key") << "Incorrect API key provided: sk-proj-Ab12_x-Yz9. Find yours."
                                    << "Incorrect API key provided: " + r + ". Find yours.";
        // No word boundary is needed before the prefix, so "tokensk-abcd" loses "sk-abcd" and
        // keeps "token". The "bearer inside a word" row sets the same rule for the other shape.
        QTest::newRow("key inside a word") << "tokensk-abcd" << "token" + r;
        QTest::newRow("key too short") << "sk-abc is short" << "sk-abc is short";
        QTest::newRow("bearer token") << "Header was Bearer abc.DEF_1~+/-== then" << "Header was " + r + " then";
        QTest::newRow("bearer any case") << "bEaReR\t\ttoken123" << r;
        QTest::newRow("bearer three characters") << "Bearer abc" << "Bearer abc";
        // At most two equals signs, the usual base64 padding, belong to the token. From "abcd==="
        // the first two go with it and the third stays behind the marker.
        QTest::newRow("bearer keeps third equals") << "bearer abcd===" << r + "=";
        QTest::newRow("bearer inside a word") << "xbearer abcd" << "x" + r;
        QTest::newRow("both") << "sk-1234 and Bearer zzzz" << r + " and " + r;
        QTest::newRow("google key") << "API key AIzaSyT3stKey0123456789abcdef not valid"
                                    << "API key " + r + " not valid";
        QTest::newRow("google key too short") << "AIza12 is short" << "AIza12 is short";
    }

    // Sends the same text once as the body's message and once as a request id header, because both
    // values end up in texts that are shown.
    void credentialsAreRedacted()
    {
        QFETCH(QString, message);
        QFETCH(QString, expected);
        const QByteArray body = QJsonDocument(QJsonObject{{"message", message}}).toJson();
        QCOMPARE(decode(400, body).providerMessage(), expected);
        // The request id goes through the same redaction.
        QCOMPARE(decode(400, {}, {{"x-request-id", message.toUtf8()}}).requestID().value_or(QString()),
                 text::prefix(expected, 160));
    }

    // The credential the request carried is taken out wherever a server echoes it, whatever its
    // shape, before the known shapes are looked for.
    void theSentCredentialIsRedacted_data()
    {
        QTest::addColumn<QString>("credential");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("expected");
        const QString r = QStringLiteral("[credential redacted]");
        // The colon and exclamation mark keep this token outside the known key shapes. A row using
        // it can pass only if decode compares the text with the credential it was given.
        const QString token = QStringLiteral("loc4l:t0ken!x");
        QTest::newRow("token echoed bare") << token << "token " + token + " is not allowed"
                                           << "token " + r + " is not allowed";
        // The word "Bearer" stays because the exact credential is replaced first, and the marker's
        // opening bracket then does not fit the bearer shape. In the other order "Bearer loc4l"
        // would be replaced and ":t0ken!x" left in the text.
        QTest::newRow("token after bearer") << token << "got Bearer " + token << "got Bearer " + r;
        QTest::newRow("token twice") << token << token + "/" + token << r + "/" + r;
        // A server may echo the request URL, where ":" is written %3A and "!" is written %21. The
        // encoded form has to be recognised as the same credential.
        QTest::newRow("token percent-encoded") << token << "url ?key=loc4l%3At0ken%21x" << "url ?key=" + r;
        QTest::newRow("key with a known shape") << "sk-proj-Ab12_x-Yz9" << "key sk-proj-Ab12_x-Yz9." << "key " + r + ".";
        // With no credential to compare, this token matches no known shape and stays as it is. An
        // empty credential must not count as found everywhere in the text.
        QTest::newRow("no credential sent") << QString() << "token " + token << "token " + token;
        QTest::newRow("other text untouched") << token << "model not found" << "model not found";
    }

    // Calls the full decode, since the helper above has no parameter for the credential. The
    // message also goes in as the request id, so both ways into the shown texts are covered.
    void theSentCredentialIsRedacted()
    {
        QFETCH(QString, credential);
        QFETCH(QString, message);
        QFETCH(QString, expected);
        const QByteArray body = QJsonDocument(QJsonObject{{"error", QJsonObject{{"message", message}}}}).toJson();
        const ProviderAPIError error = ProviderAPIError::decode(AIProvider::ollama, 400, body,
                                                                {{"x-request-id", message.toUtf8()}}, credential);
        QCOMPARE(error.providerMessage(), expected);
        QCOMPARE(error.requestID().value_or(QString()), text::prefix(expected, 160));
        // The texts shown are built from the redacted parts only.
        if (!credential.isEmpty()) {
            for (const QString &shown : {error.errorDescription(), error.recoveryDetail(), error.id()})
                QVERIFY2(!shown.contains(credential), qPrintable(shown));
        }
    }

    void redactionRunsBeforeTheCut()
    {
        // The key straddles the 700th character: cut first, a piece of it would remain.
        const QString message = QString(690, QLatin1Char('a')) + QStringLiteral(" sk-") + QString(40, QLatin1Char('k'));
        const QString out = decode(400, QJsonDocument(QJsonObject{{"message", message}}).toJson()).providerMessage();
        QVERIFY(!out.contains(QStringLiteral("kkkk")));
        QVERIFY(out.startsWith(QString(690, QLatin1Char('a')) + QStringLiteral(" [credent")));
        QCOMPARE(text::graphemeCount(out), 700);

        // Each emoji takes two UTF-16 units, so 700 of them are 1400 units. The limit must count
        // whole characters as a reader sees them; counting units would keep 350 and could split a
        // pair.
        const QString emoji = QString(800, QLatin1Char('x')).replace(QLatin1Char('x'), QStringLiteral("\U0001F600"));
        const QString cut = decode(400, QJsonDocument(QJsonObject{{"message", emoji}}).toJson()).providerMessage();
        QCOMPARE(text::graphemeCount(cut), 700);
        // Request ids have their own, shorter limit of 160. The value is ASCII, so size() equals
        // the number of characters here.
        const ProviderAPIError longID = decode(400, {}, {{"x-request-id", QByteArray(300, 'r')}});
        QCOMPARE(longID.requestID()->size(), 160);
    }

    // Fixes the exact wording per kind and the display name used for each provider. A change to a
    // sentence in the error class has to be made here as well.
    void sentencesAndTitles_data()
    {
        QTest::addColumn<AIProvider>("provider");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<HTTPHeaderList>("headers");
        QTest::addColumn<QString>("sentence");
        QTest::addColumn<QString>("title");
        const HTTPHeaderList none;
        // For an invalid request the provider's own message becomes the sentence, with its outer
        // spaces kept. The next row shows the general sentence that takes its place when there is
        // no message.
        QTest::newRow("invalid request with message")
            << AIProvider::openAI << 400 << openAIErrorBody(" Unsupported file. ", "invalid_request_error") << none
            << " Unsupported file. " << "Request needs attention";
        QTest::newRow("invalid request without message")
            << AIProvider::lmStudio << 404 << QByteArray() << none
            << "LM Studio could not accept this request." << "Request needs attention";
        QTest::newRow("unauthorized") << AIProvider::claude << 401 << QByteArray() << none
            << "Claude rejected this credential. Check that the key is active and belongs to the intended project or workspace."
            << "Key not accepted";
        QTest::newRow("permission") << AIProvider::gemini << 403 << QByteArray() << none
            << "The credential is valid, but it does not have permission for the requested model or endpoint."
            << "Project permission blocked";
        QTest::newRow("billing") << AIProvider::openAI << 402 << QByteArray() << none
            << "OpenAI requires active API billing for this project or workspace. A consumer chat subscription is billed separately."
            << "API billing is not active";
        QTest::newRow("quota") << AIProvider::openAI << 429 << openAIErrorBody("x", "insufficient_quota") << none
            << "The credential reached OpenAI, but the API project has no usable budget or has reached its spend cap. Add API credits or raise the applicable limit, wait briefly, then retry."
            << "API spending limit reached";
        QTest::newRow("rate limited with hint") << AIProvider::claude << 429 << QByteArray()
            << HTTPHeaderList{{"retry-after", "45"}}
            << "Claude asked Orvu to wait about 45 seconds before retrying." << "Temporary rate limit";
        QTest::newRow("rate limited without hint") << AIProvider::ollama << 429 << QByteArray() << none
            << "Ollama is temporarily rate limiting this project. Wait briefly, then retry." << "Temporary rate limit";
        QTest::newRow("too large") << AIProvider::gemini << 413 << QByteArray() << none
            << "This report exceeds the provider's request-size limit." << "Report is too large";
        // The page text must not show up in the sentence; the status alone leads to the general
        // one.
        QTest::newRow("HTML 502") << AIProvider::llamaCpp << 502 << QByteArray("<html>Bad gateway</html>") << none
            << "llama.cpp is temporarily unavailable. Try again shortly." << "Provider temporarily unavailable";
        QTest::newRow("unknown status") << AIProvider::openAI << 302 << QByteArray() << none
            << "OpenAI returned a response Orvu could not read safely." << "Unreadable provider response";
    }

    // errorDescription(), message() and what() must agree, so a handler sees the same text
    // whichever it uses. what() returns bytes, which are read back as UTF-8.
    void sentencesAndTitles()
    {
        QFETCH(AIProvider, provider);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(HTTPHeaderList, headers);
        QFETCH(QString, sentence);
        QFETCH(QString, title);
        const ProviderAPIError error = decode(status, body, headers, provider);
        QCOMPARE(error.errorDescription(), sentence);
        QCOMPARE(error.message(), sentence);
        QCOMPARE(QString::fromUtf8(error.what()), sentence);
        QCOMPARE(error.title(), title);
    }

    void recoveryDetail()
    {
        const ProviderAPIError invalid =
            decode(400, openAIErrorBody("Model gpt-x does not exist.\n", "invalid_request_error"));
        // The description ends with the message's own line break, and the detail adds two more
        // before its label, which makes three. The detail itself is trimmed, so nothing follows
        // "exist.".
        QCOMPARE(invalid.recoveryDetail(),
                 QStringLiteral("Model gpt-x does not exist.\n\n\nProvider detail: Model gpt-x does not exist."));

        const ProviderAPIError unavailable = decode(503, QByteArray(R"({"message":"  overloaded  "})"),
                                                    {}, AIProvider::claude);
        QCOMPARE(unavailable.recoveryDetail(),
                 unavailable.errorDescription() + QStringLiteral("\n\nProvider detail: overloaded"));

        // A message of white space alone is empty once trimmed, so the "Provider detail" part is
        // left out instead of showing a label with nothing after it.
        const ProviderAPIError blank = decode(503, QByteArray(R"({"message":" \n "})"));
        QCOMPARE(blank.recoveryDetail(), blank.errorDescription());
    }

    // Walks through the kinds and makes decode produce each one from a status, so a new kind needs
    // a case here too. Checking kind() first shows that the input really gave the intended kind
    // before the billing flag is judged.
    void billingControlsOnlyForBudgetKinds()
    {
        for (ProviderAPIErrorKind kind : allCases<ProviderAPIErrorKind>()) {
            int status = 0;
            QByteArray body;
            switch (kind) {
            case ProviderAPIErrorKind::invalidRequest: status = 400; break;
            case ProviderAPIErrorKind::unauthorized: status = 401; break;
            case ProviderAPIErrorKind::permissionDenied: status = 403; break;
            case ProviderAPIErrorKind::billingRequired: status = 402; break;
            // This kind shares status 429 with rateLimited, so it needs a body. The message is
            // empty, and the type alone marks it as a quota error.
            case ProviderAPIErrorKind::quotaExceeded: status = 429; body = openAIErrorBody("", "insufficient_quota"); break;
            case ProviderAPIErrorKind::rateLimited: status = 429; break;
            case ProviderAPIErrorKind::fileTooLarge: status = 413; break;
            case ProviderAPIErrorKind::serviceUnavailable: status = 500; break;
            case ProviderAPIErrorKind::invalidResponse: status = 418; break;
            }
            const ProviderAPIError error = decode(status, body);
            QCOMPARE(error.kind(), kind);
            QCOMPARE(error.shouldShowBillingControls(),
                     kind == ProviderAPIErrorKind::billingRequired || kind == ProviderAPIErrorKind::quotaExceeded);
        }
    }

    // These strings appear in the ids checked below, so renaming one changes those ids. Lookup is
    // case-sensitive: "ratelimited" finds nothing although "rateLimited" exists. The count has to
    // be raised when a kind is added.
    void kindRawValues()
    {
        QCOMPARE(rawValue(ProviderAPIErrorKind::quotaExceeded), QStringLiteral("quotaExceeded"));
        QCOMPARE(fromRawValue<ProviderAPIErrorKind>(QStringLiteral("serviceUnavailable")),
                 std::optional(ProviderAPIErrorKind::serviceUnavailable));
        QCOMPARE(fromRawValue<ProviderAPIErrorKind>(QStringLiteral("ratelimited")), std::nullopt);
        QCOMPARE(allCases<ProviderAPIErrorKind>().size(), 9);
    }

    // An id is the provider, the kind and the request id joined by bars. Equality is stricter: a
    // and b differ only in the retry hint, 10 against 20 seconds, so they share an id but are not
    // equal. Header names in other letter case make no difference to equality.
    void identityAndEquality()
    {
        const QByteArray body = anthropicErrorBody("rate_limit_error", "Slow down.");
        const ProviderAPIError a = decode(429, body, {{"request-id", "req_1"}, {"retry-after", "10"}}, AIProvider::claude);
        const ProviderAPIError b = decode(429, body, {{"request-id", "req_1"}, {"retry-after", "20"}}, AIProvider::claude);
        QVERIFY(!(a == b));
        QCOMPARE(a.id(), b.id());
        QCOMPARE(a.id(), QStringLiteral("claude|rateLimited|req_1"));
        QVERIFY(a == decode(429, body, {{"Request-ID", "req_1"}, {"Retry-After", "10"}}, AIProvider::claude));

        // Without a request id the message takes the last place in the id, so unlike failures of
        // one kind can still be told apart.
        const ProviderAPIError noID = decode(500, QByteArray(R"({"message":"boom"})"), {}, AIProvider::llamaCpp);
        QCOMPARE(noID.id(), QStringLiteral("llama_cpp|serviceUnavailable|boom"));
    }

    // Catches by reference to the base type, which keeps the thrown object whole. Code that
    // handles OrvuError alone can then still show the provider's sentence through message().
    void thrownAndCaughtAsAnOrvuError()
    {
        try {
            throw decode(401, {}, {}, AIProvider::gemini);
        } catch (const OrvuError &error) {
            QVERIFY(error.message().startsWith(QStringLiteral("Gemini rejected this credential.")));
        }
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The .moc include that follows
// is required because a class with Q_OBJECT is defined in this source file rather than in a
// header.
QTEST_GUILESS_MAIN(TestProviderAPIError)
#include "tst_providerapierror.moc"
