// The table of laboratory names: how a printed name finds its analyte, how a misread one is
// repaired, and that the table itself is consistent.
#include "model/LabNames.h"

#include <QTest>

using namespace orvu;

class LabNamesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void everyListedNameFindsItsOwnAnalyte()
    {
        const auto names = LabNames::listedNames();
        QVERIFY2(LabNames::canonicalNames().size() >= 200, "the analyte table did not load");
        QStringList clashes;
        for (const auto &[name, canonical] : names) {
            const auto found = LabNames::canonicalName(name);
            if (found != canonical)
                clashes << QStringLiteral("%1 -> %2 (listed under %3)").arg(name, found.value_or(QStringLiteral("none")), canonical);
        }
        QVERIFY2(clashes.isEmpty(), qPrintable(clashes.join(QLatin1Char('\n'))));
    }

    void canonicalName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("canonical"); // empty: not an analyte
        const std::initializer_list<std::pair<const char *, const char *>> rows{
            // as printed, in the languages of the table
            {"Haemoglobin", "Hemoglobin"}, {"HÄMOGLOBIN", "Hemoglobin"}, {"Emoglobina", "Hemoglobin"},
            {"Hémoglobine", "Hemoglobin"}, {"Hamoglobin", "Hemoglobin"}, {"tsh", "TSH"},
            {"Thyroid Stimulating Hormone", "TSH"}, {"Hemoglobin A1c", "HbA1c"}, {"HBA1C", "HbA1c"},
            {"Emoglobina glicata", "HbA1c"}, {"eGFR", "eGFR"}, {"Filtrado glomerular estimado", "eGFR"},
            {"25 (OH) Vitamin D", "Vitamin D"}, {"25-OH-Vitamin D3", "Vitamin D"}, {"Vitamina D (25-OH)", "Vitamin D"},
            {"CA 19-9", "CA 19-9"}, {"ca19-9", "CA 19-9"}, {"Leukozyten", "WBC"}, {"Globuli bianchi", "WBC"},
            {"Plaquetas", "Platelets"}, {"SGPT", "ALT"}, {"Transaminasi GPT", "ALT"}, {"Gamma-GT", "GGT"},
            // methods, specimens, other names of the analyte in brackets, qualifiers after a comma
            {"HbA1c (HPLC)", "HbA1c"}, {"Serum sodium", "Sodium"}, {"Thyroid Stimulating Hormone (TSH) (CLIA)", "TSH"},
            {"Total Leucocyte Count (TLC) (Electrical Impedence)", "WBC"}, {"D-DIMER, QUANT", "D-Dimer"},
            {"Glucose - Fasting (Hexokinase)", "Glucose"}, {"LDL Cholesterol (Calculated)", "LDL Cholesterol"},
            {"Cholestérol LDL calculé", "LDL Cholesterol"}, {"TESTOSTERONE, TOTAL, MS", "Testosterone"},
            {"Folate (serum)", "Folate"}, {"Mean Corpuscular Volume (MCV)", "MCV"},
            // a description no table knows with an analyte's acronym in brackets at its end
            {"CONTENUTO MEDIO DI HB (MCH)", "MCH"}, {"VOLUME GLOBULARE MEDIO (MCV)", "MCV"},
            {"Indice di anisocitosi (RDW)", "RDW"}, {"Something (MCV) else", ""}, {"Ratio 2 (MCV)", ""},
            // a differential count's count and share
            {"Neutrophils", "Neutrophils %"}, {"NEUTROFILI #", "Neutrophils #"}, {"NEUTROFILI %", "Neutrophils %"},
            {"Absolute Neutrophils", "Neutrophils #"}, {"Neutrophils abs.", "Neutrophils #"},
            {"Eosinophils absolute", "Eosinophils #"}, {"Linfociti assoluti", "Lymphocytes #"}, {"NEUT#", "Neutrophils #"},
            {"LYMPH%", "Lymphocytes %"}, {"% Monocytes", "Monocytes %"}, {"Basophils (abs)", "Basophils #"},
            {"Hematocrit %", "Hematocrit"}, {"Platelet count", "Platelets"},
            {"Haemoglobin (LOINC: 718-7)", "Hemoglobin"}, {"Triglycerides LOINC 2571-8", "Triglycerides"},
            // a qualifier that changes what was measured stays part of the name
            {"Bilirubin (direct)", "Direct Bilirubin"}, {"Bilirubin, total", "Total Bilirubin"},
            // specimen prefixes: blood ones are dropped, a urine one names the urine test or none
            {"S-Creatinine", "Creatinine"}, {"fP-Glucose", "Glucose"}, {"P-Natrium", "Sodium"},
            {"U-Creatinine", "Urine Creatinine"}, {"U-Natrium", "Urine Sodium"}, {"U-Glucose", ""}, {"p-ANCA", ""},
            {"B-Lymphocytes", ""},
            // synonyms apart by semicolons name one analyte, or none when they disagree
            {"Vitamin B12; Cyanocobalamin, Serum", "Vitamin B12"}, {"Creatinine; Urine creatinine", ""},
            {"Peso specifico (refrattometro)", "Specific Gravity"},
            // not analytes
            {"Vitamin D3", ""}, {"Aspirin", ""}, {"Sysmex XN", ""}, {"Client Code", ""}, {"Desirable", ""},
            {"Metformin", ""}, {"Ward", ""}, {"Hemoglobin goal", ""}, {"", ""}};
        for (const auto &[name, canonical] : rows)
            QTest::newRow(name) << QString::fromUtf8(name) << QString::fromUtf8(canonical);
    }

    void canonicalName()
    {
        QFETCH(QString, name);
        QFETCH(QString, canonical);
        QCOMPARE(LabNames::canonicalName(name).value_or(QString()), canonical);
        QCOMPARE(LabNames::isKnown(name), !canonical.isEmpty());
    }

    // A differential named without a marker is its count in a count's unit, its share in percent;
    // a marker holds over the unit, and other analytes keep their name whatever the unit.
    void canonicalNameInUnit_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("canonical");
        QTest::newRow("a count per litre") << "Neutrophils" << "x10^9/L" << "Neutrophils #";
        QTest::newRow("a count per microlitre in superscripts") << "NEUTROFILI" << "\u00d710\u00b3/\u00b5L" << "Neutrophils #";
        QTest::newRow("cells per cubic millimetre") << "Linfociti" << "/mm3" << "Lymphocytes #";
        QTest::newRow("percent") << "PMN" << "%" << "Neutrophils %";
        QTest::newRow("a marker in words holds over the unit") << "Absolute Neutrophils" << "%" << "Neutrophils #";
        QTest::newRow("no unit") << "Monocytes" << "" << "Monocytes %";
        QTest::newRow("a marker holds over the unit") << "Eosinophils #" << "%" << "Eosinophils #";
        QTest::newRow("another analyte") << "Hemoglobin" << "%" << "Hemoglobin";
        QTest::newRow("not an analyte") << "Steps" << "/day" << "";
    }

    void canonicalNameInUnit()
    {
        QFETCH(QString, name);
        QFETCH(QString, unit);
        QFETCH(QString, canonical);
        QCOMPARE(LabNames::canonicalName(name, unit).value_or(QString()), canonical);
    }

    void repairedName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("repaired"); // empty: none
        const std::initializer_list<std::pair<const char *, const char *>> rows{
            {"Hbaic", "HbA1c"}, {"HbAlc", "HbA1c"}, {"Creatlnine", "Creatinine"}, {"Sodiurn", "Sodium"},
            {"Ferrltin", "Ferritin"}, {"Potasium", "Potassium"}, {"Hemoglobln", "Hemoglobin"},
            // known as written, too short, or near nothing
            {"HbA1c", ""}, {"Ferritin", ""}, {"LDH", ""}, {"Xyz", ""}, {"Wellness score", ""}, {"Aspirin", ""},
            // one letter from another analyte's name, but holding a known name of its own
            {"Total NRBC count", ""},
            // a letter another test differs by is no misreading: another real test, a specimen,
            // a time of day
            {"Homocystine", ""}, {"UCreatinine", ""}, {"U-Creatinine", ""}, {"Cortisol (8 AM)", ""}};
        for (const auto &[name, repaired] : rows)
            QTest::newRow(name) << QString::fromUtf8(name) << QString::fromUtf8(repaired);
    }

    void repairedName()
    {
        QFETCH(QString, name);
        QFETCH(QString, repaired);
        QCOMPARE(LabNames::repairedName(name).value_or(QString()), repaired);
    }

    void withoutCodeAnnotations_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        QTest::newRow("bracketed LOINC") << "Haemoglobin (LOINC: 718-7)" << "Haemoglobin";
        QTest::newRow("square brackets") << "HDL Cholesterol [LOINC: 2085-9]" << "HDL Cholesterol";
        QTest::newRow("trailing code") << "Triglycerides LOINC 2571-8" << "Triglycerides";
        QTest::newRow("CPT in the middle") << "Complete blood count (CPT 85025) panel" << "Complete blood count panel";
        QTest::newRow("a method stays") << "HbA1c (HPLC)" << "HbA1c (HPLC)";
        QTest::newRow("loin is no code") << "Sirloin 2" << "Sirloin 2";
    }

    void withoutCodeAnnotations()
    {
        QFETCH(QString, name);
        QFETCH(QString, expected);
        QCOMPARE(LabNames::withoutCodeAnnotations(name), expected);
    }

    void knownNameLength_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<qsizetype>("length");
        QTest::newRow("tumour marker with a range-like number") << "CA 19-9 < 2.0 U/mL" << qsizetype(2);
        QTest::newRow("number of its own") << "CA 125 14.2 U/mL" << qsizetype(2);
        QTest::newRow("opening number") << "25 (OH) Vitamin D (CLIA) 18.4 ng/mL" << qsizetype(5);
        QTest::newRow("longest wins") << "Vitamin B12 245 pg/mL" << qsizetype(2);
        QTest::newRow("unknown") << "Sysmex XN 1000" << qsizetype(0);
    }

    void knownNameLength()
    {
        QFETCH(QString, line);
        QFETCH(qsizetype, length);
        QCOMPARE(LabNames::knownNameLength(line.split(QLatin1Char(' '))), length);
    }

    void acronym_data()
    {
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("expected"); // empty: none
        QTest::newRow("hba1c") << "hba1c" << "HbA1c";
        QTest::newRow("Egfr") << "Egfr" << "eGFR";
        QTest::newRow("tsh") << "tsh" << "TSH";
        QTest::newRow("Ldl") << "Ldl" << "LDL";
        QTest::newRow("ph") << "ph" << "pH";
        QTest::newRow("an ordinary word") << "cholesterol" << "";
        QTest::newRow("written two ways (CA, Ca)") << "ca" << "";
    }

    void acronym()
    {
        QFETCH(QString, word);
        QFETCH(QString, expected);
        QCOMPARE(LabNames::acronym(word).value_or(QString()), expected);
    }

    void keyIgnoresCaseAccentsAndPunctuation()
    {
        QCOMPARE(LabNames::key(u"25-OH Vitamin D"), LabNames::key(u"25 (oh) VITAMIN d"));
        QCOMPARE(LabNames::key(u"Hämoglobin"), QStringLiteral("hamoglobin"));
        QCOMPARE(LabNames::key(u"Harnsäure gesamt"), QStringLiteral("harnsauregesamt"));
        QCOMPARE(LabNames::key(u"Straße"), QStringLiteral("strasse"));
    }
};

QTEST_GUILESS_MAIN(LabNamesTest)
#include "tst_labnames.moc"
