/*
 * Matches a plan action to public-health pages by looking for keywords in its text. Each page is a
 * constant built on the first call of its function and shared from then on. sources joins the
 * action's texts, lower-cases them and appends copies of the matching pages to the two it starts
 * with.
 */
#include "EvidenceSourceLibrary.h"

#include <initializer_list>

namespace orvu::HealthEvidenceLibrary {

namespace {

// The literals are read as UTF-8 because a publisher contains a middle dot. Strict parsing leaves
// a malformed address as an invalid URL instead of correcting it.
EvidenceSource source(const char *title, const char *publisher, const char *url, const char *relevance)
{
    return EvidenceSource{QString::fromUtf8(title), QString::fromUtf8(publisher),
                          QUrl(QString::fromUtf8(url), QUrl::StrictMode), QString::fromUtf8(relevance)};
}

// The comparison is case-sensitive, so the text must arrive lower-cased and the keywords be
// written in lower case, in Latin-1 characters.
bool containsAny(const QString &text, std::initializer_list<const char *> keywords)
{
    for (const char *keyword : keywords) {
        if (text.contains(QLatin1StringView(keyword)))
            return true;
    }
    return false;
}

} // namespace

const EvidenceSource &labTests()
{
    // Built once and kept until the program ends, so the returned reference may be held.
    static const EvidenceSource row = source(
        "How to Understand Your Lab Results", "MedlinePlus \u00B7 U.S. National Library of Medicine",
        "https://medlineplus.gov/lab-tests/how-to-understand-your-lab-results/",
        "How laboratory ranges, units, and result context should be interpreted.");
    return row;
}

const EvidenceSource &preventiveCare()
{
    static const EvidenceSource row = source(
        "Recommendations for Primary Care Practice", "U.S. Preventive Services Task Force",
        "https://www.uspreventiveservicestaskforce.org/uspstf/recommendation-topics/uspstf-a-and-b-recommendations",
        "Evidence-graded preventive screening and counseling recommendations.");
    return row;
}

const EvidenceSource &activity()
{
    static const EvidenceSource row = source(
        "WHO Guidelines on Physical Activity and Sedentary Behaviour", "World Health Organization",
        "https://www.who.int/publications/i/item/9789240015128",
        "Evidence-based movement and sedentary-behaviour guidance.");
    return row;
}

const EvidenceSource &nutrition()
{
    static const EvidenceSource row = source(
        "Healthy Diet", "World Health Organization", "https://www.who.int/news-room/fact-sheets/detail/healthy-diet",
        "Broad evidence-based nutrition principles without prescribing a treatment diet.");
    return row;
}

const EvidenceSource &sleep()
{
    static const EvidenceSource row = source(
        "About Sleep", "U.S. Centers for Disease Control and Prevention", "https://www.cdc.gov/sleep/about/index.html",
        "Sleep duration, quality, and practical sleep-health context.");
    return row;
}

const EvidenceSource &diabetes()
{
    static const EvidenceSource row = source(
        "The A1C Test & Diabetes", "National Institute of Diabetes and Digestive and Kidney Diseases",
        "https://www.niddk.nih.gov/health-information/diagnostic-tests/a1c-test",
        "What A1C measures, important limitations, and the role of clinical confirmation.");
    return row;
}

QList<EvidenceSource> sources(const HealthAction &action)
{
    // The spaces stop a keyword from forming across the end of one field and the start of the
    // next.
    const QString text = (action.category + QLatin1Char(' ') + action.action + QLatin1Char(' ') + action.why).toLower();
    QList<EvidenceSource> result{labTests(), preventiveCare()};
    // Each test stands alone and adds its page at most once. "Walk after meals" matches "walk" and
    // "meal", giving four pages; "walking" would match too.
    if (containsAny(text, {"walk", "exercise", "activity", "movement"}))
        result.append(activity());
    if (containsAny(text, {"food", "diet", "nutrition", "meal"}))
        result.append(nutrition());
    if (containsAny(text, {"sleep"}))
        result.append(sleep());
    if (containsAny(text, {"glucose", "a1c", "diabetes"}))
        result.append(diabetes());
    return result;
}

} // namespace orvu::HealthEvidenceLibrary
