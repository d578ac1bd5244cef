#include "HostileDocuments.h"
#include "intake/ReportDocumentError.h"
#include "ui/intake/OriginalPreview.h"

#include <QBuffer>
#include <QFile>
#include <QQuickImageResponse>
#include <QQuickTextureFactory>
#include <QSignalSpy>
#include <QTest>

using namespace orvu;
using namespace orvu::ui;

namespace {

// The record kinds as the coordinator's view enumeration numbers them.
constexpr int pdfKind = 0;
constexpr int imageKind = 1;
constexpr int markdownKind = 2;
constexpr int textKind = 3;

QByteArray fixture(const char *name)
{
    QFile file(QStringLiteral(ORVU_FIXTURES_DIR "/intake/") + QLatin1String(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What the image provider draws for `id` at `width`: a null image when it draws nothing.
QImage drawn(const QString &id, int width)
{
    std::unique_ptr<QQuickAsyncImageProvider> provider(OriginalPreview::makeImageProvider());
    QQuickImageResponse *response = provider->requestImageResponse(id, QSize(width, 0));
    QSignalSpy finished(response, &QQuickImageResponse::finished);
    if (!finished.wait(10000))
        return {};
    std::unique_ptr<QQuickTextureFactory> texture(response->textureFactory());
    const QImage image = texture ? texture->image() : QImage();
    delete response;
    return image;
}

} // namespace

class OriginalPreviewTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void shownContent_data()
    {
        QTest::addColumn<QVariant>("data");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("shown"); // the text or the message
        QTest::newRow("nothing loaded") << QVariant::fromValue(nullptr) << pdfKind << "message"
                                        << "The encrypted original could not be loaded.";
        QTest::newRow("UTF-8, marks removed everywhere")
            << QVariant(QByteArray("\xEF\xBB\xBF# Glucose\xEF\xBB\xBF 5.4 *high*")) << markdownKind << "text"
            << "# Glucose 5.4 *high*";
        QTest::newRow("UTF-16 without a mark") << QVariant(fixture("lab-utf16le.txt")) << textKind << "text"
                                               << QString::fromUtf8("Complete blood count\r\nLeukocytes 6.4 10^3/\xC2\xB5L 4.0 - 10.0\r\n"
                                                                    "Vitamin B12 412 pg/mL 200 - 900\r\n");
        QTest::newRow("neither UTF-8 nor UTF-16") << QVariant(QByteArray("\xC3\x28\xA0")) << textKind << "message"
                                                  << "The encrypted text report could not be displayed.";
        QTest::newRow("damaged image") << QVariant(QByteArray("not an image at all")) << imageKind << "message"
                                       << "The encrypted image could not be displayed.";
    }
    void shownContent()
    {
        QFETCH(QVariant, data);
        QFETCH(int, kind);
        QFETCH(QString, content);
        QFETCH(QString, shown);
        OriginalPreview preview;
        preview.setKind(kind);
        preview.setData(data);
        QCOMPARE(preview.content(), content);
        QCOMPARE(content == QLatin1String("text") ? preview.text() : preview.message(), shown);
    }

    // Images are measured upright: the oriented JPEG is stored 800 × 600 and shows 600 × 800.
    void imageSizes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QSizeF>("size");
        QTest::newRow("PNG") << fixture("lab-small.png") << QSizeF(600, 800);
        QTest::newRow("oriented JPEG") << fixture("lab-small-oriented.jpg") << QSizeF(600, 800);
        QTest::newRow("HEIC") << fixture("lab-small.heic") << QSizeF(600, 800);
    }
    void imageSizes()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QSizeF, size);
        OriginalPreview preview;
        preview.setKind(imageKind);
        preview.setData(bytes);
        QCOMPARE(preview.content(), QStringLiteral("image"));
        QCOMPARE(preview.pageSizes(), QVariantList{size});
        const QImage image = drawn(preview.sourceBase().section('/', -1) + QStringLiteral("/0"), 300);
        QCOMPARE(image.size(), QSize(300, 400));
    }

    // An image is drawn for the width it is shown at, whatever its longer side: a tall
    // screenshot shown at its own width keeps every pixel row (its lines stay legible), and a
    // wide one shown narrower is reduced to that width.
    void imageDrawnAtTheShownWidth_data()
    {
        QTest::addColumn<QSize>("stored");
        QTest::addColumn<int>("width"); // the view's width times the screen's scale
        QTest::addColumn<QSize>("expected");
        QTest::newRow("tall, shown at its width") << QSize(400, 6000) << 400 << QSize(400, 6000);
        QTest::newRow("tall, on a dense screen") << QSize(400, 6000) << 800 << QSize(400, 6000);
        QTest::newRow("tall, shown narrower") << QSize(400, 6000) << 200 << QSize(200, 3000);
        QTest::newRow("wide, shown narrower") << QSize(6000, 400) << 872 << QSize(872, 58);
    }
    void imageDrawnAtTheShownWidth()
    {
        QFETCH(QSize, stored);
        QFETCH(int, width);
        QFETCH(QSize, expected);
        // A page of text lines, as a long screenshot of a report has.
        QImage picture(stored, QImage::Format_RGB32);
        picture.fill(Qt::white);
        for (int y = 8; y < stored.height(); y += 16)
            picture.setPixelColor(stored.width() / 2, y, Qt::black);
        QByteArray png;
        QBuffer buffer(&png);
        QVERIFY(buffer.open(QIODevice::WriteOnly));
        QVERIFY(picture.save(&buffer, "PNG"));
        OriginalPreview preview;
        preview.setKind(imageKind);
        preview.setData(png);
        QCOMPARE(preview.pageSizes(), QVariantList{QSizeF(stored)});
        const QImage image = drawn(preview.sourceBase().section('/', -1) + QStringLiteral("/0"), width);
        QVERIFY(qAbs(image.width() - expected.width()) <= 1);
        QVERIFY2(qAbs(image.height() - expected.height()) <= 1,
                 qPrintable(QStringLiteral("%1x%2").arg(image.width()).arg(image.height())));
        if (image.size() == stored)
            QCOMPARE(image.pixelColor(stored.width() / 2, 8 + 16 * 100), QColor(Qt::black));
    }

    // A PDF opens off the main thread; its pages are drawn at the requested width, and once the
    // preview is gone nothing of it can be drawn.
    void pdfPages()
    {
        QString token;
        {
            OriginalPreview preview;
            preview.setKind(pdfKind);
            preview.setData(fixture("text-report.pdf"));
            QCOMPARE(preview.content(), QStringLiteral("loading"));
            QTRY_COMPARE_WITH_TIMEOUT(preview.content(), QStringLiteral("pdf"), 10000);
            QCOMPARE(preview.pageSizes(), (QVariantList{QSizeF(612, 792), QSizeF(612, 792)}));
            token = preview.sourceBase().section('/', -1);
            const QImage page = drawn(token + QStringLiteral("/1"), 612);
            QCOMPARE(page.width(), 612);
            QVERIFY(page.height() >= 791 && page.height() <= 793);
            QVERIFY(drawn(token + QStringLiteral("/2"), 612).isNull());
        }
        QVERIFY(drawn(token + QStringLiteral("/0"), 612).isNull());
    }

    // A PDF a few kilobytes small that asks for endless drawing opens, and is refused with the
    // sentence of the drawing bound its first page passes as soon as that page is drawn: the
    // pages give way to the sentence and nothing of the document can be drawn any more.
    void endlessPdfIsRefused_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("sentence");
        for (const test::hostile::EndlessPdf &pdf : test::hostile::endlessPdfs())
            QTest::newRow(pdf.name) << pdf.bytes << ReportDocumentError::description(pdf.refusal);
    }
    void endlessPdfIsRefused()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, sentence);
        OriginalPreview preview;
        preview.setKind(pdfKind);
        preview.setData(bytes);
        QTRY_COMPARE_WITH_TIMEOUT(preview.content(), QStringLiteral("pdf"), 20000);
        const QString token = preview.sourceBase().section('/', -1);
        QVERIFY(drawn(token + QStringLiteral("/0"), 1800).isNull());
        QTRY_COMPARE_WITH_TIMEOUT(preview.content(), QStringLiteral("message"), 10000);
        QCOMPARE(preview.message(), sentence);
        QVERIFY(preview.sourceBase().isEmpty());
        QVERIFY(preview.pageSizes().isEmpty());
        QVERIFY(drawn(token + QStringLiteral("/0"), 600).isNull());
    }

    // A page that takes long to draw (thousands of half-transparent fills of the whole page, a
    // minute or more of drawing) stops as soon as the preview is closed or shows another record:
    // the page under way comes back empty instead of once it is drawn. How soon is measured by
    // bench_hostile_documents.
    void closingStopsALongDrawing_data()
    {
        QTest::addColumn<bool>("destroyed"); // else another record is shown
        QTest::newRow("closed") << true;
        QTest::newRow("another record shown") << false;
    }
    void closingStopsALongDrawing()
    {
        QFETCH(bool, destroyed);
        auto preview = std::make_unique<OriginalPreview>();
        preview->setKind(pdfKind);
        preview->setData(test::hostile::slowPicturePdf(20'000));
        QTRY_COMPARE_WITH_TIMEOUT(preview->content(), QStringLiteral("pdf"), 20000);
        std::unique_ptr<QQuickAsyncImageProvider> provider(OriginalPreview::makeImageProvider());
        QQuickImageResponse *response
            = provider->requestImageResponse(preview->sourceBase().section('/', -1) + QStringLiteral("/0"), QSize(1800, 0));
        QSignalSpy finished(response, &QQuickImageResponse::finished);
        // The drawing is under way and far from done.
        QVERIFY(!finished.wait(500));
        if (destroyed)
            preview.reset();
        else
            preview->setData(fixture("text-report.pdf"));
        QVERIFY(finished.wait(10000));
        std::unique_ptr<QQuickTextureFactory> texture(response->textureFactory());
        QVERIFY(!texture || texture->image().isNull());
        delete response;
    }

    // Bytes that Poppler cannot open say so, as the other kinds do.
    void damagedPdf()
    {
        QByteArray bytes = fixture("text-report.pdf");
        bytes.truncate(bytes.size() / 3);
        bytes.replace(0, 5, "%XYZ-");
        OriginalPreview preview;
        preview.setKind(pdfKind);
        preview.setData(bytes);
        QTRY_COMPARE_WITH_TIMEOUT(preview.content(), QStringLiteral("message"), 10000);
        QCOMPARE(preview.message(), QStringLiteral("The encrypted PDF could not be displayed."));
    }

    // Clearing the bytes forgets the original at once.
    void clearingReleases()
    {
        OriginalPreview preview;
        preview.setKind(imageKind);
        preview.setData(fixture("lab-small.png"));
        const QString token = preview.sourceBase().section('/', -1);
        preview.setData(QVariant::fromValue(nullptr));
        QCOMPARE(preview.content(), QStringLiteral("message"));
        QVERIFY(preview.sourceBase().isEmpty());
        QVERIFY(drawn(token + QStringLiteral("/0"), 300).isNull());
    }
};

QTEST_MAIN(OriginalPreviewTest)
#include "tst_originalpreview.moc"
