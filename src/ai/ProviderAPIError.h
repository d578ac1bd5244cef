#pragma once

#include "model/Enumerations.h"
#include "model/OrvuError.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

namespace orvu {

// The classification of a failed provider request, by HTTP status.
enum class ProviderAPIErrorKind {
    invalidRequest,
    unauthorized,
    permissionDenied,
    billingRequired,
    quotaExceeded,
    rateLimited,
    fileTooLarge,
    serviceUnavailable,
    invalidResponse
};

ORVU_RAW_VALUES(ProviderAPIErrorKind, 9,
                {ProviderAPIErrorKind::invalidRequest, "invalidRequest"},
                {ProviderAPIErrorKind::unauthorized, "unauthorized"},
                {ProviderAPIErrorKind::permissionDenied, "permissionDenied"},
                {ProviderAPIErrorKind::billingRequired, "billingRequired"},
                {ProviderAPIErrorKind::quotaExceeded, "quotaExceeded"},
                {ProviderAPIErrorKind::rateLimited, "rateLimited"},
                {ProviderAPIErrorKind::fileTooLarge, "fileTooLarge"},
                {ProviderAPIErrorKind::serviceUnavailable, "serviceUnavailable"},
                {ProviderAPIErrorKind::invalidResponse, "invalidResponse"})

// Response header fields as the network layer delivers them (QNetworkReply::rawHeaderPairs()).
using HTTPHeaderList = QList<std::pair<QByteArray, QByteArray>>;

// A provider's answer with a status outside 200–299. Built only by decode(); every client,
// cloud and local, throws it unchanged. The provider's own message and the request id have
// credentials redacted before they are cut, so no piece of a key survives the cut: the very
// credential the request carried (a server may echo it in any shape) and the known key shapes.
class ProviderAPIError : public OrvuError
{
public:
    // `sentCredential` is the key or token the request carried (empty when none).
    static ProviderAPIError decode(AIProvider provider, int statusCode, const QByteArray &data,
                                   const HTTPHeaderList &headers, const QString &sentCredential = {});

    AIProvider provider() const { return m_provider; }
    ProviderAPIErrorKind kind() const { return m_kind; }
    // The provider's message, credentials redacted, at most 700 characters; may be empty.
    const QString &providerMessage() const { return m_providerMessage; }
    // Credentials redacted, at most 160 characters.
    const std::optional<QString> &requestID() const { return m_requestID; }
    // 0…86400.
    std::optional<qint64> retryAfterSeconds() const { return m_retryAfterSeconds; }

    // The user-facing sentence.
    QString errorDescription() const;
    QString message() const override { return errorDescription(); }
    // The short title of the kind.
    QString title() const { return title(m_kind); }
    static QString title(ProviderAPIErrorKind kind);
    // The sentence, then "\n\nProvider detail: " and the trimmed provider message when there is one.
    QString recoveryDetail() const;
    bool shouldShowBillingControls() const;
    // provider|kind|request id (or the provider message when there is no request id).
    QString id() const;

    bool operator==(const ProviderAPIError &other) const;

    // Replaces with "[credential redacted]": `sentCredential` wherever it appears (as sent and
    // percent-encoded), then OpenAI and Anthropic secret keys ("sk-…"), Google API keys
    // ("AIza…") and bearer tokens.
    static QString redactCredentials(const QString &text, const QString &sentCredential = {});

private:
    ProviderAPIError() = default;

    AIProvider m_provider = AIProvider::openAI;
    ProviderAPIErrorKind m_kind = ProviderAPIErrorKind::invalidResponse;
    QString m_providerMessage;
    std::optional<QString> m_requestID;
    std::optional<qint64> m_retryAfterSeconds;
};

} // namespace orvu
