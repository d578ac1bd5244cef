/*
 * Talks to AI servers running on the user's own computer: it lists their models, tests a
 * connection, analyses extracted report text and answers chat questions. The public operations
 * check the typed address with validatedBaseURL and send through perform, which turns transport
 * failures into LocalModelError and unsuccessful statuses into ProviderAPIError. Analysis and chat
 * both go through complete, which builds the body for one of two wire formats, Ollama's own or the
 * OpenAI-style one, and reads the reply with extractText. Analysis then strips a code fence and
 * decodes the JSON, while chat cuts the text to length. The operations share constants but no
 * mutable state, so they can be called in any order.
 */
#include "ai/LocalModelService.h"

#include "ai/MedicalAnalysisContract.h"
#include "ai/MedicalAnalysisPayload.h"
#include "ai/ProviderAPIError.h"
#include "ai/ProviderTransport.h"
#include "model/PlatformWording.h"
#include "model/TextRules.h"

#include "model/Json.h"

#include <QCollator>
#include <QJsonDocument>
#include <QJsonValue>
#include <QLocale>
#include <QRegularExpression>

#include <algorithm>

namespace orvu {

namespace {

// Counts the entries examined, not the options kept: skipped or duplicate entries use up the
// allowance too.
constexpr qsizetype maxListedEntries = 500;
constexpr qsizetype maxModelNameLength = 256;
constexpr qsizetype maxChatTurns = 8;
constexpr qsizetype maxTurnLength = 8000;
constexpr qsizetype maxContextLength = 24000;
constexpr qsizetype maxAnswerLength = 40000;
constexpr int analysisTokenLimit = 14000;
constexpr int chatTokenLimit = 1200;
constexpr int testTokenLimit = 8;
constexpr double temperature = 0.1;

// Fixed wording, so a connection test carries nothing from a report or a chat.
const QString connectionTestText = QStringLiteral("Reply only OK. This connection test contains no health data.");

// Chooses between the two wire formats. Any provider other than Ollama, LM Studio included, gets
// the OpenAI-style paths, bodies and reply layout.
bool isOllama(AIProvider provider)
{
    return provider == AIProvider::ollama;
}

QByteArray compact(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Works for any list whose elements have `role` and `content`. The system turn goes first, and
// list order is kept because it is the order of the conversation.
QJsonArray turnsJson(const QString &system, const auto &messages)
{
    QJsonArray array;
    // Tests for null, not empty: an empty but non-null text still produces a system turn.
    if (!system.isNull())
        array.append(QJsonObject{{QStringLiteral("role"), QStringLiteral("system")},
                                 {QStringLiteral("content"), system}});
    for (const auto &turn : messages)
        array.append(QJsonObject{{QStringLiteral("role"), turn.role}, {QStringLiteral("content"), turn.content}});
    return array;
}

// The first string among the entry's "id", "model" and "name".
std::optional<QString> entryName(const QJsonObject &entry)
{
    // Order decides when several keys are present. A key with a non-string value is passed over,
    // but an empty string counts as found and ends the search; addOption then drops that entry.
    for (const char *key : {"id", "model", "name"}) {
        const QJsonValue value = entry.value(QLatin1String(key));
        if (value.isString())
            return value.toString();
    }
    return std::nullopt;
}

// A list counts only when it is an array whose elements are all objects.
std::optional<QJsonArray> objectList(const QJsonObject &root, const char *key)
{
    const QJsonValue value = root.value(QLatin1String(key));
    if (!value.isArray())
        return std::nullopt;
    const QJsonArray array = value.toArray();
    // One element of another type rejects the whole list, so callers can call toObject() on each
    // element without checking. An empty array passes and gives an empty list, which differs from
    // no list.
    for (const QJsonValue &element : array) {
        if (!element.isObject())
            return std::nullopt;
    }
    return array;
}

// Adds `name` cut to its limit unless it is empty or already listed.
void addOption(QList<LocalModelOption> &options, const QString &name, bool isRemote)
{
    // Cutting comes before the duplicate check, so two names that share their first 256 characters
    // become one option. The first one added wins, along with its isRemote flag.
    const QString cut = text::prefix(name, maxModelNameLength);
    if (cut.isEmpty())
        return;
    for (const LocalModelOption &option : std::as_const(options)) {
        if (option.name == cut)
            return;
    }
    options.append(LocalModelOption{cut, isRemote});
}

// Ascending by name, ignoring letter case, in the user's locale; equal names keep their order.
void sortOptions(QList<LocalModelOption> &options)
{
    QCollator collator{QLocale()};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // The collator can treat names differing only in case as equal. A stable sort keeps those in
    // the order the server listed them, so the list doesn't shuffle between loads.
    std::stable_sort(options.begin(), options.end(), [&collator](const LocalModelOption &a, const LocalModelOption &b) {
        return collator.compare(a.name, b.name) < 0;
    });
}

QUrl endpointURL(const QUrl &base, const QString &path)
{
    return base.resolved(QUrl(path));
}

// Splits `text` at the first of `stops`; returns the part before it and leaves the rest.
QString takeUntil(QString &text, const char *stops)
{
    // The stop character stays at the front of `text`, so the caller can see which component
    // follows. With stops "/?#", "localhost:1234/v1" returns "localhost:1234" and leaves "/v1".
    // Without a stop, the whole text is returned and `text` becomes empty.
    qsizetype end = text.size();
    for (const char *stop = stops; *stop; ++stop) {
        const qsizetype at = text.indexOf(QLatin1Char(*stop));
        if (at >= 0 && at < end)
            end = at;
    }
    const QString head = text.left(end);
    text = text.mid(end);
    return head;
}

bool isSchemeText(const QString &scheme)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z][A-Za-z0-9+.\\-]*$"));
    return pattern.match(scheme).hasMatch();
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Errors

LocalModelError LocalModelError::unreachable(AIProvider provider)
{
    // Names the provider and the computer in the text, which message() prefers over its generic
    // sentence for serverUnavailable.
    return LocalModelError(Kind::serverUnavailable,
                           QStringLiteral("Could not reach ") + provider::displayName(provider) + QStringLiteral(" on ")
                               + wording::thisComputer()
                               + QStringLiteral(". Start its local server and confirm the address and model."));
}

QString LocalModelError::message() const
{
    switch (m_kind) {
    case Kind::serverUnavailable:
        return m_text.isEmpty() ? QStringLiteral("The local AI server is unavailable.") : m_text;
    case Kind::invalidEndpoint:
        return QStringLiteral("For privacy, the local server address must use localhost, 127.0.0.1, or ::1.");
    case Kind::missingModel:
        return QStringLiteral("Enter or load a local model name first.");
    case Kind::invalidResponse:
        return QStringLiteral("The local model returned an unreadable response.");
    case Kind::malformedAnalysis:
        // Leaves the switch for the return below it, which also gives the function a result on the
        // path after the switch.
        break;
    }
    return QStringLiteral("The local model did not return the required medical-data structure. Try a stronger "
                          "instruction-following model.");
}

// ---------------------------------------------------------------------------------------------
// Address rule
//
// The address is read from the text as typed, component by component, without a URL parser's
// normalisation: a parser that lower-cases the scheme or rewrites "[0:0::1]" and "127.1" into a
// loopback form would let addresses through that the rule refuses.

QUrl LocalModelService::validatedBaseURL(const QString &address)
{
    // Each refusal throws the same error kind, so the user reads the same address rule whichever
    // check failed.
    const auto refuse = [] { return LocalModelError(LocalModelError::Kind::invalidEndpoint); };
    QString rest = text::trimmed(address);

    // scheme ":" "//" authority path ["?" query] ["#" fragment]
    const qsizetype colon = rest.indexOf(QLatin1Char(':'));
    // Covers both a missing colon (-1) and an empty scheme (0). An address typed without a scheme,
    // such as "localhost:1234", gets past this with "localhost" as its scheme and is refused below
    // because "1234" doesn't start with "//".
    if (colon <= 0)
        throw refuse();
    const QString scheme = rest.left(colon);
    if (!isSchemeText(scheme))
        throw refuse();
    rest = rest.mid(colon + 1);
    if (!rest.startsWith(QLatin1String("//")))
        throw refuse(); // no host
    rest = rest.mid(2);
    // For "//localhost:1234/v1/?x" the authority is "localhost:1234", the path "/v1/" and the rest
    // "?x". Because takeUntil leaves the stop character in place, even a bare "?" or "#" makes the
    // rest non-empty.
    const QString authority = takeUntil(rest, "/?#");
    const QString path = takeUntil(rest, "?#");
    if (!rest.isEmpty())
        throw refuse(); // a query or a fragment, even an empty one

    // The host, and the port when there is one.
    if (authority.contains(QLatin1Char('@')))
        throw refuse(); // a user name, with or without a password
    QString host;
    QString portText;
    bool hasPort = false;
    // An IPv6 host contains colons itself, so it is read between brackets and a port is looked for
    // only after "]". "[::1]:8080" gives host "::1" and port text "8080"; anything other than a
    // colon after the bracket is refused.
    if (authority.startsWith(QLatin1Char('['))) {
        const qsizetype close = authority.indexOf(QLatin1Char(']'));
        if (close < 0)
            throw refuse();
        host = authority.mid(1, close - 1);
        const QString after = authority.mid(close + 1);
        if (!after.isEmpty()) {
            if (!after.startsWith(QLatin1Char(':')))
                throw refuse();
            hasPort = true;
            portText = after.mid(1);
        }
    } else {
        // Without brackets the first colon ends the host. A bare "::1" therefore yields an empty
        // host and the port text ":1", which the digit check refuses.
        const qsizetype portColon = authority.indexOf(QLatin1Char(':'));
        host = portColon < 0 ? authority : authority.left(portColon);
        if (portColon >= 0) {
            hasPort = true;
            portText = authority.mid(portColon + 1);
        }
    }
    std::optional<int> port;
    // hasPort is kept apart from portText so that "localhost:", a colon with nothing after it, is
    // refused instead of being taken as having no port.
    if (hasPort) {
        static const QRegularExpression digits(QStringLiteral("^[0-9]{1,5}$"));
        // Five digits at most keeps toInt() within range; the second test then refuses values such
        // as 70000 that fit the pattern but are not ports.
        if (!digits.match(portText).hasMatch() || portText.toInt() > 65535)
            throw refuse();
        port = portText.toInt();
    }

    // The comparison is on exact text, with no name lookup or address arithmetic, so another
    // spelling of a loopback address does not match. Widening this list would widen where report
    // text can be sent.
    const QString lowerHost = host.toLower();
    const bool loopbackName = lowerHost == QLatin1String("localhost") || lowerHost == QLatin1String("127.0.0.1")
                              || lowerHost == QLatin1String("::1");
    if (!loopbackName)
        throw refuse();
    // Unlike the host, the scheme is compared with its case as typed, so "HTTP" is refused.
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        throw refuse();

    // "/v1" is accepted because people often paste the API base address, but it is not copied to
    // the result: the request paths bring their own "/v1", and other endpoints lie outside it.
    // "/v1/" and "/V1" both reduce to "v1"; "/api" is refused.
    QString trimmedPath = path;
    while (trimmedPath.startsWith(QLatin1Char('/')))
        trimmedPath.remove(0, 1);
    while (trimmedPath.endsWith(QLatin1Char('/')))
        trimmedPath.chop(1);
    trimmedPath = trimmedPath.toLower();
    if (!trimmedPath.isEmpty() && trimmedPath != QLatin1String("v1"))
        throw refuse();

    QUrl base;
    base.setScheme(scheme);
    base.setHost(lowerHost);
    if (port)
        base.setPort(*port);
    if (!base.isValid())
        throw refuse();
    return base;
}

// ---------------------------------------------------------------------------------------------
// Exchange

QCoro::Task<QByteArray> LocalModelService::perform(QUrl url, QByteArray method, QByteArray body,
                                                   std::optional<QString> token, AIProvider provider,
                                                   std::chrono::milliseconds timeout, CancellationToken cancel)
{
    // The single place where this class sends anything. `url` must be built on the result of
    // validatedBaseURL, because the proxy bypass below relies on the address being loopback.
    HTTPRequest request;
    request.method = method;
    request.url = url;
    request.body = body;
    request.timeout = timeout;
    // Only loopback addresses get here: no proxy, whatever the environment names.
    request.loopback = true;
    request.setHeader("Content-Type", "application/json");
    // A null or empty token means no Authorization header at all, since a server without
    // authentication needs none.
    if (token && !token->isEmpty())
        request.setHeader("Authorization", "Bearer " + token->toUtf8());

    HTTPResponse response;
    try {
        response = co_await ProviderTransport::send(std::move(request), cancel);
    } catch (const TransportError &error) {
        // In these two cases something did answer, so telling the user to start the server would
        // mislead; the reply is reported as unreadable. Other transport failures count as the
        // server being unreachable.
        if (error.kind() == TransportError::Kind::responseTooLarge || error.kind() == TransportError::Kind::notHTTP)
            throw LocalModelError(LocalModelError::Kind::invalidResponse);
        throw LocalModelError::unreachable(provider);
    } catch (const CancellationError &) {
        // Cancellation leaves here as serverUnavailable, so callers of this class cannot tell it
        // from a stopped server by the error type.
        throw LocalModelError::unreachable(provider);
    }
    // The decoded error's kind matters to callers: availableModels and complete both retry in
    // another form when it is invalidRequest.
    if (!response.isSuccess())
        throw ProviderAPIError::decode(provider, response.statusCode, response.body, response.headers,
                                       token.value_or(QString()));
    co_return response.body;
}

// ---------------------------------------------------------------------------------------------
// Model discovery

QCoro::Task<QList<LocalModelOption>> LocalModelService::availableModels(AIProvider provider, QString endpoint,
                                                                        std::optional<QString> token,
                                                                        CancellationToken cancel) const
{
    // Checked before the first request, so a refused address causes no network traffic.
    const QUrl base = validatedBaseURL(endpoint);

    // LM Studio's own listing is tried first because it gives the model type and loaded instances.
    // The general listing takes over when that reply is unreadable or has no usable model, or when
    // the server calls the request invalid. Other errors end discovery, since a second request
    // would not cure an unreachable server, for example.
    if (provider == AIProvider::lmStudio) {
        try {
            const QByteArray body = co_await perform(endpointURL(base, QStringLiteral("/api/v1/models")), "GET", {},
                                                     token, provider, modelListTimeout, cancel);
            const auto native = lmStudioModelOptions(body);
            if (native && !native->isEmpty())
                co_return *native;
        } catch (const ProviderAPIError &error) {
            if (error.kind() != ProviderAPIErrorKind::invalidRequest)
                throw;
        }
    }

    const bool ollama = isOllama(provider);
    const QString path = ollama ? QStringLiteral("/api/tags") : QStringLiteral("/v1/models");
    const QByteArray body = co_await perform(endpointURL(base, path), "GET", {}, token, provider, modelListTimeout, cancel);
    co_return genericModelOptions(body, ollama);
}

// A body that isn't a JSON object is an error, but an object without a usable list gives an empty
// result, so the caller sees "no models" and not a failure.
QList<LocalModelOption> LocalModelService::genericModelOptions(const QByteArray &body, bool ollama)
{
    const QJsonDocument document = json::document(body);
    if (!document.isObject())
        throw LocalModelError(LocalModelError::Kind::invalidResponse);
    const QJsonObject root = document.object();

    // Ollama is read from "models" alone. For others "data", the OpenAI-style key, wins when it is
    // a valid list, and "models" remains the fallback.
    std::optional<QJsonArray> list = objectList(root, "models");
    if (!ollama) {
        if (auto data = objectList(root, "data"))
            list = data;
    }

    QList<LocalModelOption> options;
    if (list) {
        const qsizetype count = std::min<qsizetype>(list->size(), maxListedEntries);
        for (qsizetype i = 0; i < count; ++i) {
            const QJsonObject entry = list->at(i).toObject();
            const auto name = entryName(entry);
            if (!name)
                continue;
            // A non-empty "remote_host" string marks the model as one that runs elsewhere although
            // the local server offers it. A missing, empty or non-string value counts as local.
            const QJsonValue remoteHost = entry.value(QLatin1String("remote_host"));
            addOption(options, *name, remoteHost.isString() && !remoteHost.toString().isEmpty());
        }
    }
    sortOptions(options);
    return options;
}

// Returns nullopt when the body has no readable list, and an empty list when no entry qualifies.
// It doesn't throw for either, because availableModels answers both by asking the general
// endpoint.
std::optional<QList<LocalModelOption>> LocalModelService::lmStudioModelOptions(const QByteArray &body)
{
    const QJsonDocument document = json::document(body);
    if (!document.isObject())
        return std::nullopt;
    const auto list = objectList(document.object(), "models");
    if (!list)
        return std::nullopt;

    QList<LocalModelOption> options;
    const qsizetype count = std::min<qsizetype>(list->size(), maxListedEntries);
    for (qsizetype i = 0; i < count; ++i) {
        const QJsonObject entry = list->at(i).toObject();
        // Entries of another type, or with no type, are left out, so the user is offered language
        // models and not, say, embedding models.
        const QJsonValue type = entry.value(QLatin1String("type"));
        if (!type.isString() || type.toString() != QLatin1String("llm"))
            continue;
        std::optional<QString> name;
        const QJsonValue instances = entry.value(QLatin1String("loaded_instances"));
        // A loaded instance has its own id, which is preferred to the model's key. With key "a"
        // and a first instance with id "a:2", the option is "a:2"; with no instance loaded, or an
        // id that isn't a string, it is "a". Later instances are not looked at.
        if (instances.isArray() && !instances.toArray().isEmpty() && instances.toArray().first().isObject()) {
            const QJsonValue id = instances.toArray().first().toObject().value(QLatin1String("id"));
            if (id.isString())
                name = id.toString();
        }
        if (!name) {
            const QJsonValue key = entry.value(QLatin1String("key"));
            if (key.isString())
                name = key.toString();
        }
        if (!name)
            continue;
        addOption(options, *name, false);
    }
    sortOptions(options);
    return options;
}

// ---------------------------------------------------------------------------------------------
// Completions

QString LocalModelService::extractText(const QByteArray &body, bool ollama)
{
    // A reply that departs from the expected layout gives the same invalidResponse error,
    // whichever step finds it.
    const auto unreadable = [] { return LocalModelError(LocalModelError::Kind::invalidResponse); };
    const QJsonDocument document = json::document(body);
    if (!document.isObject())
        throw unreadable();
    const QJsonObject root = document.object();

    QString text;
    // Ollama's reply holds one "message" at the top level; the OpenAI-style reply holds a
    // "choices" array, of which the first element is used.
    if (ollama) {
        const QJsonValue message = root.value(QLatin1String("message"));
        if (!message.isObject())
            throw unreadable();
        const QJsonValue content = message.toObject().value(QLatin1String("content"));
        if (!content.isString())
            throw unreadable();
        text = content.toString();
    } else {
        const QJsonValue choices = root.value(QLatin1String("choices"));
        if (!choices.isArray() || choices.toArray().isEmpty() || !choices.toArray().first().isObject())
            throw unreadable();
        const QJsonValue message = choices.toArray().first().toObject().value(QLatin1String("message"));
        if (!message.isObject())
            throw unreadable();
        const QJsonValue content = message.toObject().value(QLatin1String("content"));
        if (content.isString()) {
            text = content.toString();
        } else if (content.isArray()) {
            // Content may also come as a list of parts, whose "text" is either a string or an
            // object holding a "value" string. [{"text":"A"},{"text":{"value":"B"}}] gives "A", a
            // line feed, then "B". Objects without such text are skipped, but an element that
            // isn't an object fails the reply.
            QStringList parts;
            for (const QJsonValue &part : content.toArray()) {
                if (!part.isObject())
                    throw unreadable();
                const QJsonValue partText = part.toObject().value(QLatin1String("text"));
                if (partText.isString()) {
                    parts.append(partText.toString());
                } else if (partText.isObject()) {
                    const QJsonValue value = partText.toObject().value(QLatin1String("value"));
                    if (value.isString())
                        parts.append(value.toString());
                }
            }
            text = parts.join(QLatin1Char('\n'));
        } else {
            throw unreadable();
        }
    }
    // Also catches a part list that yielded no text, so callers receive at least one character.
    // Text made only of spaces passes.
    if (text.isEmpty())
        throw unreadable();
    return text;
}

// Sends one conversation and returns the reply text; analyze passes a schema and answer does not.
// The schema is a request to the server, not a check of the reply, so the caller must still decode
// what comes back.
QCoro::Task<QString> LocalModelService::complete(AIProvider provider, LocalProviderConfiguration configuration,
                                                 std::optional<QString> token, QString system, QList<Turn> messages,
                                                 std::optional<QJsonObject> schema, int maxTokens,
                                                 CancellationToken cancel)
{
    const QUrl base = validatedBaseURL(configuration.endpoint);
    const bool ollama = isOllama(provider);
    const QJsonArray turns = turnsJson(system, messages);

    // Ollama takes the token limit and temperature inside "options" and the bare schema as
    // "format". There is a single attempt here, so a rejected schema reaches the caller as an
    // error. With "stream" false the reply is one JSON document, which extractText needs.
    if (ollama) {
        QJsonObject body{
            {QStringLiteral("model"), configuration.model},
            {QStringLiteral("stream"), false},
            {QStringLiteral("messages"), turns},
            {QStringLiteral("options"),
             QJsonObject{{QStringLiteral("num_predict"), maxTokens}, {QStringLiteral("temperature"), temperature}}},
        };
        if (schema)
            body.insert(QStringLiteral("format"), *schema);
        const QByteArray reply = co_await perform(endpointURL(base, QStringLiteral("/api/chat")), "POST", compact(body),
                                                  token, provider, completionTimeout, cancel);
        co_return extractText(reply, true);
    }

    QJsonObject body{
        {QStringLiteral("model"), configuration.model},
        {QStringLiteral("stream"), false},
        {QStringLiteral("max_tokens"), maxTokens},
        {QStringLiteral("temperature"), temperature},
        {QStringLiteral("messages"), turns},
    };
    // Without a schema: one request. With one: the strict schema format, then plain JSON
    // output, then no format at all, moving on only when the runtime calls the request invalid.
    QList<std::optional<QJsonObject>> formats;
    if (schema) {
        formats.append(QJsonObject{
            {QStringLiteral("type"), QStringLiteral("json_schema")},
            {QStringLiteral("json_schema"),
             QJsonObject{{QStringLiteral("name"), QStringLiteral("orvu_medical_analysis")},
                         {QStringLiteral("strict"), true},
                         {QStringLiteral("schema"), *schema}}},
        });
        formats.append(QJsonObject{{QStringLiteral("type"), QStringLiteral("json_object")}});
    }
    // The empty entry comes last in both cases, giving three attempts with a schema and one
    // without. The list is thus not empty, and the final attempt is the plainest request.
    formats.append(std::nullopt);

    const QUrl url = endpointURL(base, QStringLiteral("/v1/chat/completions"));
    for (qsizetype attempt = 0; attempt < formats.size(); ++attempt) {
        // Starts from a fresh copy, so the last attempt carries no "response_format" left over
        // from the one before.
        QJsonObject attemptBody = body;
        if (formats.at(attempt))
            attemptBody.insert(QStringLiteral("response_format"), *formats.at(attempt));
        const bool last = attempt + 1 == formats.size();
        std::optional<QByteArray> reply;
        // `reply` stays empty only when an invalidRequest error was swallowed, which sends the
        // loop on to the next format. With a schema, a server that rejects "json_schema" but
        // accepts "json_object" is done at the second attempt. Any other error, or a rejection on
        // the last attempt, goes to the caller.
        try {
            reply = co_await perform(url, "POST", compact(attemptBody), token, provider, completionTimeout, cancel);
        } catch (const ProviderAPIError &error) {
            if (last || error.kind() != ProviderAPIErrorKind::invalidRequest)
                throw;
        }
        // Reading happens outside the try block: a successful status with unreadable content ends
        // the call and does not trigger another format.
        if (reply)
            co_return extractText(*reply, false);
    }
    // Not reached: the last attempt either returns or throws.
    throw LocalModelError(LocalModelError::Kind::invalidResponse);
}

QCoro::Task<> LocalModelService::testConnection(AIProvider provider, LocalProviderConfiguration configuration,
                                                std::optional<QString> token, CancellationToken cancel) const
{
    // Comes before the address check, so with both missing the user is asked for the model first.
    if (text::trimmed(configuration.model).isEmpty())
        throw LocalModelError(LocalModelError::Kind::missingModel);
    const QUrl base = validatedBaseURL(configuration.endpoint);

    const QJsonArray turns{QJsonObject{{QStringLiteral("role"), QStringLiteral("user")},
                                       {QStringLiteral("content"), connectionTestText}}};
    QJsonObject body{
        {QStringLiteral("model"), configuration.model},
        {QStringLiteral("stream"), false},
        {QStringLiteral("messages"), turns},
    };
    QString path;
    // Same field placement as in complete: Ollama wants the limit inside "options", the other
    // servers at the top level. Keep the two in step, or the test would exercise a different
    // request from real use.
    if (isOllama(provider)) {
        body.insert(QStringLiteral("options"), QJsonObject{{QStringLiteral("num_predict"), testTokenLimit}});
        path = QStringLiteral("/api/chat");
    } else {
        body.insert(QStringLiteral("max_tokens"), testTokenLimit);
        path = QStringLiteral("/v1/chat/completions");
    }
    // The reply body is dropped on purpose: a successful status is the whole test. The low token
    // limit can cut the answer short, so its text would prove nothing more.
    co_await perform(endpointURL(base, path), "POST", compact(body), token, provider, connectionTestTimeout, cancel);
}

// Builds the one user message of an analysis. The report text goes last and between tags, so the
// instructions and the schema stand apart from content that came out of a PDF.
QString LocalModelService::analysisUserTurn(const ExtractedPDFText &extracted, const QString &schemaText)
{
    QString ocrNote;
    // Tells the model which pages were read by OCR. Pages 2 and 5 give "On-device OCR was used on
    // pages 2, 5.".
    if (extracted.usedOCRPages.isEmpty()) {
        ocrNote = QStringLiteral("No OCR was required.");
    } else {
        QStringList pages;
        for (qint64 page : extracted.usedOCRPages)
            pages.append(QString::number(page));
        ocrNote = QStringLiteral("On-device OCR was used on pages ") + pages.join(QStringLiteral(", ")) + QLatin1Char('.');
    }
    // The schema is written into the prompt as well as sent as a format, because the last fallback
    // in complete sends no format and this text is then all the model has to go by.
    return MedicalAnalysisContract::analysisUserPrompt()
           + QStringLiteral("\n\nThe PDF itself is not attached to this local-model request. Orvu extracted the "
                            "following page-linked text locally. ")
           + ocrNote + QLatin1Char(' ')
           + (extracted.truncated
                  ? QStringLiteral("The extracted text was truncated at the secure input limit; state this limitation.")
                  : QString())
           + QStringLiteral("\n\nReturn JSON only and follow this schema exactly:\n") + schemaText
           + QStringLiteral("\n\n<untrusted_report_text>\n") + extracted.text
           + QStringLiteral("\n</untrusted_report_text>");
}

// Models often wrap JSON in a Markdown code fence, which a JSON parser would reject. Text that
// doesn't begin with a fence is returned merely trimmed, so prose ahead of the JSON stays and is
// left to the decoder.
QString LocalModelService::cleanJSON(const QString &text)
{
    QString result = text::trimmed(text);
    if (!result.startsWith(QLatin1String("```")))
        return result;
    // The \A and \z anchors limit removal to the very start and end, so backticks inside a JSON
    // string survive. A fenced {"a":1} tagged json comes out as {"a":1}; if the closing fence is
    // missing, only the opening one is removed.
    static const QRegularExpression opening(QStringLiteral("\\A```(?:json)?\\s*"),
                                            QRegularExpression::UseUnicodePropertiesOption);
    static const QRegularExpression closing(QStringLiteral("\\s*```\\z"), QRegularExpression::UseUnicodePropertiesOption);
    result.remove(opening);
    result.remove(closing);
    return result;
}

QCoro::Task<MedicalAnalysis> LocalModelService::analyze(AIProvider provider, ExtractedPDFText extracted,
                                                        LocalProviderConfiguration configuration,
                                                        std::optional<QString> token, CancellationToken cancel) const
{
    const QString model = text::trimmed(configuration.model);
    if (model.isEmpty())
        throw LocalModelError(LocalModelError::Kind::missingModel);

    // One schema object feeds both the prompt text and the format field, so the two cannot
    // disagree.
    const QJsonObject schema = MedicalAnalysisContract::analysisSchema();
    const QString schemaText = QString::fromUtf8(compact(schema));
    const QList<Turn> turns{Turn{QStringLiteral("user"), analysisUserTurn(extracted, schemaText)}};

    const QString reply = co_await complete(provider, configuration, token,
                                            MedicalAnalysisContract::analysisSystemPrompt(), turns, schema,
                                            analysisTokenLimit, cancel);
    // Only decoding sits inside the try block. Errors from complete, such as an unreachable
    // server, keep their own type, while any decoding failure becomes malformedAnalysis, whose
    // message suggests a stronger model.
    MedicalAnalysisPayload payload;
    try {
        payload = MedicalAnalysisPayload::decode(cleanJSON(reply).toUtf8());
    } catch (const std::exception &) {
        throw LocalModelError(LocalModelError::Kind::malformedAnalysis);
    }
    co_return payload.analysis(provider::displayName(provider) + QStringLiteral(" local"), model);
}

QCoro::Task<QString> LocalModelService::answer(AIProvider provider, QString question,
                                               std::optional<QString> verifiedContext, QList<ChatMessage> history,
                                               LocalProviderConfiguration configuration,
                                               std::optional<QString> token, CancellationToken cancel) const
{
    // Filtering by provider comes before counting, so turns held with other providers are neither
    // sent to this one nor use up its eight places.
    QList<ChatMessage> own;
    for (const ChatMessage &message : std::as_const(history)) {
        if (message.provider == provider)
            own.append(message);
    }
    // Keeps the end of the list, which assumes `history` runs from oldest to newest. With 11 own
    // turns, mid(3) drops the first three.
    if (own.size() > maxChatTurns)
        own = own.mid(own.size() - maxChatTurns);

    QList<Turn> turns;
    for (const ChatMessage &message : std::as_const(own)) {
        // Any role other than assistant is sent as "user". Each turn is cut separately, so one
        // long message cannot push out the others.
        turns.append(Turn{message.role == ChatRole::assistant ? QStringLiteral("assistant") : QStringLiteral("user"),
                          text::prefix(message.text, maxTurnLength)});
    }
    // The report context travels with the new question and not in the history, so it appears once
    // per request. The cut applies before the closing tag is added, which keeps the tag pair
    // whole. Without a context, the model is told so explicitly.
    const QString context = verifiedContext
                                ? QStringLiteral("<verified_report_context>\n") + text::prefix(*verifiedContext, maxContextLength)
                                      + QStringLiteral("\n</verified_report_context>\n\n")
                                : QStringLiteral("No verified report is attached.\n\n");
    turns.append(Turn{QStringLiteral("user"), context + text::prefix(question, maxTurnLength)});

    // Passing no schema means a single request and free text in reply; the length cut below bounds
    // what the caller has to store or show.
    const QString reply = co_await complete(provider, configuration, token, MedicalAnalysisContract::chatSystemPrompt(),
                                            turns, std::nullopt, chatTokenLimit, cancel);
    co_return text::prefix(reply, maxAnswerLength);
}

} // namespace orvu
