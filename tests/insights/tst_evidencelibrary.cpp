/*
 * Pins which evidence sources HealthEvidenceLibrary::sources() picks for a health action, and
 * checks the fields of the library's rows. The expected lists start with the lab and prevention
 * rows; topic rows follow when a keyword occurs in the category, action or reason. sources()
 * compares titles for each table row, while rows() fetches six sources at once and looks at
 * address, publisher and relevance.
 */
#include "insights/EvidenceSourceLibrary.h"

#include <QSet>
#include <QTest>

// Lets HealthAction be a column type of the test table. The macro has to stand outside any
// namespace and before the type is first used that way.
Q_DECLARE_METATYPE(orvu::HealthAction)

using namespace orvu;

namespace {

QStringList titles(const QList<EvidenceSource> &sources)
{
    QStringList result;
    for (const EvidenceSource &source : sources)
        result.append(source.title);
    return result;
}

// Titles in library order. The expected lists are built from these constants, so a changed title
// is updated in one place.
const QString lab = QStringLiteral("How to Understand Your Lab Results");
const QString prevention = QStringLiteral("Recommendations for Primary Care Practice");
const QString activity = QStringLiteral("WHO Guidelines on Physical Activity and Sedentary Behaviour");
const QString diet = QStringLiteral("Healthy Diet");
const QString sleepRow = QStringLiteral("About Sleep");
const QString a1c = QStringLiteral("The A1C Test & Diabetes");

} // namespace

class EvidenceLibraryTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sources_data()
    {
        QTest::addColumn<HealthAction>("action");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("empty texts") << HealthAction{} << QStringList{lab, prevention};
        QTest::newRow("no keyword") << HealthAction{1, "Follow-up", "Repeat the lipid panel", "Values were borderline", ""}
                                    << QStringList{lab, prevention};
        // Lower-cased before matching.
        QTest::newRow("upper case") << HealthAction{1, "Training", "Walking after lunch", "", ""}
                                    << QStringList{lab, prevention, activity};
        QTest::newRow("HbA1c") << HealthAction{2, "Follow-up", "Ask about HbA1c", "", ""}
                               << QStringList{lab, prevention, a1c};
        // A keyword inside a longer word still matches.
        QTest::newRow("seafood") << HealthAction{1, "", "", "Seafood twice a week", ""}
                                 << QStringList{lab, prevention, diet};
        QTest::newRow("dietary") << HealthAction{1, "Dietary", "", "", ""} << QStringList{lab, prevention, diet};
        QTest::newRow("sleepiness") << HealthAction{1, "", "Note daytime sleepiness", "", ""}
                                    << QStringList{lab, prevention, sleepRow};
        // The reason counts; the safety note and the priority do not.
        QTest::newRow("safety note only") << HealthAction{9, "Care", "Call the clinic", "",
                                                           "Avoid exercise, meals high in sugar and poor sleep"}
                                          << QStringList{lab, prevention};
        // Keywords that span the joined texts do not match: category and action are separated by a blank.
        QTest::newRow("across texts") << HealthAction{1, "wa", "lk", "", ""} << QStringList{lab, prevention};
        // Library order, whatever the order of the keywords.
        QTest::newRow("every row") << HealthAction{1, "Glucose", "Sleep 8 hours, plan meals",
                                                    "Exercise helps glucose", ""}
                                   << QStringList{lab, prevention, activity, diet, sleepRow, a1c};
    }

    void sources()
    {
        QFETCH(HealthAction, action);
        QFETCH(QStringList, expected);
        const QList<EvidenceSource> result = HealthEvidenceLibrary::sources(action);
        QCOMPARE(titles(result), expected);
        // first() needs a non-empty list. That holds here: a failed comparison above leaves the
        // function, and each expected list begins with the lab row. This check compares the whole
        // row, not just its title.
        QCOMPARE(result.first(), HealthEvidenceLibrary::labTests());
    }

    // Every row names its own public page over a secure connection, with its publisher and reason.
    void rows()
    {
        // One text with a keyword for each topic: the four topic rows join the two standing ones,
        // which makes 6.
        const QList<EvidenceSource> all = HealthEvidenceLibrary::sources(
            HealthAction{1, "", "walk, food, sleep, glucose", "", ""});
        QCOMPARE(all.size(), 6);
        QSet<QString> ids;
        for (const EvidenceSource &source : all) {
            QVERIFY2(source.url.isValid() && !source.url.isRelative(), qPrintable(source.id()));
            QCOMPARE(source.url.scheme(), QStringLiteral("https"));
            QVERIFY(!source.url.host().isEmpty());
            // The id is the text of the address. Collecting ids in a set therefore also shows that
            // no two rows share a page, as a repeated one would leave fewer than 6.
            QCOMPARE(source.id(), source.url.toString());
            QVERIFY(!source.publisher.isEmpty());
            // The final full stop makes sure that the reason is there and ends as a sentence; an
            // empty text fails as well.
            QVERIFY(source.relevance.endsWith(QLatin1Char('.')));
            ids.insert(source.id());
        }
        QCOMPARE(ids.size(), 6);
        QCOMPARE(HealthEvidenceLibrary::labTests().publisher,
                 QStringLiteral("MedlinePlus \u00B7 U.S. National Library of Medicine"));
        QCOMPARE(HealthEvidenceLibrary::diabetes().publisher,
                 QStringLiteral("National Institute of Diabetes and Digestive and Kidney Diseases"));
        // Each row is made once: every call hands out the same value.
        QCOMPARE(&HealthEvidenceLibrary::sleep(), &HealthEvidenceLibrary::sleep());
    }
};

QTEST_GUILESS_MAIN(EvidenceLibraryTest)
#include "tst_evidencelibrary.moc"
