/*
 * Checks how report records are accepted, refused, decoded and scaled before import, for PDF,
 * image, text and Markdown bytes. Table rows pair the bytes with either a page count or an error
 * kind, and limits are mostly probed from both sides. Validation goes through a helper that turns
 * the thrown error into a value, while the thumbnail tests catch it themselves. Inputs come from
 * stored fixtures, from builders of hostile files and from small helpers here that encode text or
 * draw a marked page.
 */
#include "DocumentFixtures.h"
#include "HostileDocuments.h"
#include "intake/DocumentLibraries.h"
#include "intake/ReportDocumentProcessor.h"

#include <QPainter>
#include <QTest>

using namespace orvu;
namespace hostile = orvu::test::hostile;
using Kind = ReportDocumentError::Kind;

// QVariant must know both enums before addColumn and QFETCH can carry them. The macro has to stand
// at global scope, outside any namespace, and ahead of the first use.
Q_DECLARE_METATYPE(orvu::HealthReportSourceKind)
Q_DECLARE_METATYPE(orvu::ReportDocumentError::Kind)

namespace {

// The validation outcome: the page count, or -1 with the error kind.
struct Outcome
{
    int pages = -1;
    std::optional<Kind> error;
};

// Turns the thrown error into a value so that one test body can judge passing and failing rows
// alike. Only ReportDocumentError is caught; another exception would escape and fail the test run.
Outcome validateCatching(const QByteArray &data, HealthReportSourceKind kind)
{
    try {
        return {ReportDocumentProcessor::validate(data, kind), std::nullopt};
    } catch (const ReportDocumentError &error) {
        return {-1, error.kind()};
    }
}

// Writes each code unit byte by byte, so the result does not depend on the byte order of the
// machine. For example "F" (U+0046) becomes 46 00 little-endian and 00 46 big-endian.
QByteArray utf16(const QString &text, bool littleEndian, bool bom)
{
    QByteArray out;
    if (bom)
        out.append(littleEndian ? "\xFF\xFE" : "\xFE\xFF", 2);
    for (QChar ch : text) {
        const char16_t unit = ch.unicode();
        const char high = char(unit >> 8), low = char(unit & 0xFF);
        if (littleEndian) {
            out.append(low);
            out.append(high);
        } else {
            out.append(high);
            out.append(low);
        }
    }
    return out;
}

// A page with a black square in its top-left corner, so that orientation shows.
QImage markedPage(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    // The square's side is a fifth of the width: 120 pixels on a 600 by 800 page, and still 60
    // once that page is halved, so the points sampled near the corner stay well inside it.
    painter.fillRect(0, 0, width / 5, width / 5, Qt::black);
    return image;
}

bool isDark(const QImage &image, int x, int y)
{
    // The threshold lies well between black (0) and white (255), so lossy JPEG or HEIC pixels and
    // smoothing from scaling do not change the answer.
    return qGray(image.pixel(x, y)) < 100;
}

} // namespace

// Qt Test runs the private slots as tests, and a slot whose name ends in _data fills the table for
// the slot of the same name without the ending. Renaming one of such a pair means renaming the
// other.
class ReportValidationTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void validate_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<HealthReportSourceKind>("kind");
        QTest::addColumn<int>("pages");
        QTest::addColumn<Kind>("error"); // meaningful when pages is -1

        const auto pdf = HealthReportSourceKind::pdf;
        const auto image = HealthReportSourceKind::image;
        const auto text = HealthReportSourceKind::text;
        const auto markdown = HealthReportSourceKind::markdown;
        // Fills the error column of rows that should pass, since each row needs a value for every
        // column. validate() does not look at it when pages is positive.
        const Kind none = Kind::unsupported;

        // PDF records
        QTest::newRow("pdf: two text pages") << fixtures::read("text-report.pdf") << pdf << 2 << none;
        QTest::newRow("pdf: mixed, three pages") << fixtures::read("mixed-report.pdf") << pdf << 3 << none;
        QTest::newRow("pdf: 500 pages pass") << fixtures::joinedBlankPdf(500) << pdf << 500 << none;
        QTest::newRow("pdf: 501 pages") << fixtures::joinedBlankPdf(501) << pdf << -1 << Kind::tooManyPages;
        QTest::newRow("pdf: empty file") << QByteArray() << pdf << -1 << Kind::unreadablePDF;
        QTest::newRow("pdf: garbage") << QByteArray("not a pdf at all, just words") << pdf << -1
                                      << Kind::unreadablePDF;
        QTest::newRow("pdf: truncated after the header")
            << fixtures::read("text-report.pdf").left(64) << pdf << -1 << Kind::unreadablePDF;
        // validate() receives no file name, only the bytes and the claimed kind, so a PNG passed
        // as a PDF has to fail as a PDF. The row with a PDF passed as an image is its mirror.
        QTest::newRow("pdf: an image named .pdf") << fixtures::read("lab-small.png") << pdf << -1
                                                  << Kind::unreadablePDF;
        // PDFs beyond what is read safely, refused when they open: streams that unpack past the
        // budget, and page trees deeper or wider than the bounds.
        constexpr qint64 mebibyte = 1 << 20;
        QTest::newRow("pdf: unpacks to 1 GiB") << hostile::inflatingPdf(1024 * mebibyte) << pdf << -1
                                               << Kind::pdfTooMuchData;
        QTest::newRow("pdf: unpacks 1 MiB past the budget")
            << hostile::inflatingPdf(documents::pdfUnpackedBudget + mebibyte) << pdf << -1 << Kind::pdfTooMuchData;
        QTest::newRow("pdf: unpacks to 128 MiB") << hostile::inflatingPdf(128 * mebibyte) << pdf << 1 << none;
        // The depth comes from the shared constant but the label spells out its number, so a
        // changed limit also needs new labels here and a new sentence in errorSentences().
        QTest::newRow("pdf: pages nested 1,000 levels deep")
            << hostile::deepPageTreePdf(documents::pdfPageTreeDepth) << pdf << 1 << none;
        QTest::newRow("pdf: pages nested 1,001 levels deep")
            << hostile::deepPageTreePdf(documents::pdfPageTreeDepth + 1) << pdf << -1 << Kind::pdfPageTreeTooLarge;
        QTest::newRow("pdf: pages nested 100,000 levels deep") << hostile::deepPageTreePdf(100'000) << pdf << -1
                                                               << Kind::pdfPageTreeTooLarge;
        // The argument counts only the empty groups. One below the limit passes and the limit
        // itself is refused, so one further group in the file counts towards the limit as well.
        QTest::newRow("pdf: 9,999 empty groups of pages beside the page")
            << hostile::wideGroupsPdf(documents::pdfPageTreeGroups - 1) << pdf << 1 << none;
        QTest::newRow("pdf: 10,000 empty groups of pages beside the page")
            << hostile::wideGroupsPdf(documents::pdfPageTreeGroups) << pdf << -1 << Kind::pdfPageTreeTooLarge;
        // A page tree without pages has to be an error, not a count of 0: a returned 0 would leave
        // the outcome without an error and fail this row.
        QTest::newRow("pdf: no pages")
            << QByteArray("%PDF-1.4\n1 0 obj <</Type /Catalog /Pages 2 0 R>> endobj\n"
                          "2 0 obj <</Type /Pages /Kids [] /Count 0>> endobj\n"
                          "trailer <</Root 1 0 R>>\n%%EOF\n")
            << pdf << -1 << Kind::unreadablePDF;

        // Images: only the header is read
        QTest::newRow("image: png") << fixtures::read("lab-small.png") << image << 1 << none;
        QTest::newRow("image: jpeg with orientation") << fixtures::read("lab-small-oriented.jpg") << image << 1
                                                      << none;
        QTest::newRow("image: heic") << fixtures::read("lab-small.heic") << image << 1 << none;
        QTest::newRow("image: tiff") << fixtures::encode(markedPage(300, 400), "tiff") << image << 1 << none;
        QTest::newRow("image: exactly 50 megapixels") << fixtures::pngHeader(10000, 5000) << image << 1 << none;
        // 10,000 x 5,001 is 50,010,000 pixels, while the row before has exactly 50,000,000 and
        // passes, so the limit is inclusive.
        QTest::newRow("image: one row over") << fixtures::pngHeader(10000, 5001) << image << -1
                                             << Kind::imageTooLarge;
        // One pixel over the limit in total. With a width of 1, it shows that the area counts and
        // not only the longer side.
        QTest::newRow("image: one pixel wide, too tall") << fixtures::pngHeader(1, 50000001) << image << -1
                                                         << Kind::imageTooLarge;
        QTest::newRow("image: decompression bomb header") << fixtures::pngHeader(100000, 100000) << image << -1
                                                          << Kind::imageTooLarge;
        // The area is 0, which no upper limit would catch, so an empty dimension has to be refused
        // on its own account, as unreadable and not as too large.
        QTest::newRow("image: zero width") << fixtures::pngHeader(0, 10) << image << -1 << Kind::unreadableImage;
        QTest::newRow("image: empty file") << QByteArray() << image << -1 << Kind::unreadableImage;
        QTest::newRow("image: garbage") << QByteArray(4096, 'x') << image << -1 << Kind::unreadableImage;
        QTest::newRow("image: png signature only") << QByteArray("\x89PNG\r\n\x1a\n", 8) << image << -1
                                                   << Kind::unreadableImage;
        QTest::newRow("image: truncated heic") << fixtures::read("lab-small.heic").left(200) << image << -1
                                               << Kind::unreadableImage;
        QTest::newRow("image: a pdf named .png") << fixtures::read("text-report.pdf") << image << -1
                                                 << Kind::unreadableImage;

        // Text and Markdown records
        for (const auto &[label, kind] : {std::pair{"text", text}, std::pair{"markdown", markdown}}) {
            // The label is captured by an initialiser because C++17 lambdas cannot capture a
            // structured binding by name. The explicit reference return lets the caller stream
            // values into the row that Qt Test holds.
            auto row = [&, label = label](const char *name) -> QTestData & {
                return QTest::newRow(qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(label), QLatin1String(name))));
            };
            // Three letters and four digits make 7, one short of the 8 that pass in the next row.
            row("seven letters or digits") << QByteArray("abc1234") << kind << -1 << Kind::noReadableText;
            row("eight letters or digits") << QByteArray("abc12345") << kind << 1 << none;
            row("punctuation does not count") << QByteArray("## ab-12 .. 34 ** !!") << kind << -1
                                              << Kind::noReadableText;
            // The literal is split after the mark because a hex escape takes in every hex digit
            // that follows: joined, "abc1234" would become part of \xBF. The mark must not count
            // as the eighth character.
            row("utf-8 mark not counted") << QByteArray("\xEF\xBB\xBF" "abc1234") << kind << -1
                                          << Kind::noReadableText;
            row("utf-8 mark then eight") << QByteArray("\xEF\xBB\xBF" "abc12345") << kind << 1 << none;
            row("utf-16 little-endian with mark") << utf16(QStringLiteral("Ferritin 18"), true, true) << kind << 1
                                                  << none;
            // Each unit is a zero byte beside an ASCII byte, so these bytes are also valid UTF-8.
            // A failed UTF-8 decoding therefore cannot be what reveals UTF-16 here.
            row("utf-16 big-endian without mark") << utf16(QStringLiteral("Ferritin 18"), false, false) << kind
                                                  << 1 << none;
            row("utf-16 little-endian without mark") << utf16(QStringLiteral("Ferritin 18"), true, false) << kind
                                                     << 1 << none;
            // Eight digits, U+0661 to U+0668, in 16 bytes: digits outside ASCII count, and each
            // counts once, not once per byte.
            row("arabic-indic digits") << QByteArray("\xD9\xA1\xD9\xA2\xD9\xA3\xD9\xA4\xD9\xA5\xD9\xA6\xD9\xA7\xD9\xA8")
                                       << kind << 1 << none;
            // Empty text is reported as having nothing readable, unlike an empty PDF or image,
            // which is reported as unreadable.
            row("empty") << QByteArray() << kind << -1 << Kind::noReadableText;
            // 0xFF cannot occur in UTF-8, and three bytes cannot be whole UTF-16 units, so neither
            // decoding is left.
            row("odd length, not utf-8") << QByteArray("\xFF\xFE\x41") << kind << -1 << Kind::unreadableText;
            // The length is given because the data holds zero bytes, at which a plain literal
            // would end. After the mark come D800, a high surrogate, and 0041, which is no low
            // surrogate to complete it.
            row("lone surrogate, not utf-8") << QByteArray("\xFF\xFE\x00\xD8\x41\x00", 6) << kind << -1
                                             << Kind::unreadableText;
        }
    }

    void validate()
    {
        QFETCH(QByteArray, data);
        QFETCH(HealthReportSourceKind, kind);
        QFETCH(int, pages);
        QFETCH(Kind, error);
        const Outcome outcome = validateCatching(data, kind);
        if (pages > 0) {
            // The conditional keeps the empty optional from being dereferenced, since the message
            // may be built even when the check holds.
            QVERIFY2(!outcome.error, qPrintable(outcome.error ? ReportDocumentError::description(*outcome.error)
                                                              : QString()));
            QCOMPARE(outcome.pages, pages);
        } else {
            QVERIFY(outcome.error.has_value());
            QCOMPARE(*outcome.error, error);
        }
    }

    // Invalid UTF-8 of an even length is read as UTF-16 and judged by its letters.
    void invalidUtf8ReadAsUtf16()
    {
        // Not UTF-8 (a lone continuation byte); as UTF-16 big-endian these are eight CJK letters.
        const QByteArray data = QByteArray::fromHex("80a04e2d4e014e034e074e084e094e0a");
        // QString::fromUtf8 reports no failure: it puts replacement characters in place of bad
        // bytes. A non-empty result therefore does not show that the data was UTF-8.
        QVERIFY(!QString::fromUtf8(data).isEmpty());
        QCOMPARE(ReportDocumentProcessor::validate(data, HealthReportSourceKind::text), 1);
        const auto decoded = ReportDocumentProcessor::decodeText(data);
        QVERIFY(decoded);
        QCOMPARE(decoded->size(), 8);
    }

    void byteOrderMarksRemovedEverywhere()
    {
        // One mark opens the text and another stands between "b" and "c"; both must go. The split
        // before "c" keeps that letter out of the hex escape.
        const auto decoded = ReportDocumentProcessor::decodeText(
            QByteArray("\xEF\xBB\xBF" "ab\xEF\xBB\xBF" "c"));
        QVERIFY(decoded);
        QCOMPARE(*decoded, QStringLiteral("abc"));
    }

    void errorSentences()
    {
        QCOMPARE(ReportDocumentError(Kind::imageTooLarge).message(),
                 QStringLiteral("This image has too many pixels to process safely. Use an image below 50 megapixels."));
        QCOMPARE(QString::fromUtf8(ReportDocumentError(Kind::tooManyPages).what()),
                 QStringLiteral("This PDF has more than 500 pages. Split it into smaller records before importing."));
        QCOMPARE(ReportDocumentError(Kind::pdfTooMuchData).message(),
                 QStringLiteral("This PDF unpacks to more than 256 MB of data, more than Orvu reads safely. Split it "
                                "into smaller records, or print it to a new PDF, before importing."));
        QCOMPARE(ReportDocumentError(Kind::pdfPageTreeTooLarge).message(),
                 QStringLiteral("This PDF's list of pages is nested more than 1,000 levels deep or holds more than "
                                "10,000 groups of pages, more than Orvu reads safely. Print it to a new PDF before "
                                "importing."));
    }

    // Thumbnails: decoded upright, bounded on the longer side.
    void thumbnailUpright_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::newRow("jpeg turned by its orientation tag") << fixtures::read("lab-small-oriented.jpg");
        QTest::newRow("heic") << fixtures::read("lab-small.heic");
        QTest::newRow("png") << fixtures::read("lab-small.png");
        QTest::newRow("tiff") << fixtures::encode(markedPage(600, 800), "tiff");
    }

    void thumbnailUpright()
    {
        QFETCH(QByteArray, data);
        // The bound of 3400 exceeds the longer side of 800, so the image keeps its full size and
        // is not enlarged.
        const QImage image = ReportDocumentProcessor::thumbnail(data, 3400);
        QCOMPARE(image.size(), QSize(600, 800));
        // Only the top-left corner may be dark. A mirrored or half-turned image would fail here,
        // and a quarter turn would already have failed the size check, as 800 by 600.
        QVERIFY(isDark(image, 8, 8));
        QVERIFY(!isDark(image, 592, 8));
        QVERIFY(!isDark(image, 8, 792));

        const QImage small = ReportDocumentProcessor::thumbnail(data, 400);
        QCOMPARE(small.size(), QSize(300, 400));
        QVERIFY(isDark(small, 4, 4));
        QVERIFY(!isDark(small, 296, 4));
    }

    void thumbnailBounds_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("maximumPixel");
        QTest::addColumn<QSize>("expected");
        QTest::newRow("camera photo to 4096") << QSize(6000, 8000) << 4096 << QSize(3072, 4096);
        // 4000 x 3400 / 6000 is 2266.67, so the shorter side is expected rounded to the nearest
        // pixel, not cut off to 2266.
        QTest::newRow("landscape to 3400") << QSize(6000, 4000) << 3400 << QSize(3400, 2267);
        QTest::newRow("smaller keeps its size") << QSize(1000, 800) << 3400 << QSize(1000, 800);
    }

    void thumbnailBounds()
    {
        QFETCH(QSize, size);
        QFETCH(int, maximumPixel);
        QFETCH(QSize, expected);
        // One byte per pixel keeps the largest case at about 48 MB, and its 48 million pixels stay
        // under the 50-megapixel limit.
        QImage image(size, QImage::Format_Grayscale8);
        image.fill(200);
        QCOMPARE(ReportDocumentProcessor::thumbnail(fixtures::encode(image, "png"), maximumPixel).size(), expected);
    }

    // A 50-megapixel colour image needs 200 MB decoded, above Qt's default allocation limit.
    void fiftyMegapixelImageDecodes()
    {
        // Declared outside the block so that the 200 MB source image (10,000 x 5,000 x 4 bytes) is
        // freed before the decoder needs as much again.
        QByteArray png;
        {
            QImage image(10000, 5000, QImage::Format_RGB32);
            image.fill(QColor(30, 120, 200));
            png = fixtures::encode(image, "png");
        }
        QCOMPARE(ReportDocumentProcessor::validate(png, HealthReportSourceKind::image), 1);
        const QImage thumb = ReportDocumentProcessor::thumbnail(png, 4096);
        QCOMPARE(thumb.size(), QSize(4096, 2048));
        // PNG is lossless and the picture has a single colour, so scaling must leave it exactly
        // the same and no tolerance is needed.
        QCOMPARE(QColor(thumb.pixel(2000, 1000)), QColor(30, 120, 200));
    }

    // A header that passes validation does not make undecodable pixels readable.
    void thumbnailOfTruncatedImage_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::newRow("header only png") << fixtures::pngHeader(640, 480);
        QTest::newRow("truncated heic") << fixtures::read("lab-small.heic").left(2000);
    }

    void thumbnailOfTruncatedImage()
    {
        QFETCH(QByteArray, data);
        try {
            ReportDocumentProcessor::thumbnail(data, 3400);
            // Reached only if nothing was thrown. By default QFAIL records the failure and returns
            // from the function, so the catch below does not hide it.
            QFAIL("a truncated image decoded");
        } catch (const ReportDocumentError &error) {
            QCOMPARE(error.kind(), Kind::unreadableImage);
        }
    }

    void thumbnailRefusesOversizedImage()
    {
        try {
            // 400 million pixels with nothing but a header. Decoding first would end in
            // unreadableImage, so getting imageTooLarge shows that the size is checked before the
            // pixels are read.
            ReportDocumentProcessor::thumbnail(fixtures::pngHeader(20000, 20000), 3400);
            QFAIL("an oversized image decoded");
        } catch (const ReportDocumentError &error) {
            QCOMPARE(error.kind(), Kind::imageTooLarge);
        }
    }
};

// Starts only a core application, which is enough for QImage and for filling rectangles with
// QPainter. The moc file is included below because the Q_OBJECT class is defined in this source
// file and not in a header.
QTEST_GUILESS_MAIN(ReportValidationTest)
#include "tst_reportvalidation.moc"
