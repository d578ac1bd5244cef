/*
 * Sorts plan actions into domains by keyword and builds the string keys that tie a completion to
 * its report and provider. prefix() makes the scope, key() the key to store, and candidateKeys()
 * the spellings that isCompleted() looks up in the stored set.
 */
#include "PlanActions.h"

#include "RecordText.h"

#include "model/TextForms.h"

#include <QStringList>

namespace orvu {

namespace plandomain {

namespace {

bool containsAny(const QString &text, std::initializer_list<const char16_t *> words)
{
    for (const char16_t *word : words) {
        if (text.contains(QStringView(word)))
            return true;
    }
    return false;
}

} // namespace

PlanDomain classify(const HealthAction &action)
{
    const QString text = QStringList{action.category, action.action, action.why, action.safetyNote}
                             .join(QLatin1Char(' '))
                             .toLower();
    // The first matching group wins, so "walk after a protein meal" is training: "walk" is tested
    // before "protein" and "meal".
    if (containsAny(text, {u"supplement", u"vitamin", u"mineral", u"tablet", u"capsule"}))
        return PlanDomain::supplements;
    if (containsAny(text, {u"exercise", u"training", u"walk", u"movement", u"strength", u"cardio", u"activity"}))
        return PlanDomain::training;
    if (containsAny(text, {u"nutrition", u"food", u"diet", u"meal", u"fibre", u"fiber", u"protein", u"hydration"}))
        return PlanDomain::nutrition;
    return PlanDomain::prevention;
}

} // namespace plandomain

namespace ActionScope {

std::optional<QString> prefix(const std::optional<QUuid> &reportID, const std::optional<AIProvider> &provider)
{
    if (!reportID || !provider)
        return std::nullopt;
    return recordtext::identifierText(*reportID) + QLatin1Char('|') + rawValue(*provider);
}

QString key(const QString &actionID, const std::optional<QString> &scopePrefix)
{
    // Both branches must build the same text as the first entry of candidateKeys(), or a newly
    // stored completion would not be found by its scoped key.
    if (scopePrefix)
        return *scopePrefix + QLatin1Char('|') + actionID;
    return QStringLiteral("unscoped|") + actionID;
}

QStringList candidateKeys(const QString &actionID, const std::optional<QString> &scopePrefix)
{
    QStringList keys;
    if (scopePrefix) {
        keys.append(*scopePrefix + QLatin1Char('|') + actionID);
        // The provider is the last piece of the prefix. With prefix "U|p" and id "a1" the keys are
        // "U|p|a1", "p|a1" and "a1".
        const QStringList pieces = scopePrefix->split(QLatin1Char('|'), Qt::SkipEmptyParts);
        if (!pieces.isEmpty())
            keys.append(pieces.last() + QLatin1Char('|') + actionID);
    } else {
        keys.append(QStringLiteral("unscoped|") + actionID);
    }
    // The bare id carries no scope, so a completion stored that way counts for every report and
    // provider.
    keys.append(actionID);
    return keys;
}

bool isCompleted(const QString &actionID, const QSet<QString> &completedKeys,
                 const std::optional<QString> &scopePrefix)
{
    if (completedKeys.isEmpty())
        return false;
    const QStringList keys = candidateKeys(actionID, scopePrefix);
    for (const QString &candidate : keys) {
        if (completedKeys.contains(candidate))
            return true;
    }
    // A stored key may be a canonically equivalent spelling of the same text (an action text
    // decomposed differently): compare normalised forms before giving up.
    QSet<QString> normalised;
    // Reached whenever no exact key matched, which includes each action still open; the loop below
    // may then normalise the whole stored set.
    for (const QString &candidate : keys)
        normalised.insert(text::nfc(candidate));
    for (const QString &stored : completedKeys) {
        if (normalised.contains(text::nfc(stored)))
            return true;
    }
    return false;
}

} // namespace ActionScope

} // namespace orvu
