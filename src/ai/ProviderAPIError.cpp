/*
 * Turns a provider's failed HTTP reply into an error value that can be shown to the user. decode()
 * reads the JSON body and the headers, picks a kind from the status code and, for 429, from the
 * body's wording, and stores the provider's message and request ID only after redaction and
 * shortening. The texts, the billing check and the identity string are all derived later from
 * those stored members, so none of them needs the reply again. An unreadable body is not a failure
 * here: the kind still follows from the status, and the message stays empty.
 */
#include "ProviderAPIError.h"

#include "model/TextRules.h"

#include "model/Json.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUrl>

#include <algorithm>
#include <array>
#include <limits>

namespace orvu {

namespace {

// Raw strings from the body, not yet redacted, so they must pass through redactCredentials()
// before being stored or shown. An empty string stands for a field that is absent, not a string,
// or in a body that could not be parsed.
struct ErrorFields
{
    QString message;
    QString type;
    QString code;
    QString requestID;
};

// Accepts both a nested "error" object and flat top-level fields. The code is read only from the
// nested object and the request ID only from the top level. A body that is not a JSON object, such
// as an HTML page from a proxy, yields empty fields.
ErrorFields errorFields(const QByteArray &data)
{
    ErrorFields fields;
    QJsonParseError parseError{};
    const QJsonDocument document = json::document(data, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return fields;
    const QJsonObject top = document.object();
    const QJsonValue errorValue = top.value(QStringLiteral("error"));
    const QJsonObject error = errorValue.isObject() ? errorValue.toObject() : QJsonObject();
    const bool hasError = errorValue.isObject();

    auto stringAt = [](const QJsonObject &object, const char *key) -> std::optional<QString> {
        const QJsonValue value = object.value(QLatin1String(key));
        if (value.isString())
            return value.toString();
        return std::nullopt;
    };
    // The nested value wins: {"type":"error","error":{"type":"overloaded"}} gives "overloaded".
    // The top level is consulted only when the nested field is missing or not a string; an empty
    // nested string still counts as found.
    auto firstString = [&](const char *key) {
        if (hasError) {
            if (auto v = stringAt(error, key))
                return *v;
        }
        return stringAt(top, key).value_or(QString());
    };
    fields.message = firstString("message");
    fields.type = firstString("type");
    if (hasError)
        fields.code = stringAt(error, "code").value_or(QString());
    fields.requestID = stringAt(top, "request_id").value_or(QString());
    return fields;
}

// HTTP header names are case-insensitive, so "Retry-After" matches "retry-after". With repeated
// headers the first one is returned.
std::optional<QString> headerValue(const char *name, const HTTPHeaderList &headers)
{
    const QByteArray wanted(name);
    for (const auto &[key, value] : headers) {
        if (key.compare(wanted, Qt::CaseInsensitive) == 0)
            return QString::fromUtf8(value);
    }
    return std::nullopt;
}

// An optional sign and one or more ASCII digits, nothing else, fitting a signed 64-bit integer.
std::optional<qint64> wholeNumber(const QString &text)
{
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-'))) {
        negative = text.at(i) == QLatin1Char('-');
        ++i;
    }
    // Rejects empty text and a lone sign.
    if (i == text.size())
        return std::nullopt;
    // Accumulate towards the negative side, which holds one more value than the positive side.
    qint64 value = 0;
    constexpr qint64 minimum = std::numeric_limits<qint64>::min();
    for (; i < text.size(); ++i) {
        const char16_t ch = text.at(i).unicode();
        if (ch < u'0' || ch > u'9')
            return std::nullopt;
        const int digit = ch - u'0';
        // Tests before multiplying, since signed overflow is undefined. Division truncates towards
        // zero, which gives the exact lower bound: with -922337203685477580 accumulated, a next
        // digit of 8 reaches the minimum and passes, while 9 raises the bound to
        // -922337203685477579 and is refused.
        if (value < (minimum + digit) / 10)
            return std::nullopt;
        value = value * 10 - digit;
    }
    if (!negative) {
        // The minimum has no positive counterpart, so negating it would overflow.
        if (value == minimum)
            return std::nullopt;
        value = -value;
    }
    return value;
}

// Must be written in lower case, because they are searched for in text that decode() has
// lowercased.
constexpr std::array<const char *, 9> budgetPhrases{
    "insufficient_quota", "exceeded your current quota", "spend limit", "spending limit",
    "monthly spend", "hard limit", "usage limit", "credit balance", "billing quota"};

ProviderAPIErrorKind kindFor(int statusCode, const QString &classification)
{
    switch (statusCode) {
    case 400:
    case 404:
    case 422:
        return ProviderAPIErrorKind::invalidRequest;
    case 401:
        return ProviderAPIErrorKind::unauthorized;
    case 402:
        return ProviderAPIErrorKind::billingRequired;
    case 403:
        return ProviderAPIErrorKind::permissionDenied;
    case 413:
        return ProviderAPIErrorKind::fileTooLarge;
    case 429:
        // A 429 can mean either an exhausted budget or too many requests, and only the wording
        // tells them apart. A code of "insufficient_quota" gives quotaExceeded; a message of just
        // "Too many requests" gives rateLimited.
        for (const char *phrase : budgetPhrases) {
            if (classification.contains(QLatin1String(phrase)))
                return ProviderAPIErrorKind::quotaExceeded;
        }
        return ProviderAPIErrorKind::rateLimited;
    default:
        break;
    }
    // Any status not handled above and outside 500–599, such as 302 or 409, becomes
    // invalidResponse.
    if (statusCode >= 500 && statusCode <= 599)
        return ProviderAPIErrorKind::serviceUnavailable;
    return ProviderAPIErrorKind::invalidResponse;
}

} // namespace

QString ProviderAPIError::redactCredentials(const QString &text, const QString &sentCredential)
{
    static const QRegularExpression secretKey(QStringLiteral("sk-[A-Za-z0-9_-]{4,}"));
    static const QRegularExpression googleKey(QStringLiteral("AIza[A-Za-z0-9_-]{4,}"));
    // The Unicode option widens \s beyond ASCII, so a no-break space after "Bearer" matches too.
    static const QRegularExpression bearer(
        QStringLiteral("[Bb][Ee][Aa][Rr][Ee][Rr]\\s+[A-Za-z0-9._~+/-]{4,}={0,2}"),
        QRegularExpression::UseUnicodePropertiesOption);
    static const QString replacement = QStringLiteral("[credential redacted]");
    QString result = text;
    // The exact credential first: a runtime may echo a token of any shape, with or without
    // "Bearer", and no pattern must take only a part of it.
    if (!sentCredential.isEmpty()) {
        result.replace(sentCredential, replacement);
        const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(sentCredential));
        // Percent-encoding changes only some credentials: "a+b" becomes "a%2Bb", while "ab" stays
        // the same and needs no second pass.
        if (encoded != sentCredential)
            result.replace(encoded, replacement);
    }
    // The key patterns run before the bearer one. "Bearer sk-abcd" becomes "Bearer [credential
    // redacted]", which the bearer pattern then leaves alone because "[" is outside its character
    // set.
    result.replace(secretKey, replacement);
    result.replace(googleKey, replacement);
    result.replace(bearer, replacement);
    return result;
}

ProviderAPIError ProviderAPIError::decode(AIProvider provider, int statusCode, const QByteArray &data,
                                          const HTTPHeaderList &headers, const QString &sentCredential)
{
    const ErrorFields fields = errorFields(data);
    // Built from the unredacted fields, but used only to choose the kind and never stored.
    const QString classification =
        (fields.type + QLatin1Char(' ') + fields.code + QLatin1Char(' ') + fields.message).toLower();

    ProviderAPIError error;
    error.m_provider = provider;

    // Only the seconds form of Retry-After is understood; an HTTP date fails wholeNumber() and
    // leaves the delay unset. Clamping turns "-5" into 0 and "100000" into 86400, one day.
    if (const auto retry = headerValue("retry-after", headers); retry && !retry->isEmpty()) {
        if (const auto seconds = wholeNumber(*retry))
            error.m_retryAfterSeconds = std::clamp<qint64>(*seconds, 0, 86400);
    }

    // The body's ID takes precedence, then x-request-id, then request-id. An x-request-id header
    // that is present but empty still ends the search.
    std::optional<QString> requestID;
    if (!fields.requestID.isEmpty())
        requestID = fields.requestID;
    else if (auto header = headerValue("x-request-id", headers))
        requestID = *header;
    else if (auto header = headerValue("request-id", headers))
        requestID = *header;
    if (requestID)
        error.m_requestID = text::prefix(redactCredentials(*requestID, sentCredential), 160);

    error.m_kind = kindFor(statusCode, classification);
    error.m_providerMessage = text::prefix(redactCredentials(fields.message, sentCredential), 700);
    return error;
}

// Only invalidRequest shows the provider's own words, as they say what to change in the request;
// the other kinds use fixed sentences.
QString ProviderAPIError::errorDescription() const
{
    const QString name = provider::displayName(m_provider);
    switch (m_kind) {
    case ProviderAPIErrorKind::invalidRequest:
        if (!m_providerMessage.isEmpty())
            return m_providerMessage;
        return name + QStringLiteral(" could not accept this request.");
    case ProviderAPIErrorKind::unauthorized:
        return name + QStringLiteral(" rejected this credential. Check that the key is active and "
                                     "belongs to the intended project or workspace.");
    case ProviderAPIErrorKind::permissionDenied:
        return QStringLiteral("The credential is valid, but it does not have permission for the "
                              "requested model or endpoint.");
    case ProviderAPIErrorKind::billingRequired:
        return name + QStringLiteral(" requires active API billing for this project or workspace. "
                                     "A consumer chat subscription is billed separately.");
    case ProviderAPIErrorKind::quotaExceeded:
        return QStringLiteral("The credential reached ") + name
            + QStringLiteral(", but the API project has no usable budget or has reached its spend "
                             "cap. Add API credits or raise the applicable limit, wait briefly, "
                             "then retry.");
    case ProviderAPIErrorKind::rateLimited:
        // The delay is known only if decode() could read a number from the header; otherwise the
        // general sentence below is used.
        if (m_retryAfterSeconds)
            return name + QStringLiteral(" asked Orvu to wait about ")
                + QString::number(*m_retryAfterSeconds) + QStringLiteral(" seconds before retrying.");
        return name + QStringLiteral(" is temporarily rate limiting this project. Wait briefly, then retry.");
    case ProviderAPIErrorKind::fileTooLarge:
        return QStringLiteral("This report exceeds the provider's request-size limit.");
    case ProviderAPIErrorKind::serviceUnavailable:
        return name + QStringLiteral(" is temporarily unavailable. Try again shortly.");
    case ProviderAPIErrorKind::invalidResponse:
        break;
    }
    return name + QStringLiteral(" returned a response Orvu could not read safely.");
}

QString ProviderAPIError::title(ProviderAPIErrorKind kind)
{
    switch (kind) {
    case ProviderAPIErrorKind::invalidRequest: return QStringLiteral("Request needs attention");
    case ProviderAPIErrorKind::unauthorized: return QStringLiteral("Key not accepted");
    case ProviderAPIErrorKind::permissionDenied: return QStringLiteral("Project permission blocked");
    case ProviderAPIErrorKind::billingRequired: return QStringLiteral("API billing is not active");
    case ProviderAPIErrorKind::quotaExceeded: return QStringLiteral("API spending limit reached");
    case ProviderAPIErrorKind::rateLimited: return QStringLiteral("Temporary rate limit");
    case ProviderAPIErrorKind::fileTooLarge: return QStringLiteral("Report is too large");
    case ProviderAPIErrorKind::serviceUnavailable: return QStringLiteral("Provider temporarily unavailable");
    case ProviderAPIErrorKind::invalidResponse: break;
    }
    return QStringLiteral("Unreadable provider response");
}

QString ProviderAPIError::recoveryDetail() const
{
    // Trimming first means a message of nothing but whitespace adds no detail section.
    const QString detail = text::trimmed(m_providerMessage);
    if (detail.isEmpty())
        return errorDescription();
    return errorDescription() + QStringLiteral("\n\nProvider detail: ") + detail;
}

// True for a 402, and for a 429 whose wording matched a budget phrase; a plain rate limit does not
// qualify.
bool ProviderAPIError::shouldShowBillingControls() const
{
    return m_kind == ProviderAPIErrorKind::billingRequired || m_kind == ProviderAPIErrorKind::quotaExceeded;
}

// When a request ID exists the message is left out, so two errors with the same ID string can
// still differ under operator==.
QString ProviderAPIError::id() const
{
    return rawValue(m_provider) + QLatin1Char('|') + rawValue(m_kind) + QLatin1Char('|')
        + (m_requestID ? *m_requestID : m_providerMessage);
}

// The status code is not kept, so a 400 and a 404 with otherwise equal details compare equal.
bool ProviderAPIError::operator==(const ProviderAPIError &other) const
{
    return m_provider == other.m_provider && m_kind == other.m_kind
        && m_providerMessage == other.m_providerMessage && m_requestID == other.m_requestID
        && m_retryAfterSeconds == other.m_retryAfterSeconds;
}

} // namespace orvu
