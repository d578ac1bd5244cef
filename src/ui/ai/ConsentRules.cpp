// The analysis consent sheet's wording (see ConsentRules.h).

#include "ConsentRules.h"

#include "AiRecordText.h"
#include "model/PlatformWording.h"

namespace orvu::ui::rules {

// The literals are already in capitals, so only the display name is converted.
QString consentKicker(AIProvider provider)
{
    return QStringLiteral("ONE-TIME ") + provider::displayName(provider).toUpper() + QStringLiteral(" CONSENT");
}

// Returns a phrase without a full stop, since both callers carry it on: consentDisclosure appends
// " is sent over HTTPS…" and consentText places it in the middle of its sentence.
QString cloudRepresentation(HealthReportSourceKind kind)
{
    if (kind == HealthReportSourceKind::pdf)
        return QStringLiteral("A copy of this PDF");
    return QStringLiteral("An in-memory PDF representation of this ") + recordNoun(kind);
}

QString consentDisclosure(AIProvider provider, HealthReportSourceKind kind, bool remoteModel)
{
    const QString representation = cloudRepresentation(kind);
    // Each cloud case returns its complete text here and never reads remoteModel. The three local
    // runtimes break out to the shared wording below the switch. There is no default case, so a
    // provider value not listed here would also get the local wording.
    switch (provider) {
    case AIProvider::openAI:
        return representation
               + QStringLiteral(" is sent over HTTPS to the OpenAI Responses API. Document processing can use "
                                "extracted text and page images. Orvu requests store=false; OpenAI API retention "
                                "and abuse-monitoring controls for your Platform organization still apply.");
    case AIProvider::claude:
        return representation
               + QStringLiteral(" is sent over HTTPS to the Anthropic Messages API. Claude can process page text, "
                                "images, charts, and tables. Anthropic API data handling and the terms/settings for "
                                "your organization still apply. Orvu does not claim zero retention unless your "
                                "Anthropic organization has that arrangement.");
    case AIProvider::gemini:
        return representation
               + QStringLiteral(" is sent over HTTPS to the Google Gemini API for document analysis. Google API data "
                                "handling and the terms and settings for your project apply. This is separate from a "
                                "consumer Gemini account.");
    case AIProvider::ollama:
    case AIProvider::llamaCpp:
    case AIProvider::lmStudio:
        break;
    }
    // Left open, with no closing punctuation, because the two returns below continue it
    // differently: the remote one with ", but the selected model…", the other with a full stop and
    // a new sentence.
    const QString original = QStringLiteral("The original ") + recordNoun(kind) + QStringLiteral(" remains encrypted on ")
                             + wording::thisComputer();
    // Must be decided before the last return, whose text says the report goes only to the loopback
    // server. That sentence would be untrue for a model the runtime may forward to its cloud
    // service.
    if (remoteModel) {
        return original + QStringLiteral(", but the selected model is marked REMOTE by ")
               + provider::displayName(provider)
               + QStringLiteral(". Orvu sends bounded page-linked text to the loopback app, which may forward it to "
                                "its cloud service. Review that service's privacy and retention terms before "
                                "continuing.");
    }
    return original
           + QStringLiteral(". Orvu extracts text locally and uses on-device OCR for images or scanned PDF pages, then "
                            "sends bounded page-linked text only to the selected loopback server. The address cannot "
                            "be changed to a LAN or public host.");
}

// Follows the same three-way split as consentDisclosure: cloud, local with a remote model, local.
// The two texts are about the same transfer, so a change to one split has to be made in the other.
// Here the split comes from provider::isLocal, there from the listed cases.
QString consentText(AIProvider provider, HealthReportSourceKind kind, bool remoteModel)
{
    // Starts with a space and ends the sentence, so each branch must stop without punctuation of
    // its own.
    const QString tail = QStringLiteral(" and that the output may be incomplete or incorrect.");
    if (!provider::isLocal(provider)) {
        return QStringLiteral("I understand ") + cloudRepresentation(kind).toLower() + QStringLiteral(" will be sent to ")
               + provider::displayName(provider) + QStringLiteral(" for analysis") + tail;
    }
    // Reached only for a local runtime, so remoteModel has no effect on a cloud provider's
    // sentence.
    if (remoteModel) {
        return QStringLiteral("I understand ") + provider::displayName(provider)
               + QStringLiteral(" may forward extracted report text to the selected remote model") + tail;
    }
    return QStringLiteral("I understand extracted report text will be sent to the ") + provider::displayName(provider)
           + QStringLiteral(" process on ") + wording::thisComputer() + tail;
}

// Takes no provider or record kind: the same caveats hold whichever provider is chosen.
QStringList consentCaveats()
{
    return {QStringLiteral("The result is educational decision support, not a diagnosis or treatment instruction."),
            QStringLiteral("Laboratory facts and flags remain separate from AI explanations."),
            QStringLiteral("This provider result must be checked against the original record, even if another AI "
                           "agrees.")};
}

QString analyzeTitle(AIProvider provider)
{
    return QStringLiteral("Analyze with ") + provider::displayName(provider);
}

QString dataInformationTitle(AIProvider provider)
{
    if (provider::isLocal(provider))
        return QString();
    return QStringLiteral("Review ") + provider::displayName(provider) + QStringLiteral(" data information");
}

} // namespace orvu::ui::rules
