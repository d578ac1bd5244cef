#include "DocumentFixtures.h"
#include "intake/PdfTypesetter.h"
#include "intake/ReportDocumentProcessor.h"

#include <QTest>

using namespace orvu;
using Kind = ReportDocumentError::Kind;

Q_DECLARE_METATYPE(orvu::HealthReportSourceKind)
Q_DECLARE_METATYPE(orvu::ReportDocumentError::Kind)

namespace {

std::optional<Kind> failureOf(const QByteArray &data, HealthReportSourceKind kind)
{
    try {
        ReportDocumentProcessor::analysisPDF(data, kind);
    } catch (const ReportDocumentError &error) {
        return error.kind();
    }
    return std::nullopt;
}

void verifyLetterPages(const QByteArray &pdf, int pages)
{
    const auto info = fixtures::run(QStringLiteral("pdfinfo"),
                                    {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                     QString::number(pages), QStringLiteral("-box"),
                                     fixtures::writeTemporary(pdf, QStringLiteral("boxes.pdf"))});
    QVERIFY(info);
    const QString text = QString::fromUtf8(*info);
    QCOMPARE(fixtures::pdfPageCount(pdf), pages);
    QCOMPARE(text.count(QRegularExpression(QStringLiteral("MediaBox:\\s+0\\.00\\s+0\\.00\\s+612\\.00\\s+792\\.00"))),
             pages);
}

} // namespace

class AnalysisPdfTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void pdfPassesThroughUnchanged_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::newRow("text pdf") << fixtures::read("text-report.pdf");
        QTest::newRow("scanned pdf") << fixtures::read("scanned-report.pdf");
        // The page limit belongs to validation and extraction, not to the analysis PDF.
        QTest::newRow("more than 500 pages") << fixtures::joinedBlankPdf(501);
    }

    void pdfPassesThroughUnchanged()
    {
        QFETCH(QByteArray, data);
        QCOMPARE(ReportDocumentProcessor::analysisPDF(data, HealthReportSourceKind::pdf), data);
    }

    void failures_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<HealthReportSourceKind>("kind");
        QTest::addColumn<Kind>("error");
        QTest::newRow("pdf that does not open") << QByteArray("%PDF-1.7 broken") << HealthReportSourceKind::pdf
                                                << Kind::unreadablePDF;
        QTest::newRow("image that does not decode") << QByteArray("GIF89a not really")
                                                    << HealthReportSourceKind::image << Kind::unreadableImage;
        QTest::newRow("image over 50 megapixels") << fixtures::pngHeader(8000, 8000)
                                                  << HealthReportSourceKind::image << Kind::imageTooLarge;
        QTest::newRow("text neither utf-8 nor utf-16") << QByteArray("\xFF\xFE\x41") << HealthReportSourceKind::text
                                                       << Kind::unreadableText;
        QTest::newRow("empty text draws no page") << QByteArray() << HealthReportSourceKind::markdown
                                                  << Kind::conversionFailed;
        // 30000 one-character lines need far more than 300 pages.
        QTest::newRow("more than 300 pages") << QByteArray("x\n").repeated(30000) << HealthReportSourceKind::text
                                             << Kind::conversionFailed;
    }

    void failures()
    {
        QFETCH(QByteArray, data);
        QFETCH(HealthReportSourceKind, kind);
        QFETCH(Kind, error);
        const auto failure = failureOf(data, kind);
        QVERIFY(failure.has_value());
        QCOMPARE(*failure, error);
    }

    // The image is scaled, aspect kept, until it touches the page inset by 28 points on two
    // sides, and centred at (306, 396).
    void imagePlacement_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QRectF>("expected"); // points, top-left origin
        QTest::addColumn<QSize>("embedded");  // pixels of the image in the PDF
        QTest::newRow("4000 x 3000 photo") << QSize(4000, 3000) << QRectF(28, 187.5, 556, 417) << QSize(4000, 3000);
        QTest::newRow("100 x 100 enlarged") << QSize(100, 100) << QRectF(28, 118, 556, 556) << QSize(100, 100);
        QTest::newRow("6000 x 8000 decoded at 4096") << QSize(6000, 8000) << QRectF(30, 28, 552, 736)
                                                     << QSize(3072, 4096);
    }

    void imagePlacement()
    {
        QFETCH(QSize, size);
        QFETCH(QRectF, expected);
        QFETCH(QSize, embedded);
        QImage image(size, QImage::Format_Grayscale8);
        image.fill(0);
        const QByteArray pdf = ReportDocumentProcessor::analysisPDF(fixtures::encode(image, "png"),
                                                                    HealthReportSourceKind::image);
        verifyLetterPages(pdf, 1);

        const auto list = fixtures::run(QStringLiteral("pdfimages"),
                                        {QStringLiteral("-list"), fixtures::writeTemporary(pdf, QStringLiteral("img.pdf"))});
        QVERIFY(list);
        const QStringList rows = QString::fromUtf8(*list).split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(rows.size(), 3); // two header lines, one image
        const QStringList columns = rows.last().split(u' ', Qt::SkipEmptyParts);
        QCOMPARE(QSize(columns.at(3).toInt(), columns.at(4).toInt()), embedded);

        const int dpi = 144;
        const QRectF drawn = fixtures::darkBox(fixtures::renderPage(pdf, 1, dpi), dpi);
        const double tolerance = 1.0;
        QVERIFY2(qAbs(drawn.left() - expected.left()) <= tolerance
                     && qAbs(drawn.top() - expected.top()) <= tolerance
                     && qAbs(drawn.right() - expected.right()) <= tolerance
                     && qAbs(drawn.bottom() - expected.bottom()) <= tolerance,
                 qPrintable(QStringLiteral("drawn at %1,%2 %3x%4")
                                .arg(drawn.left()).arg(drawn.top()).arg(drawn.width()).arg(drawn.height())));
    }

    void imageRecordsOfEachContainer_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::newRow("heic") << QStringLiteral("lab-small.heic");
        QTest::newRow("jpeg with orientation") << QStringLiteral("lab-small-oriented.jpg");
    }

    // The page is placed upright: the corner square of the fixture lands at the top left.
    void imageRecordsOfEachContainer()
    {
        QFETCH(QString, fixture);
        const QByteArray pdf = ReportDocumentProcessor::analysisPDF(fixtures::read(fixture),
                                                                    HealthReportSourceKind::image);
        verifyLetterPages(pdf, 1);
        // 600 x 800 scales by 0.92 to 552 x 736 at (30, 28); the square is 60 pixels, 55.2 points.
        const QImage page = fixtures::renderPage(pdf, 1, 72);
        QVERIFY(qGray(page.pixel(30 + 20, 28 + 20)) < 100);
        QVERIFY(qGray(page.pixel(30 + 552 - 20, 28 + 20)) > 200);
        QVERIFY(qGray(page.pixel(30 + 20, 28 + 736 - 20)) > 200);
    }

    void textIsTypesetInTheFrame()
    {
        const QString markdown = QStringLiteral(
            "# Lipid panel\n\nLDL cholesterol 130 mg/dL (reference below 100)\r\nHDL 52 mg/dL\n"
            "* Triglycerides 140 mg/dL\n");
        const QByteArray pdf = ReportDocumentProcessor::analysisPDF(markdown.toUtf8(), HealthReportSourceKind::markdown);
        verifyLetterPages(pdf, 1);
        const QString extracted = fixtures::pdfText(pdf);
        QVERIFY2(extracted.contains(QStringLiteral("# Lipid panel")), qPrintable(extracted));
        QVERIFY2(extracted.contains(QStringLiteral("LDL cholesterol 130 mg/dL (reference below 100)")), qPrintable(extracted));
        QVERIFY(extracted.contains(QStringLiteral("* Triglycerides 140 mg/dL")));

        const auto words = fixtures::pdfWords(pdf);
        QVERIFY(!words.isEmpty());
        // The first line starts at the frame's top-left corner.
        QCOMPARE(words.first().text, QStringLiteral("#"));
        QVERIFY(qAbs(words.first().box.left() - 48) < 2);
        QVERIFY(words.first().box.top() >= 50 && words.first().box.top() < 54);
        // 10.5-point type: a line is roughly 10.5 to 14 points tall.
        const double height = words.first().box.height();
        QVERIFY2(height > 9 && height < 15, qPrintable(QString::number(height)));
    }

    // Long text wraps inside the frame and fills each page before the next one begins.
    void textPaginatesWithinTheFrame()
    {
        QString text;
        for (int i = 1; i <= 400; ++i)
            text += QStringLiteral("Line %1 of the report, with some words to wrap: sodium 140 mmol/L potassium "
                                   "4.2 mmol/L chloride 101 mmol/L bicarbonate 24 mmol/L.\n")
                        .arg(i, 3, 10, QLatin1Char('0'));
        text += QString(3000, QLatin1Char('W')); // one word longer than a line is broken anywhere
        const QByteArray pdf = ReportDocumentProcessor::analysisPDF(text.toUtf8(), HealthReportSourceKind::text);
        const int pages = fixtures::pdfPageCount(pdf);
        QVERIFY(pages > 1);
        verifyLetterPages(pdf, pages);

        const auto words = fixtures::pdfWords(pdf);
        QMap<int, QList<double>> lineTops;
        for (const auto &word : words) {
            QVERIFY2(word.box.left() >= 47.5 && word.box.right() <= 564.5 && word.box.top() >= 49.5
                         && word.box.bottom() <= 742.5,
                     qPrintable(QStringLiteral("%1 on page %2 at %3,%4-%5,%6").arg(word.text).arg(word.page)
                                    .arg(word.box.left()).arg(word.box.top()).arg(word.box.right()).arg(word.box.bottom())));
            auto &tops = lineTops[word.page];
            if (tops.isEmpty() || qAbs(tops.last() - word.box.top()) > 1)
                tops.append(word.box.top());
        }
        // On every full page the next line would not have fit into the 692-point frame.
        for (int page = 1; page < pages; ++page) {
            const auto &tops = lineTops[page];
            QVERIFY(tops.size() > 10);
            const double spacing = (tops.last() - tops.first()) / (tops.size() - 1);
            QVERIFY(tops.last() + 2 * spacing > 742 - 2);
        }
        // Nothing is lost: the first and last lines and the long word are there.
        const QString extracted = fixtures::pdfText(pdf);
        QVERIFY(extracted.contains(QStringLiteral("Line 001 of the report")));
        QVERIFY(extracted.contains(QStringLiteral("Line 400 of the report")));
        QCOMPARE(extracted.count(QLatin1Char('W')), 3000);
    }

    // Only the first 120000 characters are typeset.
    void textIsCappedAtTheBudget()
    {
        // 5000 lines of 40 characters; the first 120000 characters end with line 3000.
        QString text;
        for (int i = 1; i <= 5000; ++i)
            text += QStringLiteral("Entry %1 glucose 5.4 mmol/L fasting.\n").arg(i, 5, 10, QLatin1Char('0'));
        QCOMPARE(text.size(), 200000);
        const QByteArray pdf = ReportDocumentProcessor::analysisPDF(text.toUtf8(), HealthReportSourceKind::text);
        const QString extracted = fixtures::pdfText(pdf);
        QVERIFY(extracted.contains(QStringLiteral("Entry 03000 glucose")));
        QVERIFY(!extracted.contains(QStringLiteral("Entry 03001")));
    }

    // What a provider extracts from the PDF is the record's text, character for character and in
    // reading order, whatever the script and whether or not a font can draw it.
    void textRoundTrip_data()
    {
        QTest::addColumn<QString>("line");
        // Inter's contextual alternates replace these glyphs next to capitals and digits.
        QTest::newRow("latin with alternates") << QStringLiteral("HbA1c (GLYCATED) 5.6 % – ratio 3:1 (H)");
        QTest::newRow("units and marks") << QStringLiteral("µmol/L ≥ 4.0 ×10³/µL Zoë naïve e\u0301");
        QTest::newRow("greek") << QStringLiteral("Αιμοσφαιρίνη 13,5 g/dL");
        QTest::newRow("cyrillic") << QStringLiteral("Гемоглобин 135 г/л");
        QTest::newRow("devanagari") << QStringLiteral("हीमोग्लोबिन 13.5 ग्राम क्षमता");
        QTest::newRow("arabic") << QStringLiteral("الهيموجلوبين السكري");
        QTest::newRow("hebrew") << QStringLiteral("המוגלובין מסוכרר");
        QTest::newRow("cjk") << QStringLiteral("血红蛋白 糖化 ヘモグロビン 혈색소");
        QTest::newRow("emoji") << QStringLiteral("🩸 💉 🇮🇳 👩🏽‍⚕️");
        // The space after an emoji drawn as an image stays a space.
        QTest::newRow("emoji presentation, then a word") << QStringLiteral("❤️ ok");
        QTest::newRow("emoji sequence, then a word") << QStringLiteral("👩‍⚕️ nurse");
        QTest::newRow("words around emoji") << QStringLiteral("HbA1c 5.6 % 🙂 fine ❤️ ok 👍 done");
        // Private-use and unassigned code points: no font draws them.
        QTest::newRow("no font draws it") << QStringLiteral("A\uE000B \U000F0001 \U0010FFFD");
    }

    void textRoundTrip()
    {
        QFETCH(QString, line);
        const QString record = QStringLiteral("Result:\n") + line + QStringLiteral("\nEnd of report\n");
        const QByteArray pdf = ReportDocumentProcessor::analysisPDF(record.toUtf8(), HealthReportSourceKind::text);
        verifyLetterPages(pdf, 1);
        // pdftotext marks right-to-left passages with directional embeddings of its own.
        static const QRegularExpression embeddings(QStringLiteral("[\\x{202A}-\\x{202E}]"));
        const QStringList lines = fixtures::pdfText(pdf).remove(embeddings).split(u'\n', Qt::SkipEmptyParts);
        QVERIFY2(lines.size() >= 3, qPrintable(lines.join(u'|')));
        QCOMPARE(lines.at(0), QStringLiteral("Result:"));
        QCOMPARE(lines.at(1).normalized(QString::NormalizationForm_C), line.normalized(QString::NormalizationForm_C));
        QCOMPARE(lines.at(2), QStringLiteral("End of report"));
    }

    // Every script is drawn, not only put in the text layer: ink lands on each line.
    void textOfEveryScriptIsDrawn()
    {
        const QStringList lines = {QStringLiteral("Haemoglobin"), QStringLiteral("हीमोग्लोबिन"),
                                   QStringLiteral("الهيموجلوبين"), QStringLiteral("המוגלובין"),
                                   QStringLiteral("血红蛋白"), QStringLiteral("🩸"), QStringLiteral("💉")};
        const QByteArray pdf = ReportDocumentProcessor::analysisPDF(lines.join(u'\n').toUtf8(),
                                                                    HealthReportSourceKind::text);
        // The extent of each line from its words (pdftotext may give a right-to-left word
        // letter by letter).
        QList<QRectF> lineBoxes;
        for (const auto &word : fixtures::pdfWords(pdf)) {
            if (!lineBoxes.isEmpty() && qAbs(lineBoxes.last().top() - word.box.top()) < 1)
                lineBoxes.last() |= word.box;
            else
                lineBoxes.append(word.box);
        }
        QCOMPARE(lineBoxes.size(), lines.size());
        // Natural alignment: right-to-left lines end at the frame's right edge, the others start
        // at its left edge.
        for (qsizetype i = 0; i < lineBoxes.size(); ++i) {
            if (lines.at(i).isRightToLeft())
                QVERIFY2(qAbs(lineBoxes.at(i).right() - 564) < 1.5, qPrintable(lines.at(i)));
            else
                QVERIFY2(qAbs(lineBoxes.at(i).left() - 48) < 1.5, qPrintable(lines.at(i)));
        }
        const int dpi = 144;
        const QImage page = fixtures::renderPage(pdf, 1, dpi);
        for (qsizetype i = 0; i < lineBoxes.size(); ++i) {
            const QRectF box = lineBoxes.at(i);
            int ink = 0;
            for (int y = int(box.top() * dpi / 72); y <= int(box.bottom() * dpi / 72); ++y)
                for (int x = int(box.left() * dpi / 72); x <= int(box.right() * dpi / 72); ++x)
                    ink += qGray(page.pixel(x, y)) < 200 ? 1 : 0; // emoji are light
            QVERIFY2(ink > 20, qPrintable(lines.at(i)));
        }
    }

    // The PDF says nothing about who made it or when.
    void noDocumentInformation_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<HealthReportSourceKind>("kind");
        QImage image(200, 100, QImage::Format_RGB32);
        image.fill(Qt::gray);
        QTest::newRow("text") << QByteArray("Glucose 5.4 mmol/L") << HealthReportSourceKind::text;
        QTest::newRow("image") << fixtures::encode(image, "png") << HealthReportSourceKind::image;
    }

    void noDocumentInformation()
    {
        QFETCH(QByteArray, data);
        QFETCH(HealthReportSourceKind, kind);
        const QByteArray pdf = ReportDocumentProcessor::analysisPDF(data, kind);
        const auto info = fixtures::run(QStringLiteral("pdfinfo"), {QStringLiteral("-isodates"),
                                        fixtures::writeTemporary(pdf, QStringLiteral("info.pdf"))});
        QVERIFY(info);
        const QString text = QString::fromUtf8(*info);
        for (const QString &field : {QStringLiteral("Title:"), QStringLiteral("Creator:"), QStringLiteral("Producer:"),
                                     QStringLiteral("CreationDate:"), QStringLiteral("ModDate:")})
            QVERIFY2(!text.contains(field), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("Metadata Stream: no")), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("Pages:           1")));
        // Not even an unreferenced copy: no date of the conversion anywhere in the file.
        QVERIFY(!pdf.contains("CreationDate"));
        QVERIFY(!pdf.contains("Producer"));
    }

    // The information dictionary is removed only where the file's structure is understood;
    // otherwise nothing is returned, so the caller fails instead of sending the dates along.
    void documentInformationRemoval()
    {
        const QByteArray written = fixtures::blankPdf(2);
        QVERIFY(written.contains("/Producer"));
        const QByteArray stripped = pdf::withoutDocumentInformation(written);
        QCOMPARE(stripped.size(), written.size()); // blanked in place: every offset still holds
        QVERIFY(!stripped.contains("/Producer") && !stripped.contains("/CreationDate"));
        QCOMPARE(fixtures::pdfPageCount(stripped), 2);
        // Nothing to remove: unchanged.
        QCOMPARE(pdf::withoutDocumentInformation(stripped), stripped);
        // A cross-reference offset that points elsewhere: not understood.
        QByteArray moved = written;
        const qsizetype startxref = moved.lastIndexOf("startxref");
        moved.replace(startxref, moved.size() - startxref, "startxref\n12\n%%EOF\n");
        QVERIFY(pdf::withoutDocumentInformation(moved).isEmpty());
    }

    void utf16TextRecord()
    {
        const QString text = QStringLiteral("Hämoglobin 13,8 g/dL – Ferritin 18 ng/mL");
        QByteArray data("\xFF\xFE", 2);
        data.append(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
        const QByteArray pdf = ReportDocumentProcessor::analysisPDF(data, HealthReportSourceKind::text);
        QVERIFY2(fixtures::pdfText(pdf).contains(text), qPrintable(fixtures::pdfText(pdf)));
    }
};

QTEST_MAIN(AnalysisPdfTest)
#include "tst_analysispdf.moc"
