// Health exports as people save them: delimiters found from the content, people told apart in
// any column, workbooks judged sheet by sheet, each value once, times kept, every left-out row
// counted with its reason. Fixtures: tests/fixtures/sheets/make_saved_exports.py.
#include "intake/HealthDataSheetImporter.h"
#include "model/HealthDateParser.h"

#include "ForeignLocale.h"

#include <QFile>
#include <QMap>
#include <QSet>
#include <QTest>

using namespace orvu;
using Importer = HealthDataSheetImportError;
using ErrorKind = HealthDataSheetImportError::Kind;

Q_DECLARE_METATYPE(orvu::HealthDataSheetImportError)

namespace {

QByteArray fixture(const QString &name)
{
    QFile file(QStringLiteral(ORVU_FIXTURES_DIR "/sheets/") + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    return file.readAll();
}

std::optional<HealthDataSheetImportError> importError(const QByteArray &data, const QString &fileName)
{
    try {
        HealthDataSheetImporter::parse(data, fileName);
    } catch (const HealthDataSheetImportError &error) {
        return error;
    }
    return std::nullopt;
}

// "name=result unit @date" of a value.
QString described(const SheetBiomarker &value)
{
    return value.name + QLatin1Char('=') + value.resultText + (value.unit.isEmpty() ? QString() : QLatin1Char(' ') + value.unit)
         + QLatin1Char('@') + (value.observedAt ? value.observedAt->date().toString(Qt::ISODate) : QStringLiteral("-"));
}

QStringList leftOutTexts(const QList<LeftOutRows> &rows)
{
    QStringList texts;
    for (const LeftOutRows &row : rows)
        texts << row.text();
    return texts;
}

} // namespace

class SheetExportsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // The left-out sentences group their counts as US English does.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }

    // --- delimiters ---------------------------------------------------------------------------

    void delimiterFromTheContent_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("preferred");
        QTest::addColumn<QString>("delimiter");
        QTest::newRow("semicolons with decimal commas")
            << "Datum;Wert\n01.03.2024;5,6\n02.03.2024;5,7\n" << "," << ";";
        QTest::newRow("commas") << "Date,Value\n2024-03-01,5.6\n" << "," << ",";
        QTest::newRow("tabs in a .csv") << "Date\tValue\n2024-03-01\t5.6\n" << "," << "\t";
        QTest::newRow("commas in a .tsv") << "Date,Value\n2024-03-01,5.6\n" << "\t" << ",";
        QTest::newRow("vertical bars") << "Date|Test|Value\n2024-03-01|Glucose|95\n" << "," << "|";
        QTest::newRow("semicolons inside quotes do not count")
            << "Date,Note,Value\n2024-03-01,\"a;b;c\",5\n2024-03-02,\"d\",6\n" << "," << ",";
        QTest::newRow("the most fields win") << "a;b,c;d\n1;2,3;4\n" << "," << ";";
        QTest::newRow("a tie keeps the extension's") << "a;b,c\n1;2,3\n" << "," << ",";
        QTest::newRow("no consistent delimiter keeps the extension's") << "a;b\n1;2;3\n" << "," << ",";
        QTest::newRow("sep line") << "sep=;\nDate,Value;Unit\n" << "," << ";";
        QTest::newRow("quoted sep line") << "\"sep=|\"\r\nDate|Value\n" << "," << "|";
        QTest::newRow("a sep line in capitals") << "SEP=\t\nDate\tValue\n" << "," << "\t";
        QTest::newRow("one column") << "Value\n5\n6\n" << "\t" << "\t";
        QTest::newRow("a title above semicolons")
            << "Laborwerte M\u00E4rz 2024\nDatum;Test;Wert\n01.03.2024;Glukose;92\n02.03.2024;Glukose;95\n" << ","
            << ";";
        QTest::newRow("a title with a comma above semicolons")
            << "Messwerte, Praxis Dr. Berg\n\nDatum;Wert\n01.03.2024;5,6\n02.03.2024;5,7\n03.03.2024;6,1\n" << ","
            << ";";
        QTest::newRow("a title and a blank line above tabs")
            << "Glucose log\n\nDate\tGlucose (mg/dL)\n2024-03-01\t92\n2024-03-02\t95\n" << "," << "\t";
        QTest::newRow("a blank line above a sep line") << "\r\nsep=;\r\nDate;Value\r\n" << "," << ";";
    }

    void delimiterFromTheContent()
    {
        QFETCH(QString, text);
        QFETCH(QString, preferred);
        QFETCH(QString, delimiter);
        QCOMPARE(QString(HealthDataSheetImporter::findDelimiter(text, preferred.at(0))), delimiter);
    }

    // Sheets that spreadsheet programs write in German and French settings import whole: their
    // semicolons, decimal commas, day-first dates (with points too) and a "sep=" line.
    void sheetsAsLocalesWriteThem_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("values");
        QTest::addColumn<QStringList>("first");
        QTest::addColumn<QList<double>>("numbers");
        QTest::newRow("German, byte-order mark, dotted dates")
            << "messwerte_de.csv" << 60
            << QStringList{"Gewicht=71,4 kg@2024-03-01", "Blutzucker=92 mg/dl@2024-03-01", "Puls=60 1/min@2024-03-01"}
            << QList<double>{71.4, 92, 60};
        QTest::newRow("French, sep line, long layout")
            << "analyses_fr.csv" << 12
            << QStringList{"Glycémie=5,40 mmol/L@2024-01-14", "Cholestérol total=5,12 mmol/L@2024-01-14",
                           "Créatinine=78,00 µmol/L@2024-01-14"}
            << QList<double>{5.4, 5.12, 78};
        QTest::newRow("dates with points, commas between fields")
            << "dotted_dates.csv" << 12 << QStringList{"Weight=52.6 kg@2016-04-12", "Pulse=61@2016-04-12"}
            << QList<double>{52.6, 61};
    }

    void sheetsAsLocalesWriteThem()
    {
        QFETCH(QString, file);
        QFETCH(int, values);
        QFETCH(QStringList, first);
        QFETCH(QList<double>, numbers);
        const auto error = importError(fixture(file), file);
        QVERIFY2(!error, qPrintable(error ? error->message() : QString()));
        const ParsedHealthDataSheet parsed = HealthDataSheetImporter::parse(fixture(file), file);
        QCOMPARE(parsed.biomarkers.size(), values);
        QCOMPARE(parsed.kind, DataSheetKind::csv);
        QStringList shown;
        QList<double> read;
        for (qsizetype i = 0; i < first.size(); ++i) {
            shown << described(parsed.biomarkers.at(i));
            read << parsed.biomarkers.at(i).numericValue;
        }
        QCOMPARE(shown, first);
        QCOMPARE(read, numbers);
        QVERIFY(parsed.leftOut.isEmpty());
    }

    // A title or a blank line above a semicolon or a tab sheet's header is no obstacle: the
    // sheet imports whole, from the row below its header.
    void titlesAboveTheHeader_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QStringList>("values");
        QTest::newRow("semicolons under a title")
            << QByteArray("Laborwerte M\xC3\xA4rz 2024\r\nDatum;Untersuchung;Ergebnis;Einheit\r\n"
                          "01.03.2024;Glukose;92;mg/dl\r\n01.03.2024;HbA1c;5,6;%\r\n")
            << "labor.csv" << QStringList{"Glukose=92 mg/dl@2024-03-01", "HbA1c=5,6 %@2024-03-01"};
        QTest::newRow("tabs under a title and a blank line")
            << QByteArray("Glucose log, exported 2024-03-05\n\nDate\tGlucose (mg/dL)\n2024-03-01\t92\n"
                          "2024-03-02\t95\n")
            << "glucose.csv" << QStringList{"Glucose=92 mg/dL@2024-03-01", "Glucose=95 mg/dL@2024-03-02"};
    }

    void titlesAboveTheHeader()
    {
        QFETCH(QByteArray, data);
        QFETCH(QString, fileName);
        QFETCH(QStringList, values);
        const auto error = importError(data, fileName);
        QVERIFY2(!error, qPrintable(error ? error->message() : QString()));
        QStringList shown;
        for (const SheetBiomarker &value : HealthDataSheetImporter::parse(data, fileName).biomarkers)
            shown << described(value);
        QCOMPARE(shown, values);
    }

    // A delimited sheet that is still refused says which delimiter its fields were read with.
    void refusalsNameTheDelimiter_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("sentence");
        QTest::newRow("no table, semicolons")
            << QByteArray("Befund;Kommentar\nunauff\xC3\xA4llig;keine\n") << "befund.csv"
            << "No reliable biomarker rows were detected in this sheet (read with semicolons between its fields). "
               "Include marker/test, result/value, and optional unit/date columns.";
        QTest::newRow("no numbers, commas")
            << QByteArray("Test,Result,Date\nUrine color,yellow,2024-01-05\n") << "urine.csv"
            << "No column of this sheet (read with commas between its fields) holds numbers: Orvu imports numeric "
               "results, such as a result column beside a test column or measurement columns beside a date column.";
        QTest::newRow("no date column, tabs")
            << QByteArray("Participant\tHbA1c (%)\tGlucose (mg/dL)\nP-017\t5.6\t97\n") << "labs.tsv"
            << "This sheet (read with tabs between its fields) has columns of numbers but no date column: Orvu keeps "
               "each value on the day it was measured, so add a date column (such as 2024-01-31) and import the "
               "sheet again.";
    }

    void refusalsNameTheDelimiter()
    {
        QFETCH(QByteArray, data);
        QFETCH(QString, fileName);
        QFETCH(QString, sentence);
        const auto error = importError(data, fileName);
        QVERIFY(error);
        QCOMPARE(error->message(), sentence);
    }

    // --- people -------------------------------------------------------------------------------

    // A header that names a person in a phrase (a hyphen, a compound, a possessive, the little
    // words of six languages set aside) and an identity or a name is a person column: two people
    // under it are refused naming it; one person's rows under the same header import.
    void peopleNamedInPhrases_data()
    {
        QTest::addColumn<QString>("header");
        QTest::newRow("German, hyphen") << "Patienten-ID";
        QTest::newRow("German, compound") << "Patientennummer";
        QTest::newRow("German, number of the participant") << "Nr. des Teilnehmers";
        QTest::newRow("Spanish") << "Nombre del paciente";
        QTest::newRow("Spanish surnames") << "Apellidos";
        QTest::newRow("French") << "Nom du patient";
        QTest::newRow("Italian") << "Nome del paziente";
        QTest::newRow("Portuguese") << "Nome do paciente";
        QTest::newRow("English possessive") << "Patient's name";
        QTest::newRow("English, number") << "Number of the participant";
        QTest::newRow("full name") << "Full name";
    }

    void peopleNamedInPhrases()
    {
        QFETCH(QString, header);
        const auto sheet = [&](const QStringList &people) {
            QByteArray csv = "\"" + header.toUtf8() + "\",Test,Result,Unit,Date\n";
            for (qsizetype i = 0; i < people.size(); ++i)
                csv += people.at(i).toUtf8() + ",Glucose," + QByteArray::number(90 + i) + ",mg/dL,2024-01-0"
                       + QByteArray::number(5 + i) + "\n";
            return csv;
        };
        const auto twoPeople = importError(sheet({"Ana Ruiz", "Luis Gil"}), QStringLiteral("labs.csv"));
        QVERIFY(twoPeople);
        QCOMPARE(*twoPeople, Importer::manyPeople(header, 2));
        const QByteArray onePerson = sheet({"Ana Ruiz", "Ana Ruiz"});
        const auto error = importError(onePerson, QStringLiteral("labs.csv"));
        QVERIFY2(!error, qPrintable(error ? error->message() : QString()));
        QCOMPARE(HealthDataSheetImporter::parse(onePerson, QStringLiteral("labs.csv")).biomarkers.size(), 2);
    }

    // Headers that name no person's identity or name stay measurements or labels.
    void notPeople_data()
    {
        QTest::addColumn<QString>("header");
        QTest::newRow("a person's measure") << "Patient weight";
        QTest::newRow("a code of a test") << "Test code";
        QTest::newRow("a row number") << "Nr.";
        QTest::newRow("a count of participants") << "Participants";
    }

    void notPeople()
    {
        QFETCH(QString, header);
        const QByteArray csv = "Date,\"" + header.toUtf8() + "\",Glucose (mg/dL)\n2024-01-05,A1,92\n2024-01-06,B2,95\n";
        const auto error = importError(csv, QStringLiteral("labs.csv"));
        QVERIFY2(!error, qPrintable(error ? error->message() : QString()));
    }

    void peopleByTheirColumn_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("column"); // empty: one person, the sheet imports
        QTest::addColumn<int>("people");
        QTest::newRow("a study's PtID column") << fixture("participants_ptid.csv") << "study.csv" << "PtID" << 174;
        QTest::newRow("a name written three ways is one person")
            << fixture("one_name_three_ways.csv") << "labs.csv" << QString() << 0;
        QTest::newRow("accents folded")
            << QByteArray("Name,Test,Result,Date\nJosé Núñez,TSH,2.1,2024-01-05\nJose Nunez,TSH,2.3,2024-06-05\n")
            << "labs.csv" << QString() << 0;
        QTest::newRow("German patient number")
            << QByteArray("Patientennummer;Untersuchung;Ergebnis;Einheit;Datum\n4711;Glukose;92;mg/dl;05.01.2024\n"
                          "4712;Glukose;131;mg/dl;05.01.2024\n")
            << "labor.csv" << "Patientennummer" << 2;
        QTest::newRow("French patient")
            << QByteArray("Patient;Examen;Résultat;Date\nDupont;Glycémie;5,4;14/01/2024\nMartin;Glycémie;6,1;14/01/2024\n")
            << "analyses.csv" << "Patient" << 2;
        QTest::newRow("Italian paziente")
            << QByteArray("Paziente;Esame;Risultato;Data\nRossi;Glucosio;92;2024-01-05\nBianchi;Glucosio;97;2024-01-05\n")
            << "esami.csv" << "Paziente" << 2;
        QTest::newRow("Spanish usuario")
            << QByteArray("Usuario,Fecha,Pasos\nu1,2024-01-05,9000\nu2,2024-01-05,7000\n") << "pasos.csv" << "Usuario" << 2;
        QTest::newRow("Portuguese número do participante")
            << QByteArray("Nº participante;Data;Glicose (mg/dL)\n1;2024-01-05;92\n2;2024-01-05;97\n")
            << "glicose.csv" << "Nº participante" << 2;
        QTest::newRow("PT alone is a test, not a person")
            << QByteArray("Date,PT (s),INR\n2024-01-05,12.1,1.0\n2024-02-05,12.6,1.1\n") << "coag.csv" << QString() << 0;
        // A column that names nothing: its values split the rows into blocks of the same measures
        // on the same dates, with other numbers.
        QByteArray blocks = "Code,Date,Steps,Calories,Minutes\n";
        QByteArray meals = "Meal,Date,Glucose (mg/dL),Insulin (U),Carbs (g)\n";
        for (const char *code : {"AX-1", "BQ-7"}) {
            for (int day = 1; day <= 4; ++day)
                blocks += QByteArray(code) + ",2024-01-0" + QByteArray::number(day) + ","
                          + QByteArray::number(8000 + day * 100 + code[0]) + "," + QByteArray::number(1900 + day) + ","
                          + QByteArray::number(30 + code[1] % 7) + "\n";
        }
        for (int day = 1; day <= 4; ++day) {
            for (const char *meal : {"Breakfast", "Lunch", "Dinner"})
                meals += QByteArray(meal) + ",2024-01-0" + QByteArray::number(day) + ","
                         + QByteArray::number(90 + meal[0] % 30 + day) + "," + QByteArray::number(meal[0] % 9)
                         + "," + QByteArray::number(40 + meal[1] % 20) + "\n";
        }
        QTest::newRow("blocks of people under a code column") << blocks << "steps.csv" << "Code" << 2;
        QTest::newRow("meals alternating over a day are no people") << meals << "meals.csv" << QString() << 0;
    }

    void peopleByTheirColumn()
    {
        QFETCH(QByteArray, data);
        QFETCH(QString, fileName);
        QFETCH(QString, column);
        QFETCH(int, people);
        const auto error = importError(data, fileName);
        if (column.isEmpty()) {
            QVERIFY2(!error, qPrintable(error ? error->message() : QString()));
            QVERIFY(!HealthDataSheetImporter::parse(data, fileName).biomarkers.isEmpty());
            return;
        }
        QVERIFY(error);
        QCOMPARE(*error, Importer::manyPeople(column, people));
    }

    void theStudySheetNamesItsPeople()
    {
        const auto error = importError(fixture(QStringLiteral("participants_ptid.csv")), QStringLiteral("study.csv"));
        QVERIFY(error);
        QCOMPARE(error->message(),
                 QStringLiteral("This sheet holds values of 174 people (column PtID): Orvu keeps one person's record, "
                                "so import a sheet with only one person's rows."));
    }

    // --- workbooks, sheet by sheet ---------------------------------------------------------------

    // A workbook gives what each of its sheets gives; a sheet that repeats another is read once,
    // and every sheet that gave nothing is named with its reason.
    void workbooksSheetBySheet_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("values");
        QTest::addColumn<QStringList>("sheetsRead");
        QTest::addColumn<QStringList>("skipped");
        QTest::newRow("an analysis copy read once")
            << "readings_with_copy.xlsx" << 90 << QStringList{"Data"}
            << QStringList{"Sheet \u201CSoln\u201D skipped: it repeats sheet \u201CData\u201D (the same dates, names and values)",
                           "Sheet \u201CNotes\u201D skipped: no table of results"};
        QTest::newRow("one person's sleep workbook")
            << "sleep_one_person.xlsx" << 75 << QStringList{"sleepDay"}
            << QStringList{"Sheet \u201CSummary\u201D skipped: no date column",
                           "Sheet \u201CNotes\u201D skipped: no table of results"};
    }

    void workbooksSheetBySheet()
    {
        QFETCH(QString, file);
        QFETCH(int, values);
        QFETCH(QStringList, sheetsRead);
        QFETCH(QStringList, skipped);
        const auto error = importError(fixture(file), file);
        QVERIFY2(!error, qPrintable(error ? error->message() : QString()));
        const ParsedHealthDataSheet parsed = HealthDataSheetImporter::parse(fixture(file), file);
        QCOMPARE(parsed.biomarkers.size(), values);
        QSet<QString> sheets;
        QSet<QString> distinct;
        for (const SheetBiomarker &value : parsed.biomarkers) {
            sheets.insert(value.sourceSheet);
            distinct.insert(described(value));
        }
        QCOMPARE(sheets, QSet<QString>(sheetsRead.cbegin(), sheetsRead.cend()));
        // Each value once.
        QCOMPARE(distinct.size(), values);
        QStringList said;
        for (const SkippedSheet &sheet : parsed.skippedSheets)
            said << sheet.text();
        QCOMPARE(said, skipped);
    }

    // A workbook that gives nothing is refused for the reason of the sheet that came closest,
    // which the sentence names.
    void workbookRefusalsNameTheirSheet_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<HealthDataSheetImportError>("expected");
        QTest::addColumn<QString>("sentence");
        QTest::newRow("24 people in two sheets")
            << "sleep_24_people.xlsx"
            << Importer::manyPeople(QStringLiteral("Id"), 24).inSheets({QStringLiteral("sleepDay"), QStringLiteral("Summary")})
            << "Sheets \u201CsleepDay\u201D and \u201CSummary\u201D hold values of 24 people (column Id): Orvu keeps one "
               "person's record, so import a sheet with only one person's rows.";
        QTest::newRow("a lab table without dates")
            << "lab_table_without_dates.xlsx" << Importer(ErrorKind::noDateColumn).inSheet(QStringLiteral("Labs"))
            << "Sheet \u201CLabs\u201D has columns of numbers but no date column: Orvu keeps each value on the day it "
               "was measured, so add a date column (such as 2024-01-31) and import the sheet again.";
    }

    void workbookRefusalsNameTheirSheet()
    {
        QFETCH(QString, file);
        QFETCH(HealthDataSheetImportError, expected);
        QFETCH(QString, sentence);
        const auto error = importError(fixture(file), file);
        QVERIFY(error);
        QCOMPARE(*error, expected);
        QCOMPARE(error->message(), sentence);
    }

    // --- times ------------------------------------------------------------------------------------

    // A continuous-glucose export's readings keep their times: 37 apart each day.
    void readingsKeepTheirTimes()
    {
        const ParsedHealthDataSheet parsed =
            HealthDataSheetImporter::parse(fixture(QStringLiteral("cgm_readings.tsv")), QStringLiteral("cgm.tsv"));
        QCOMPARE(parsed.biomarkers.size(), 111);
        QMap<QDate, QSet<QTime>> times;
        for (const SheetBiomarker &value : parsed.biomarkers) {
            QVERIFY(value.observedAt);
            QVERIFY(HealthDateParser::hasWrittenTime(*value.observedAt));
            times[value.observedAt->date()].insert(value.observedAt->time());
        }
        QCOMPARE(times.keys(), (QList<QDate>{QDate(2017, 3, 18), QDate(2017, 3, 19), QDate(2017, 3, 20)}));
        for (const QSet<QTime> &day : std::as_const(times)) {
            QCOMPARE(day.size(), 37);
            QVERIFY(day.contains(QTime(7, 0)));
            QVERIFY(day.contains(QTime(7, 55)));
            QVERIFY(day.contains(QTime(10, 0)));
        }
        // In sheet order, five minutes apart within a day.
        QCOMPARE(parsed.biomarkers.at(1).observedAt->toSecsSinceEpoch()
                     - parsed.biomarkers.at(0).observedAt->toSecsSinceEpoch(),
                 300);
    }

    // --- rows left out ----------------------------------------------------------------------------

    // Every data row that gives no value is counted with its reason; an answer in words never
    // becomes a number, and a question's answer is no measurement.
    void leftOutRowsAreCounted_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("leftOut");
        QTest::newRow("a synthetic patient's observations")
            << fixture("observations_one_person.csv") << "observations.csv"
            << QStringList{"Body Height", "Body Weight", "Systolic Blood Pressure", "Glucose",
                           "Hemoglobin A1c/Hemoglobin.total in Blood"}
            << QStringList{"5 text rows left out: answers without a number",
                           "20 survey answers left out: answers to questions, not measurements"};
        // (Four answers in words a visit, three of them filed as survey answers; the income
        // question's answer is a number, in the survey category too.)
        QTest::newRow("survey rows by their category, whatever their value")
            << QByteArray("DATE,CATEGORY,DESCRIPTION,VALUE,UNITS\n"
                          "2019-03-02T10:12:05Z,vital-signs,Body Weight,74.3,kg\n"
                          "2019-03-02T10:12:05Z,survey,Total income of all family members,118452,/a\n"
                          "2019-03-02T10:12:05Z,Questionnaire,PHQ-9 total score,4,{score}\n"
                          "2019-03-02T10:12:05Z,laboratory,Glucose,91,mg/dL\n"
                          "2020-03-04T09:01:00Z,survey,Total income of all family members,120003,/a\n")
            << "observations.csv" << QStringList{"Body Weight", "Glucose"}
            << QStringList{"3 survey answers left out: answers to questions, not measurements"};
        QTest::newRow("empty results, no names, yes/no")
            << QByteArray("Test,Result,Date\nGlucose,95,2024-01-05\nSodium,,2024-01-05\n,140,2024-01-05\n"
                          "Fasting,yes,2024-01-05\nFasting,no,2024-02-05\n")
            << "labs.csv" << QStringList{"Glucose"}
            << QStringList{"1 row left out: no result", "1 row left out: no marker name",
                           "2 yes/no rows left out: flags, not measurements"};
        QTest::newRow("a wide sheet's text rows and unread dates")
            << QByteArray("Date,Weight (kg),Note\n2024-01-05,71.2,\n2024-01-06,,sick\nlast week,70.9,\n"
                          "Source: scale export,,\n")
            << "weights.csv" << QStringList{"Weight"}
            << QStringList{"2 text rows left out: answers without a number",
                           "1 row left out: a date Orvu could not read"};
    }

    void leftOutRowsAreCounted()
    {
        QFETCH(QByteArray, data);
        QFETCH(QString, fileName);
        QFETCH(QStringList, names);
        QFETCH(QStringList, leftOut);
        const ParsedHealthDataSheet parsed = HealthDataSheetImporter::parse(data, fileName);
        QSet<QString> found;
        for (const SheetBiomarker &value : parsed.biomarkers)
            found.insert(value.name);
        QCOMPARE(found, QSet<QString>(names.cbegin(), names.cend()));
        QCOMPARE(leftOutTexts(parsed.leftOut), leftOut);
        // Every data row is read or counted out.
        qint64 counted = 0;
        for (const LeftOutRows &rows : parsed.leftOut)
            counted += rows.rows;
        QSet<qint64> rowsRead;
        for (const SheetBiomarker &value : parsed.biomarkers)
            rowsRead.insert(value.sourceRow);
        QCOMPARE(rowsRead.size() + counted, parsed.dataRowCount);
    }

    // A sheet past the row cap says how many data rows it read and how many it left, and the
    // two add up to the data rows the file holds: the header row is one of the rows read.
    void rowCapCountsAddUp()
    {
        QByteArray csv = "Date,Glucose (mg/dL)\n";
        for (int r = 0; r < 20'050; ++r)
            csv += QDate(2020, 1, 1).addDays(r / 5).toString(Qt::ISODate).toLatin1() + ","
                   + QByteArray::number(80 + r % 40) + "\n";
        const ParsedHealthDataSheet parsed = HealthDataSheetImporter::parse(csv, QStringLiteral("glucose.csv"));
        QCOMPARE(parsed.dataRowCount, 19'999);
        QCOMPARE(parsed.tableRowCount, 20'050);
        QCOMPARE(parsed.readRowCount(), 19'999);
        QCOMPARE(leftOutTexts(parsed.leftOut),
                 QStringList{"51 rows left out: Orvu reads the first 20,000 rows of a sheet, its header row among them"});
        QCOMPARE(parsed.readRowCount() + parsed.leftOut.constFirst().rows, parsed.tableRowCount);
        QCOMPARE(parsed.biomarkers.size(), 19'999);
    }

    // --- dates ------------------------------------------------------------------------------------

    // A date column of a workbook's date cells and date texts is a date column. Its texts are
    // read in the sheet's own style (day first: their days exceed 12), in the century its cells
    // show; the cells, which a month-first reading made of the same sheet's days up to the 12th,
    // are put back on their days. Every night is on its own day.
    void mixedDateCellsAndTexts()
    {
        const QString file = QStringLiteral("sleep_mixed_dates.xlsx");
        const auto error = importError(fixture(file), file);
        QVERIFY2(!error, qPrintable(error ? error->message() : QString()));
        const ParsedHealthDataSheet parsed = HealthDataSheetImporter::parse(fixture(file), file);
        // 28 nights of 31, three values each.
        QCOMPARE(parsed.biomarkers.size(), 84);
        QMap<QDate, int> perDay;
        for (const SheetBiomarker &value : parsed.biomarkers) {
            QVERIFY(value.observedAt);
            perDay[value.observedAt->date()] += 1;
        }
        QCOMPARE(perDay.size(), 28);
        QCOMPARE(perDay.firstKey(), QDate(2016, 4, 12));
        QCOMPARE(perDay.lastKey(), QDate(2016, 5, 12));
        for (const int values : std::as_const(perDay))
            QCOMPARE(values, 3);
        // A date cell (12 April, stored as 4 December) and a date text ("13/04/16") on their days.
        QCOMPARE(described(parsed.biomarkers.at(1)), QStringLiteral("TotalMinutesAsleep=360@2016-04-12"));
        QCOMPARE(described(parsed.biomarkers.at(4)), QStringLiteral("TotalMinutesAsleep=389@2016-04-13"));
        QVERIFY(parsed.leftOut.isEmpty());
    }

    // Two-digit years alone show no century: such a column stays unread, and says so.
    void shortYearsAloneStayUnread()
    {
        const auto error = importError(QByteArray("SleepDay,TotalMinutesAsleep\n13/04/16,389\n14/04/16,418\n"),
                                       QStringLiteral("sleep.csv"));
        QVERIFY(error);
        QCOMPARE(*error, Importer::unreadDates(QStringLiteral("SleepDay"), QStringLiteral("13/04/16")));
    }

    // --- copies ----------------------------------------------------------------------------------

    // A sheet whose names and values repeat another's row for row is read once, whatever its
    // dates; where they differ, the sheet's note says so, and the first sheet's dates are kept.
    void copiesWithRetypedDatesAreReadOnce()
    {
        const QString file = QStringLiteral("weight_with_retyped_copy.xlsx");
        const auto error = importError(fixture(file), file);
        QVERIFY2(!error, qPrintable(error ? error->message() : QString()));
        const ParsedHealthDataSheet parsed = HealthDataSheetImporter::parse(fixture(file), file);
        // 30 weigh-ins of three values, each once.
        QCOMPARE(parsed.biomarkers.size(), 90);
        QSet<QString> distinct;
        for (const SheetBiomarker &value : parsed.biomarkers) {
            QCOMPARE(value.sourceSheet, QStringLiteral("Weights"));
            QVERIFY(value.observedAt && value.observedAt->date() < QDate(2016, 5, 12));
            distinct.insert(described(value));
        }
        QCOMPARE(distinct.size(), 90);
        QCOMPARE(parsed.skippedSheets.size(), 1);
        // Of its 12 dates up to the 12th, 5 May stays itself.
        QCOMPARE(parsed.skippedSheets.constFirst().otherDates, 11);
        QCOMPARE(parsed.skippedSheets.constFirst().text(),
                 QStringLiteral("Sheet \u201CCopy\u201D skipped: it repeats sheet \u201CWeights\u201D row for row (the "
                                "same names and values), and 11 rows repeat sheet \u201CWeights\u201D on other dates: the "
                                "first sheet's dates are kept"));
        QVERIFY(parsed.leftOut.isEmpty());
        // The count is kept with the record, and only when set.
        const SkippedSheet skipped = parsed.skippedSheets.constFirst();
        QCOMPARE(SkippedSheet::fromJson(skipped.toJson()), skipped);
        SkippedSheet same = skipped;
        same.otherDates = 0;
        QVERIFY(!same.toJson().contains(QStringLiteral("otherDates")));
    }

    void wordsAroundANumberMakeNoValue_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("number"); // NaN: none
        const double none = std::numeric_limits<double>::quiet_NaN();
        QTest::newRow("an answer") << "5 or more times a week" << none;
        QTest::newRow("a count of things") << "2 cups of coffee" << none;
        QTest::newRow("a unit and a flag") << "95 mg/dL H" << 95.0;
        QTest::newRow("a normal mark") << "4.1 N" << 4.1;
        QTest::newRow("a bracketed flag") << "5.6 mmol/L (H)" << 5.6;
        QTest::newRow("a schedule unit") << "3 times/week" << 3.0;
    }

    void wordsAroundANumberMakeNoValue()
    {
        QFETCH(QString, text);
        QFETCH(double, number);
        const auto read = HealthDataSheetImporter::numericValue(text);
        if (std::isnan(number))
            QVERIFY2(!read, qPrintable(QString::number(read.value_or(0))));
        else
            QCOMPARE(read, std::optional<double>(number));
    }

    // A number that reads two plausible ways keeps its row marked for review.
    void doubtfulNumbersAreMarked()
    {
        const ParsedHealthDataSheet parsed = HealthDataSheetImporter::parse(
            fixture(QStringLiteral("decimal_text_cells.csv")), QStringLiteral("esami.csv"));
        QStringList marked;
        for (const SheetBiomarker &value : parsed.biomarkers) {
            if (value.needsReview)
                marked << value.name + QLatin1Char('=') + value.resultText;
        }
        // The sheet writes decimal commas and groups with a point ("250.000" per mm3): a point
        // before three digits reads both ways there; its commas are decimal commas only. The
        // strip's specific gravity is decided by the span of specific gravity (1.020, not 1020);
        // nothing decides the instrument's, whose name no table knows.
        QCOMPARE(marked, (QStringList{"Peso specifico (strumento)=1.025"}));
        // The mark is kept with the row, and only when set.
        const SheetBiomarker first = parsed.biomarkers.constFirst();
        QVERIFY(!first.toJson().contains(QStringLiteral("needsReview")));
        for (const SheetBiomarker &value : parsed.biomarkers)
            QCOMPARE(SheetBiomarker::fromJson(value.toJson()), value);
    }
};

ORVU_TEST_MAIN_WITH_FOREIGN_LOCALE(SheetExportsTest)

#include "tst_sheetexports.moc"
