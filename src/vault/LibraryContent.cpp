#include "vault/LibraryContent.h"

#include "model/Json.h"
#include "vault/SecureStoreError.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

namespace orvu {

namespace {

// Whether every key in `original` is one this version reads: present in the same place of
// `known` (the library as this version writes it again), or a form of an earlier version that
// this version reads in another shape.
bool onlyKnownKeys(const QJsonValue &original, const QJsonValue &known)
{
    static const QSet<QString> earlierForms = {QStringLiteral("analysis"), QStringLiteral("analysisVerified")};
    if (original.isObject()) {
        if (!known.isObject())
            return false;
        const QJsonObject object = original.toObject();
        const QJsonObject knownObject = known.toObject();
        for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
            if (it.value().isNull())
                continue;
            if (knownObject.contains(it.key())) {
                if (!onlyKnownKeys(it.value(), knownObject.value(it.key())))
                    return false;
            } else if (!earlierForms.contains(it.key())) {
                return false;
            }
        }
        return true;
    }
    if (original.isArray()) {
        const QJsonArray array = original.toArray();
        const QJsonArray knownArray = known.toArray();
        if (!known.isArray() || array.size() != knownArray.size())
            return false;
        for (qsizetype i = 0; i < array.size(); ++i)
            if (!onlyKnownKeys(array.at(i), knownArray.at(i)))
                return false;
        return true;
    }
    return true;
}

} // namespace

bool LibraryContent::holdsOnlyKnownKeys(const QByteArray &plaintext, const OrvuState &state)
{
    const QByteArray again = state.encode();
    if (again == plaintext)
        return true;
    QJsonParseError error{};
    const QJsonDocument original = json::document(plaintext, &error);
    if (error.error != QJsonParseError::NoError || !original.isObject())
        return false;
    const QJsonDocument known = QJsonDocument::fromJson(again, &error);
    if (error.error != QJsonParseError::NoError)
        return false;
    return onlyKnownKeys(original.object(), known.object());
}

LibraryContent LibraryContent::read(const QByteArray &plaintext)
{
    LibraryContent content;
    try {
        // Record by record: no tree of the whole library is built beside the text.
        content.state = OrvuState::decode(plaintext);
    } catch (const json::DecodingError &) {
        // A value this version has no case for is a later version's, not damage: read again with
        // a stand-in for each such value (one tree, on this thread, where the stand-ins apply).
        try {
            json::UnknownValueStandIns standIns;
            content.state = OrvuState::fromJson(json::parseObject(plaintext));
            if (standIns.count() == 0)
                throw SecureStoreError::invalidState();
        } catch (const json::DecodingError &) {
            throw SecureStoreError::invalidState();
        }
        content.writtenByLaterVersion = true;
        return content;
    }
    content.writtenByLaterVersion = !holdsOnlyKnownKeys(plaintext, content.state);
    return content;
}

} // namespace orvu
