/*
 * Makes random lab reports whose right answers are known, and sorts what the parser reads from
 * them into outcomes. generate seeds one Draw, takes a Template per report from makeTemplate, and
 * has makeLine print analytes in that template's columns, number marks and flags. Beside a printed
 * line go its label, as a linecorpus::Row, and its shape words, which name the features a failure
 * came with. outcomes puts the rows through linecorpus::read and compares by position, and
 * describe words one outcome. The draws form one sequence, so a draw added, dropped or moved
 * changes the lines after it for the same seed.
 */
#include "LineShapes.h"

#include <QSet>

#include <cmath>

namespace orvu::lineshapes {

namespace {

// A deterministic generator whose draws are the same on every platform (the standard library's
// distributions are not).
class Draw
{
public:
    explicit Draw(quint64 seed) : state(seed) {}
    // One SplitMix64 step: the state grows by a fixed odd number, and the sum is mixed by shifts
    // and multiplications. Unsigned 64-bit arithmetic wraps by definition, so the sequence depends
    // on the seed alone, and a seed of 0 works like any other.
    quint64 next()
    {
        quint64 z = (state += 0x9e3779b97f4a7c15ull);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return z ^ (z >> 31);
    }
    // A whole number from 0 to n - 1. `n` must be above 0, as it is the divisor.
    int below(int n) { return int(next() % quint64(n)); }
    // True for `percent` of the 100 numbers below can give: chance(0) is never true and
    // chance(100) always is. It takes one draw either way.
    bool chance(int percent) { return below(100) < percent; }
    // Shifting by 11 leaves 53 bits, as many as a double holds exactly, so the division by 2^53
    // gives a fraction from 0 up to but not including 1.
    double between(double lo, double hi) { return lo + (hi - lo) * double(next() >> 11) / double(1ull << 53); }
    // `list` must not be empty. The result refers into `list`, so one picked from a temporary list
    // has to be copied within the same expression, as makeTemplate does for flagStyle.
    template<typename T> const T &pick(const QList<T> &list) { return list.at(below(int(list.size()))); }

private:
    quint64 state;
};

// How referenceText prints the limits: range gives both, upper gives refHi alone, lower gives
// refLo alone, and sexed gives a pair for men and a pair for women in 60 of 100 draws and a plain
// range in the rest.
enum class Ref { range, upper, lower, sexed };

// One unit of an analyte: its spellings (one unit however written), the values it takes, and the
// reference printed with it.
struct Form
{
    const char *units; // spellings apart by "|"; empty: no unit
    // Both must be above 0, since makeLine spreads the values by the ratio hi / lo.
    double lo, hi;
    // Digits after the decimal mark, shared by the value, its reference and a previous result. The
    // label is rounded to them too, so it equals what the line prints.
    int decimals;
    // A 0 means no limit on that side: makeLine then gives no flag for it. HDL cholesterol has a
    // refLo of 40 and a refHi of 0, so a high value there goes unflagged.
    double refLo, refHi;
    Ref ref;
    bool count = false; // cells per volume, written whole and grouped
};

struct Analyte
{
    // Needs at least one name: the first stands for the analyte in the shape words, in Gulf
    // reports as well.
    const char *spanish; // names apart by "|"
    const char *english;
    // May be empty; a bilingual template then prints the English name alone.
    const char *arabic;
    QList<Form> forms;
};

// Spellings may share a Form only when the same number means the same amount in all of them. A
// unit of another scale needs its own Form, because the values, digits and limits change with it:
// leukocytes of 4.5 to 10 in x10³/µL are 4500 to 10000 in /µL. Adding or moving an entry changes
// which analyte a given draw picks.
const QList<Analyte> &analytes()
{
    static const QList<Analyte> table{
        {"Glucosa|Glucosa en suero|Glucosa sérica|Glucosa en ayunas", "Glucose|Glucose Fasting|Glucose, Serum", "الجلوكوز",
         {{"mg/dL", 60, 320, 0, 70, 100, Ref::range}, {"mmol/L", 3.3, 18, 1, 3.9, 5.6, Ref::range}}},
        {"Nitrógeno ureico|B.U.N.|BUN", "Blood Urea Nitrogen|BUN", "", {{"mg/dL", 5, 60, 1, 7, 20, Ref::range}}},
        {"Urea|Urea en suero", "Urea", "اليوريا",
         {{"mg/dL", 10, 120, 1, 15, 45, Ref::range}, {"mmol/L", 2, 20, 1, 2.8, 8.1, Ref::range}}},
        {"Creatinina|Creatinina en suero", "Creatinine|Creatinine, Serum", "الكرياتينين",
         {{"mg/dL", 0.4, 4.5, 2, 0.6, 1.2, Ref::sexed}, {"µmol/L|umol/L", 40, 400, 0, 62, 106, Ref::range}}},
        {"Ácido úrico", "Uric Acid", "حمض اليوريك", {{"mg/dL", 2, 11, 1, 2.4, 7.0, Ref::range}}},
        {"Colesterol total|Colesterol", "Total Cholesterol|Cholesterol, Total", "الكوليسترول",
         {{"mg/dL", 120, 320, 0, 0, 200, Ref::upper}, {"mmol/L", 3, 8.5, 2, 0, 5.2, Ref::upper}}},
        {"Colesterol HDL|HDL", "HDL Cholesterol", "", {{"mg/dL", 25, 90, 0, 40, 0, Ref::lower}, {"mmol/L", 0.7, 2.3, 2, 1.0, 0, Ref::lower}}},
        {"Colesterol LDL|LDL", "LDL Cholesterol", "", {{"mg/dL", 50, 220, 0, 0, 130, Ref::upper}}},
        {"Triglicéridos", "Triglycerides", "الدهون الثلاثية",
         {{"mg/dL", 40, 1800, 0, 0, 150, Ref::upper}, {"mmol/L", 0.4, 12, 2, 0, 1.7, Ref::upper}}},
        {"TGO|T.G.O.|Aspartato aminotransferasa (AST)", "AST|AST (SGOT)", "", {{"U/L|UI/L", 8, 350, 0, 0, 40, Ref::upper}}},
        {"TGP|T.G.P.|Alanina aminotransferasa (ALT)", "ALT|ALT (SGPT)", "", {{"U/L|UI/L", 5, 400, 0, 0, 41, Ref::upper}}},
        {"Fosfatasa alcalina", "Alkaline Phosphatase", "", {{"U/L|UI/L", 30, 600, 0, 40, 129, Ref::range}}},
        {"Gamma glutamil transferasa|GGT", "Gamma GT|GGT", "", {{"U/L|UI/L", 5, 900, 0, 8, 61, Ref::range}}},
        {"Bilirrubina total", "Total Bilirubin|Bilirubin, Total", "",
         {{"mg/dL", 0.2, 6, 2, 0.3, 1.2, Ref::range}, {"µmol/L|umol/L", 3, 100, 0, 5, 21, Ref::range}}},
        {"Sodio", "Sodium", "الصوديوم", {{"mmol/L|mEq/L", 120, 160, 0, 135, 145, Ref::range}}},
        {"Potasio", "Potassium", "البوتاسيوم", {{"mmol/L|mEq/L", 2.8, 6.8, 1, 3.5, 5.1, Ref::range}}},
        {"Cloro", "Chloride", "", {{"mmol/L|mEq/L", 90, 115, 0, 98, 107, Ref::range}}},
        {"Calcio", "Calcium", "الكالسيوم",
         {{"mg/dL", 7, 12.5, 1, 8.6, 10.2, Ref::range}, {"mmol/L", 1.8, 3, 2, 2.15, 2.55, Ref::range}}},
        {"Magnesio", "Magnesium", "", {{"mg/dL", 1.2, 3.2, 1, 1.6, 2.6, Ref::range}}},
        {"Fósforo", "Phosphorus", "", {{"mg/dL", 2, 6.5, 1, 2.5, 4.5, Ref::range}}},
        {"Hemoglobina", "Hemoglobin|HGB", "الهيموجلوبين", {{"g/dL", 7, 19, 1, 12, 15.5, Ref::sexed}}},
        {"Hematocrito", "Hematocrit|HCT", "", {{"%", 25, 58, 1, 36, 46, Ref::sexed}}},
        {"V.C.M.|VCM|Volumen corpuscular medio", "MCV", "", {{"fL", 65, 110, 1, 80, 100, Ref::range}}},
        {"H.C.M.|HCM|Hemoglobina corpuscular media", "MCH", "", {{"pg", 20, 36, 1, 27, 33, Ref::range}}},
        {"C.M.H.C.|CMHC|Concentración media de hemoglobina corpuscular", "MCHC", "", {{"g/dL", 29, 37, 1, 32, 36, Ref::range}}},
        {"Leucocitos|Leucocitos totales|Glóbulos blancos", "WBC|White Blood Cells", "كريات الدم البيضاء",
         {{"x10³/µL|x10^3/µL|10^3/µL|K/uL|miles/µL", 2, 25, 2, 4.5, 10, Ref::range},
          {"x10^9/L", 2, 25, 1, 4, 11, Ref::range},
          {"/µL|/mm³|cél/µL", 2000, 25000, 0, 4500, 10000, Ref::range, true}}},
        {"Eritrocitos|Glóbulos rojos", "RBC|Red Blood Cells", "",
         {{"x10^6/µL|millones/µL|10^6/µL|M/uL|x10⁶/µL", 3, 6.5, 2, 4.2, 5.4, Ref::range}, {"x10^12/L", 3, 6.5, 2, 4.2, 5.9, Ref::range}}},
        {"Plaquetas|Recuento de plaquetas", "Platelets|PLT", "الصفائح الدموية",
         {{"x10³/µL|miles/µL|K/uL|x10^3/µL", 40, 700, 0, 150, 450, Ref::range},
          {"x10^9/L", 40, 700, 0, 150, 410, Ref::range},
          {"/µL|/mm³", 40000, 700000, 0, 150000, 450000, Ref::range, true}}},
        {"Neutrófilos", "Neutrophils", "", {{"%", 30, 85, 1, 40, 75, Ref::range}}},
        {"Linfocitos", "Lymphocytes", "", {{"%", 10, 55, 1, 20, 40, Ref::range}}},
        {"TSH|Hormona estimulante de tiroides (TSH)", "TSH|Thyroid Stimulating Hormone", "الهرمون المنبه للدرقية",
         {{"µUI/mL|uIU/mL|mUI/L|mIU/L", 0.05, 25, 2, 0.27, 4.2, Ref::range}}},
        {"T4 libre|T4L", "Free T4|FT4", "", {{"ng/dL", 0.4, 3.5, 2, 0.93, 1.7, Ref::range}, {"pmol/L", 5, 45, 1, 12, 22, Ref::range}}},
        {"Hemoglobina glucosilada (HbA1c)|HbA1c|Hemoglobina glicada A1c", "HbA1c|Glycated Hemoglobin (HbA1c)", "السكر التراكمي",
         {{"%", 4, 14, 1, 4, 5.6, Ref::range}, {"mmol/mol", 20, 130, 0, 20, 42, Ref::range}}},
        {"CA 19-9|Antígeno CA 19-9", "CA 19-9", "", {{"U/mL", 0.5, 1500, 1, 0, 37, Ref::upper}}},
        {"CA 125|Antígeno CA 125", "CA 125", "", {{"U/mL", 2, 800, 1, 0, 35, Ref::upper}}},
        {"25-OH vitamina D|Vitamina D 25-OH|25-Hidroxivitamina D", "25-OH Vitamin D|Vitamin D, 25-Hydroxy", "فيتامين د",
         {{"ng/mL", 5, 120, 1, 30, 100, Ref::range}, {"nmol/L", 12, 300, 0, 75, 250, Ref::range}}},
        {"Anti-TPO|Anticuerpos anti-TPO", "Anti-TPO|Anti-Thyroid Peroxidase (Anti-TPO)", "", {{"UI/mL|IU/mL", 1, 1500, 1, 0, 34, Ref::upper}}},
        {"Ferritina", "Ferritin", "الفيريتين", {{"ng/mL|µg/L", 5, 1800, 1, 30, 400, Ref::range}}},
        {"Vitamina B12", "Vitamin B12", "", {{"pg/mL", 120, 2000, 0, 211, 911, Ref::range}}},
        {"PSA total|Antígeno prostático específico", "PSA|Total PSA", "", {{"ng/mL", 0.1, 50, 2, 0, 4, Ref::upper}}},
        {"Tiempo de protrombina|TP", "Prothrombin Time|PT", "", {{"seg|s|segundos", 9, 40, 1, 11, 13.5, Ref::range}}},
        {"TTPa|Tiempo de tromboplastina parcial activada", "APTT", "", {{"seg|s", 22, 80, 1, 25, 35, Ref::range}}},
        {"INR", "INR", "", {{"", 0.8, 5, 2, 0.8, 1.2, Ref::range}}},
        {"Filtración glomerular estimada|TFGe", "eGFR|eGFR (CKD-EPI)", "",
         {{"mL/min/1.73m2|mL/min/1.73 m²|ml/min/1,73m2", 10, 130, 0, 90, 0, Ref::lower}}},
        {"Proteína C reactiva|PCR", "C-Reactive Protein|CRP", "",
         {{"mg/L", 0.3, 250, 1, 0, 5, Ref::upper}, {"mg/dL", 0.03, 25, 2, 0, 0.5, Ref::upper}}},
        {"Velocidad de sedimentación globular|VSG", "ESR", "", {{"mm/h|mm/hr", 2, 90, 0, 0, 20, Ref::range}}},
        {"Amilasa", "Amylase", "", {{"U/L|UI/L", 20, 600, 0, 28, 100, Ref::range}}},
        {"Lipasa", "Lipase", "", {{"U/L|UI/L", 5, 900, 0, 13, 60, Ref::range}}},
        {"CPK|CK total", "Creatine Kinase|CK", "", {{"U/L|UI/L", 20, 3500, 0, 39, 308, Ref::range}}},
        {"Deshidrogenasa láctica|DHL", "LDH", "", {{"U/L|UI/L", 100, 1200, 0, 135, 225, Ref::range}}},
        {"Dímero D", "D-Dimer", "", {{"ng/mL", 50, 5000, 0, 0, 500, Ref::upper}}},
        {"Albúmina", "Albumin", "", {{"g/dL", 2, 5.5, 1, 3.5, 5.2, Ref::range}, {"g/L", 20, 55, 0, 35, 52, Ref::range}}},
        {"Hierro sérico", "Iron|Serum Iron", "", {{"µg/dL|ug/dL|mcg/dL", 20, 250, 0, 60, 170, Ref::range}}},
        {"Insulina", "Insulin", "", {{"µUI/mL|uIU/mL", 1, 80, 1, 2.6, 24.9, Ref::range}}},
        {"Troponina I alta sensibilidad", "Troponin I hs|hs-Troponin I", "", {{"ng/L", 1, 5000, 1, 0, 15.6, Ref::upper}}},
        {"Fibrinógeno", "Fibrinogen", "", {{"mg/dL", 150, 700, 0, 200, 400, Ref::range}}},
    };
    return table;
}

// The parts of a "|" list. Empty text gives an empty list, not a list of one empty string, which
// is how makeLine tells that an analyte such as INR has no unit.
QStringList split(const char *text)
{
    return QString::fromUtf8(text).split(QLatin1Char('|'), Qt::SkipEmptyParts);
}

// Decomposes letters into a base and its marks, drops the marks and composes the rest again, so
// "Ácido úrico" becomes "Acido urico". The tilde of ñ is such a mark and goes too.
QString withoutAccents(const QString &text)
{
    QString out;
    for (QChar c : text.normalized(QString::NormalizationForm_D)) {
        if (c.category() != QChar::Mark_NonSpacing)
            out.append(c);
    }
    return out.normalized(QString::NormalizationForm_C);
}

// How one report prints its lines.
struct Template
{
    bool gulf = false;
    QString separator;   // between columns
    QChar decimal;       // '.' or ','
    // Must differ from `decimal`, or a grouped number with a fraction could not be read;
    // makeTemplate draws it from a list that leaves the decimal mark out.
    QString group;       // between thousands: ",", ".", " ", "\u00a0", "'" or none
    int order = 0;       // 0: name value unit ref; 1: name unit value ref; 2: name unit ref value;
                         // 3: name ref unit value; 4: name value flag unit ref (flag column)
    int flagStyle = 0;   // index into the flag words
    // Has no effect with order 4, where the flag has its own column. Place 0 glues the short flag
    // styles alone; the others become a word after the value.
    int flagPlace = 0;   // 0 glued after the value, 1 a word after it, 2 before it
    // Taken modulo the number of patterns the kind of reference has, so one style picks a pattern
    // from lists of different lengths.
    int refStyle = 0;
    int caseStyle = 0;   // 0 as written, 1 upper case, 2 without accents
    bool orderCodes = false;
    bool sampleColumn = false;
    int extra = 0;       // 0 none, 1 previous result, 2 previous result with its date, 3 method, 4 status
    bool bilingual = false;
};

// Each row must hold four words in this order, since makeLine indexes them as 0 or 1 for high or
// low, plus 2 when critical. Styles without a critical form of their own repeat the plain words.
const QList<QStringList> &flagWords()
{
    // High, low, and critical high and low.
    static const QList<QStringList> words{
        {QStringLiteral("H"), QStringLiteral("L"), QStringLiteral("HH"), QStringLiteral("LL")},
        {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("A"), QStringLiteral("B")},
        {QStringLiteral("Alto"), QStringLiteral("Bajo"), QStringLiteral("Alto"), QStringLiteral("Bajo")},
        {QStringLiteral("*"), QStringLiteral("*"), QStringLiteral("**"), QStringLiteral("**")},
        {QStringLiteral("↑"), QStringLiteral("↓"), QStringLiteral("↑↑"), QStringLiteral("↓↓")},
        {QStringLiteral("(H)"), QStringLiteral("(L)"), QStringLiteral("(H)"), QStringLiteral("(L)")},
        {QStringLiteral("H"), QStringLiteral("L"), QStringLiteral("C"), QStringLiteral("C")},
        {QStringLiteral("High"), QStringLiteral("Low"), QStringLiteral("Critical"), QStringLiteral("Critical")},
    };
    return words;
}

// `value` with `decimals` digits, in the template's marks; `grouped` puts the group mark between
// thousands.
QString numberText(double value, int decimals, const Template &t, bool grouped)
{
    // QString::number writes a point whatever the locale, so the split below can rely on it before
    // the template's own mark goes in.
    QString text = QString::number(value, 'f', decimals);
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    QString whole = point < 0 ? text : text.first(point);
    const QString fraction = point < 0 ? QString() : text.sliced(point + 1);
    if (grouped) {
        // Goes from the right, so an insertion does not shift the places still to come: "1234567"
        // gets its marks at 4 and then at 1, giving "1,234,567". Three digits or fewer get none,
        // so a caller may ask for grouping without checking the size.
        for (qsizetype at = whole.size() - 3; at > 0; at -= 3)
            whole.insert(at, t.group);
    }
    return fraction.isEmpty() ? whole : whole + t.decimal + fraction;
}

// One printed line with its label: `name`, `value` and `unit` are what a right reading gives, and
// `parts` are the shape words for the features that were drawn.
struct Made
{
    QString line;
    QString name;
    double value = 0;
    QString unit;
    QStringList parts;
};

// Prints the reference in the template's style and adds its shape to `parts`. The shape is the
// same pattern with empty numbers, so lines with different limits share it: "Menor de 200" and
// "Menor de 150" both count as "ref:upper Menor de ".
QString referenceText(const Form &form, const Template &t, Draw &draw, QStringList &parts)
{
    const int decimals = form.decimals;
    // Cell counts are grouped here as their value is, so a line shows both in one style: "4,500 -
    // 10,000" beside "12,300".
    const auto n = [&](double v) { return numberText(v, decimals, t, form.count && !t.group.isEmpty()); };
    const bool spanish = !t.gulf;
    switch (form.ref) {
    case Ref::upper: {
        static const QStringList es{QStringLiteral("Menor de %1"), QStringLiteral("< %1"), QStringLiteral("Hasta %1"),
                                    QStringLiteral("<%1")};
        static const QStringList en{QStringLiteral("< %1"), QStringLiteral("Up to %1"), QStringLiteral("Less than %1"),
                                    QStringLiteral("<%1")};
        const QString pattern = (spanish ? es : en).at(t.refStyle % 4);
        parts << QStringLiteral("ref:upper ") + pattern.arg(QString());
        return pattern.arg(n(form.refHi));
    }
    case Ref::lower: {
        static const QStringList es{QStringLiteral("Mayor de %1"), QStringLiteral("> %1"), QStringLiteral(">%1")};
        static const QStringList en{QStringLiteral("> %1"), QStringLiteral("More than %1"), QStringLiteral(">%1")};
        const QString pattern = (spanish ? es : en).at(t.refStyle % 3);
        parts << QStringLiteral("ref:lower ") + pattern.arg(QString());
        return pattern.arg(n(form.refLo));
    }
    case Ref::sexed:
        if (draw.chance(60)) {
            // The table holds one pair of limits, printed as the women's; the men's come from it,
            // the lower raised by 15% of the span and the upper by 10%. Creatinine's 0.6 to 1.2
            // gives men 0.69 to 1.32.
            const QString men = n(form.refLo + (form.refHi - form.refLo) * 0.15);
            const QString women = n(form.refLo);
            // "M" labels the women's pair in the H/M form and the men's pair in the M/F form, so
            // the letter alone does not tell which pair follows. A Gulf report takes no draw here,
            // as `spanish` is tested first.
            const bool hm = spanish && draw.chance(50);
            parts << (hm ? QStringLiteral("ref:H:M:") : QStringLiteral("ref:M:F:"));
            return hm ? QStringLiteral("H: %1-%2 M: %3-%4").arg(men, n(form.refHi * 1.1), women, n(form.refHi))
                      : QStringLiteral("M: %1 - %2 F: %3 - %4").arg(men, n(form.refHi * 1.1), women, n(form.refHi));
        }
        // The other sexed references print the table's pair as a plain range.
        [[fallthrough]];
    case Ref::range: {
        static const QStringList styles{QStringLiteral("%1 - %2"), QStringLiteral("%1-%2"), QStringLiteral("%1 a %2"),
                                        QStringLiteral("[%1-%2]"), QStringLiteral("(%1 - %2)")};
        QString pattern = styles.at(t.refStyle % styles.size());
        // " a " is the Spanish word between two limits, so Gulf reports take the dash in its
        // place.
        if (t.gulf && pattern.contains(QLatin1String(" a ")))
            pattern = QStringLiteral("%1 - %2");
        parts << QStringLiteral("ref:") + pattern.arg(QString(), QString());
        return pattern.arg(n(form.refLo), n(form.refHi));
    }
    }
    return {};
}

// Draws an analyte, a name, a form and a unit spelling, then the value, and sets them out in the
// template's columns. The label is filled from the same variables that are printed, so it holds
// the printed spelling of name and unit. The order code, specimen, flag, reference, previous
// result, method and status stay out of the label: they are what the parser has to tell apart from
// the result.
Made makeLine(const Template &t, Draw &draw)
{
    Made made;
    const Analyte &analyte = draw.pick(analytes());
    const QStringList names = split(t.gulf ? analyte.english : analyte.spanish);
    QString name = draw.pick(names);
    if (t.caseStyle == 1)
        name = name.toUpper();
    else if (t.caseStyle == 2)
        name = withoutAccents(name);
    made.name = name;
    const Form &form = draw.pick(analyte.forms);
    const QStringList units = split(form.units);
    const QString unit = units.isEmpty() ? QString() : draw.pick(units);
    made.unit = unit;
    made.parts << QStringLiteral("analyte:") + split(analyte.spanish).constFirst();

    // The value, and the flag it earns.
    double value = form.lo * std::pow(form.hi / form.lo, draw.between(0, 1)); // spread over the decades
    const double scale = std::pow(10.0, form.decimals);
    // Rounds to the printed digits before anything else uses the value, so that label, flag and
    // text agree on one number.
    value = std::round(value * scale) / scale;
    // A form whose low end rounds to 0 gets the smallest number its digits can show instead: 0.01
    // with two decimals.
    if (value <= 0)
        value = 1 / scale;
    made.value = value;
    // The test of the limit against 0 keeps a form without an upper limit from flagging all its
    // values as high.
    const bool high = form.refHi > 0 && value > form.refHi;
    const bool low = form.refLo > 0 && value < form.refLo;
    // Critical is above twice the upper limit or below half the lower one. For glucose of 70 to
    // 100 mg/dL, 210 is critical high, while 60 is plain low, as it is not below 35.
    const bool critical = (high && value > 2 * form.refHi) || (low && value < 0.5 * form.refLo);
    // Cell counts from 1000 up are grouped whenever the template has a mark; other values in 70 of
    // 100 draws, so a report can mix both forms. With a comma template's point mark, 1234 prints
    // as "1.234", which looks like a decimal, and the label stays 1234.
    const bool grouped = value >= 1000 && !t.group.isEmpty() && (form.count || draw.chance(70));
    QString valueText = numberText(value, form.decimals, t, grouped);
    made.parts << (grouped ? QStringLiteral("value:grouped'%1'").arg(t.group)
                           : value >= 1000 ? QStringLiteral("value:ungrouped thousands")
                           : form.decimals ? QStringLiteral("value:decimal'%1'").arg(t.decimal)
                                           : QStringLiteral("value:whole"));
    // The "< " is printed but the label keeps the bare number, so "< 3.2" is labelled 3.2. The
    // forms with an upper reference have no lower limit, and the value is under the upper one, so
    // such a line carries no flag.
    if (!grouped && draw.chance(4) && form.ref == Ref::upper && value < form.refHi) {
        // Below the measuring range: the detection limit is the value.
        valueText = QStringLiteral("< ") + valueText;
        made.parts << QStringLiteral("value:below limit");
    }
    QString flag;
    if (high || low) {
        // Stays empty for a value within its limits. With order 4 the empty column is then
        // dropped, so flagged and unflagged lines of one report differ in their number of columns.
        flag = flagWords().at(t.flagStyle).at((high ? 0 : 1) + (critical ? 2 : 0));
        made.parts << QStringLiteral("flag:'%1' place %2").arg(flag).arg(t.flagPlace);
        if (t.order != 4) {
            // The styles of bare letters, stars or arrows may touch the number, as in "210HH" or
            // "210↑↑". The A/B letters, whole words and bracketed flags do not, and with place 0
            // they become a word after it: "210 Alto".
            const bool glues = t.flagStyle == 0 || t.flagStyle == 3 || t.flagStyle == 4 || t.flagStyle == 6;
            if (t.flagPlace == 0 && glues)
                valueText += flag;
            else if (t.flagPlace == 2)
                valueText = flag + QLatin1Char(' ') + valueText;
            else
                valueText += QLatin1Char(' ') + flag;
        }
    }

    QStringList parts = made.parts;
    const QString reference = referenceText(form, t, draw, parts);
    made.parts = parts;

    // The name's column: an order code before it, a specimen, a bilingual name.
    QString nameColumn = name;
    if (t.orderCodes) {
        static const QStringList codes{QStringLiteral("0%1"), QStringLiteral("[1%1]"), QStringLiteral("QS-%1"),
                                       QStringLiteral("BH%1")};
        // A number of three digits, 347 for instance, becomes "0347", "[1347]", "QS-347" or
        // "BH347". It goes in the printed column but not in made.name, so a reading that keeps the
        // code differs from the label.
        nameColumn = codes.at(draw.below(int(codes.size()))).arg(draw.below(900) + 100) + QLatin1Char(' ') + nameColumn;
        made.parts << QStringLiteral("name:order code");
    }
    if (t.bilingual && *analyte.arabic) {
        const QString arabic = QString::fromUtf8(analyte.arabic);
        const bool slash = draw.chance(50);
        nameColumn += slash ? QStringLiteral(" / ") + arabic : QLatin1Char(' ') + arabic;
        // The Arabic name is part of the label, unlike the order code, so made.name must grow by
        // the same text as the column. The slash is drawn once above for both.
        made.name += slash ? QStringLiteral(" / ") + arabic : QLatin1Char(' ') + arabic;
        made.parts << QStringLiteral("name:bilingual");
    }
    QStringList columns{nameColumn};
    if (t.sampleColumn) {
        static const QStringList es{QStringLiteral("Suero"), QStringLiteral("Sangre total EDTA"), QStringLiteral("Plasma")};
        static const QStringList en{QStringLiteral("Serum"), QStringLiteral("Whole Blood EDTA"), QStringLiteral("Plasma")};
        columns << draw.pick(t.gulf ? en : es);
        made.parts << QStringLiteral("column:sample type");
    }
    made.parts << QStringLiteral("order:%1").arg(t.order);
    switch (t.order) {
    case 0:
        columns << valueText << unit << reference;
        break;
    case 1:
        columns << unit << valueText << reference;
        break;
    case 2:
        // Here and in order 3 the reference comes before the result, so the first number after the
        // name may be a limit and not the value.
        columns << unit << reference << valueText;
        break;
    case 3:
        columns << reference << unit << valueText;
        break;
    default:
        columns << valueText << flag << unit << reference;
        break;
    }
    if (t.extra == 1 || t.extra == 2) {
        // Lies within about 20% of the value and is printed with the same digits and marks, so its
        // looks do not tell it from the result; its column does.
        const double previous = std::round(value * draw.between(0.8, 1.2) * scale) / scale;
        QString text = numberText(previous, form.decimals, t, grouped);
        if (t.extra == 2)
            text += QStringLiteral(" %1/%2/2025").arg(draw.below(28) + 1, 2, 10, QLatin1Char('0')).arg(draw.below(12) + 1, 2, 10, QLatin1Char('0'));
        columns << text;
        made.parts << QStringLiteral("column:previous result%1").arg(t.extra == 2 ? QStringLiteral(" dated") : QString());
    } else if (t.extra == 3) {
        static const QStringList methods{QStringLiteral("Enzimático"), QStringLiteral("Colorimétrico"), QStringLiteral("ECLIA"),
                                         QStringLiteral("Quimioluminiscencia"), QStringLiteral("Citometría de flujo")};
        columns << draw.pick(methods);
        made.parts << QStringLiteral("column:method");
    } else if (t.extra == 4) {
        columns << (t.gulf ? QStringLiteral("Final") : QStringLiteral("Validado"));
        made.parts << QStringLiteral("column:status");
    }
    // Drops the columns left empty, such as the unit of INR or the flag of a normal value, so that
    // no two separators stand side by side. The columns after them move up by one place.
    columns.removeAll(QString());
    made.line = columns.join(t.separator);
    return made;
}

// Draws the features one report keeps. The shares are weighted: 45 of 100 reports are Gulf ones,
// 55 of 100 print name, value, unit and reference in that order, and half have no extra column.
// The other orders and extra columns share the rest evenly.
Template makeTemplate(Draw &draw)
{
    Template t;
    t.gulf = draw.chance(45);
    // With the last one, a single blank, nothing but the words themselves shows where a column
    // ends.
    static const QStringList separators{QStringLiteral("   "), QStringLiteral("\t"), QStringLiteral(" | "), QStringLiteral(" ")};
    t.separator = separators.at(draw.below(4));
    const bool comma = draw.chance(t.gulf ? 10 : 25);
    t.decimal = comma ? QLatin1Char(',') : QLatin1Char('.');
    // Neither list holds the decimal mark it goes with. The last entry is a null string: no
    // grouping at all.
    static const QStringList pointGroups{QStringLiteral(","), QStringLiteral(" "), QStringLiteral("\u00a0"), QString()};
    static const QStringList commaGroups{QStringLiteral("."), QStringLiteral(" "), QStringLiteral("\u202f"), QString()};
    t.group = draw.pick(comma ? commaGroups : pointGroups);
    t.order = draw.chance(55) ? 0 : 1 + draw.below(4);
    // Gulf reports leave out the Spanish flags (1 and 2), and Mexican ones leave out the styles
    // with "C" and "Critical" (6 and 7). The numbers are rows of flagWords.
    t.flagStyle = t.gulf ? draw.pick(QList<int>{0, 3, 4, 5, 6, 7}) : draw.pick(QList<int>{0, 1, 2, 3, 4, 5});
    t.flagPlace = draw.below(3);
    t.refStyle = draw.below(5);
    t.caseStyle = draw.below(3);
    t.orderCodes = draw.chance(15);
    t.sampleColumn = draw.chance(15);
    t.extra = draw.chance(50) ? 0 : 1 + draw.below(4);
    t.bilingual = t.gulf && draw.chance(50);
    return t;
}

// The four lines above the results, which hold numbers and dates that are not results: a record
// number, an age, times of collection. The last is the column titles, set apart by the report's
// own separator; its titles are the same whatever the template's order.
QStringList headerLines(const Template &t, int number)
{
    if (t.gulf)
        return {QStringLiteral("Department of Pathology & Laboratory Medicine قسم المختبرات"),
                QStringLiteral("Patient Name: Test Patient %1   MRN: 00%2").arg(number).arg(4410000 + number),
                QStringLiteral("Collected: 16/02/2026 08:20   Reported: 16/02/2026 13:05"),
                QStringLiteral("Test%1Result%1Unit%1Reference Range").arg(t.separator)};
    return {QStringLiteral("LABORATORIO CLÍNICO DE PRUEBA S.A. DE C.V."),
            QStringLiteral("Paciente: PACIENTE DE PRUEBA %1   Edad: 47 Años   Género: Femenino").arg(number),
            QStringLiteral("Fecha de toma: 15/02/2026 07:40"),
            QStringLiteral("Estudio%1Resultado%1Unidades%1Valores de referencia").arg(t.separator)};
}

} // namespace

// The reports share one generator, so with the same `seed` and `lines` a larger `count` keeps the
// earlier reports and adds more after them. Changing `lines` changes all reports after the first.
QList<Report> generate(quint32 seed, int count, int lines)
{
    Draw draw(seed);
    QList<Report> reports;
    for (int r = 0; r < count; ++r) {
        const Template t = makeTemplate(draw);
        Report report;
        report.document.split = QStringLiteral("generated");
        report.document.layout = QStringLiteral("%1-%2").arg(t.gulf ? QStringLiteral("gulf") : QStringLiteral("mexican")).arg(r);
        for (const QString &header : headerLines(t, r)) {
            linecorpus::Row row;
            row.line = header;
            report.document.rows.append(row);
            // Headers get an empty list so that parts and rows stay the same length: outcomes
            // looks up both by one index.
            report.parts.append(QStringList());
        }
        QSet<QString> printed; // a report prints one analyte's value in one unit once
        for (int i = 0; i < lines; ++i) {
            const Made made = makeLine(t, draw);
            const QString key = made.name + QLatin1Char('|') + QString::number(made.value) + QLatin1Char('|') + made.unit;
            // A repeat is skipped, not drawn again, so a report can hold fewer than `lines`
            // results.
            if (printed.contains(key))
                continue;
            printed.insert(key);
            linecorpus::Row row;
            row.result = true;
            row.line = made.line;
            row.name = made.name;
            row.value = made.value;
            row.unit = made.unit;
            row.fileLine = int(report.document.rows.size()) + 1;
            report.document.rows.append(row);
            report.parts.append(made.parts + QStringList{QStringLiteral("template:%1").arg(report.document.layout)});
        }
        reports.append(report);
    }
    return reports;
}

// Gives one outcome per result row; headers are read with the report but not judged. The outcomes
// point into `reports`, so the list must outlive them and stay unchanged while they are used.
QList<Outcome> outcomes(const QList<Report> &reports)
{
    QList<Outcome> out;
    for (const Report &report : reports) {
        // Holds one entry per row, empty where the parser gave nothing, so an index serves rows,
        // parts and readings alike.
        const auto given = linecorpus::read(report.document);
        for (qsizetype i = 0; i < report.document.rows.size(); ++i) {
            const linecorpus::Row &row = report.document.rows.at(i);
            if (!row.result)
                continue;
            Outcome outcome;
            outcome.row = &row;
            outcome.parts = &report.parts.at(i);
            outcome.given = given.at(i);
            // The order of the tests matters: a value marked for review counts as marked even when
            // its number is off, and wrong is left for a number given without a mark. A right,
            // unmarked value keeps the kind an Outcome starts with. Names and units are not
            // compared here.
            if (!outcome.given)
                outcome.kind = Outcome::Kind::missed;
            else if (outcome.given->needsReview)
                outcome.kind = Outcome::Kind::marked;
            else if (!linecorpus::sameValue(outcome.given->numericValue, row.value))
                outcome.kind = Outcome::Kind::wrong;
            out.append(outcome);
        }
    }
    return out;
}

// Sets the printed line over its label, its reading ("-" when there is none) and its shape words.
// Twelve digits keep long numbers out of exponent form, where the default six would turn 1234567
// into 1.23457e+06. The texts go in by one arg call, so a "%" inside a printed line is not taken
// for a place to fill.
QString describe(const Outcome &outcome)
{
    const auto &row = *outcome.row;
    return QStringLiteral("%1\n  label: %2 | %3 | %4\n  read:  %5\n  shape: %6")
        .arg(row.line, row.name, QString::number(row.value, 'g', 12), row.unit,
             outcome.given ? QStringLiteral("%1 | %2 | %3%4")
                                 .arg(outcome.given->name, QString::number(outcome.given->numericValue, 'g', 12),
                                      outcome.given->unit, outcome.given->needsReview ? QStringLiteral(" [review]") : QString())
                           : QStringLiteral("-"),
             outcome.parts->join(QStringLiteral("; ")));
}

} // namespace orvu::lineshapes
