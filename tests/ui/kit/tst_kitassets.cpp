/*
 * Checks the fonts, symbols and shadow images the views draw with. Font families are matched
 * through Qt's font database, while symbols are looked up directly in the icon font's file, so no
 * substitute font can hide a missing glyph. Shadows are checked both as rendered pixels and
 * through the id strings an image provider receives. The tests share no members, only the state of
 * the process: initTestCase prepares it before the others run, and the last test changes its font
 * configuration.
 */
#include "model/Enumerations.h"
#include "ui/kit/Kit.h"
#include "ui/kit/ShadowImageProvider.h"
#include "ui/kit/Symbols.h"
#include "ui/kit/ViewRules.h"

#include <QFile>
#include <QFontDatabase>
#include <QRawFont>
#include <QTest>

#include <fontconfig/fontconfig.h>

#include <algorithm>

using namespace orvu;
using namespace orvu::ui;

class KitAssetsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // QTest runs none of the test functions when initTestCase fails, so a failed set-up shows
        // up once, here.
        QVERIFY(prepareApplication());
    }

    void bundledFamiliesHaveTheWeightsTheViewsUse_data()
    {
        QTest::addColumn<QString>("family");
        QTest::newRow("text") << QStringLiteral("Inter");
        QTest::newRow("monospaced") << QStringLiteral("JetBrains Mono");
    }

    void bundledFamiliesHaveTheWeightsTheViewsUse()
    {
        QFETCH(QString, family);
        QVERIFY2(QFontDatabase::hasFamily(family), qPrintable(family));
        // Qt settles for the nearest weight when the exact one is missing, so each weight is
        // requested and checked on its own.
        for (QFont::Weight weight : {QFont::Normal, QFont::Medium, QFont::DemiBold}) {
            QFont font(family);
            font.setPixelSize(11);
            font.setWeight(weight);
            // QFontInfo tells which font was matched, where QFont would only repeat the request. A
            // substituted family or weight therefore fails the two comparisons.
            const QFontInfo info(font);
            QCOMPARE(info.family(), family);
            QCOMPARE(info.weight(), int(weight));
        }
    }

    // Every symbol name resolves to a glyph the bundled icon font really draws.
    void everySymbolHasAGlyph()
    {
        QFile file(QStringLiteral(":/orvu/fonts/MaterialIcons-Regular.ttf"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QRawFont font(file.readAll(), 24);
        QVERIFY(font.isValid());
        const QStringList names = Symbols::names();
        // With an empty list the loop below would check nothing and still pass.
        QVERIFY(!names.isEmpty());
        for (const QString &name : names) {
            QVERIFY2(Symbols::has(name), qPrintable(name));
            if (Symbols::drawn(name)) {
                // Painted instead (SymbolPainting): no glyph of the font stands for it.
                QCOMPARE(Symbols::codePoint(name), char32_t(0));
                QVERIFY(Symbols::glyph(name).isEmpty());
                continue;
            }
            QVERIFY2(font.supportsCharacter(Symbols::codePoint(name)), qPrintable(name));
            // The array gives fromUcs4 an address to read and lives until the call returns. The
            // length of 1 is needed because no terminating zero follows the character.
            QCOMPARE(Symbols::glyph(name), QString::fromUcs4(std::array{Symbols::codePoint(name)}.data(), 1));
        }
        // The fallback is not covered by the loop over names, yet it is what an unknown name
        // shows, so the font must have it too.
        QVERIFY(font.supportsCharacter(Symbols::unknownCodePoint()));
    }

    // Asks has() instead of looking at the glyph: an unknown name still gets the fallback glyph,
    // so a non-empty glyph would prove nothing.
    void modelSymbolsAreInTheTable()
    {
        for (OrvuSection s : allCases<OrvuSection>())
            QVERIFY2(Symbols::has(section::symbol(s)), qPrintable(section::symbol(s)));
    }

    // A code point of 0 does not by itself mean unknown, since painted symbols give 0 too. The
    // difference is in glyph(), which is empty for those and the fallback character here.
    void unknownNameShowsTheQuestionMark()
    {
        QVERIFY(!Symbols::has(QStringLiteral("no.such.symbol")));
        QCOMPARE(Symbols::codePoint(QStringLiteral("no.such.symbol")), char32_t(0));
        const char32_t unknown = Symbols::unknownCodePoint();
        QCOMPARE(Symbols::glyph(QStringLiteral("no.such.symbol")), QString::fromUcs4(&unknown, 1));
    }

    // The shadow keeps the colour's opacity under the shape, fades outwards and is gone at the
    // image's edge.
    void shadowFadesFromTheShape()
    {
        const QColor colour = QColor::fromRgbF(0.01f, 0.16f, 0.42f, 0.5f);
        const qreal blur = 16;
        const int margin = rules::shadowMargin(blur);
        const QImage image = ShadowImageProvider::render(200, 120, 20, blur, colour);
        QCOMPARE(image.size(), QSize(200 + 2 * margin, 120 + 2 * margin));

        const QColor centre = image.pixelColor(image.width() / 2, image.height() / 2);
        QCOMPARE(centre.alpha(), colour.alpha());
        // Alpha has to match exactly, but the colour channel may be one step off from rounding at
        // partial opacity.
        QVERIFY(qAbs(centre.blue() - colour.blue()) <= 1);
        QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
        QCOMPARE(qAlpha(image.pixel(image.width() / 2, 0)), 0);

        // One above the highest alpha, so the first pixel passes. The walk goes from the centre up
        // to the top edge, and alpha may stay level but never rise.
        int previous = 256;
        for (int y = image.height() / 2; y >= 0; --y) {
            const int alpha = qAlpha(image.pixel(image.width() / 2, y));
            QVERIFY(alpha <= previous);
            previous = alpha;
        }
        // Half-way across the blur band at the shape's edge.
        const int edge = qAlpha(image.pixel(image.width() / 2, margin));
        // Row `margin` is the first row of the shape. At half opacity, alpha is about 128, so the
        // edge must lie between roughly 32 and 96.
        QVERIFY(edge > colour.alpha() / 4 && edge < colour.alpha() * 3 / 4);
    }

    void shadowIds_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QSize>("size");
        const int margin = rules::shadowMargin(16);
        // A border covers the margin outside the shape, the margin's width inside it and the
        // corner radius of 20. Two borders and one middle pixel make the smallest image that can
        // be stretched.
        const int border = 2 * margin + 20;
        QTest::newRow("nine-slice") << QStringLiteral("20/16/1f032a6b") << QSize(2 * border + 1, 2 * border + 1);
        // Two more fields give the shape's own size, here 90 by 38, and the image adds a margin on
        // each side.
        QTest::newRow("whole shape") << QStringLiteral("10/8/3d0573fa/90/38")
                                     << QSize(90 + 2 * rules::shadowMargin(8), 38 + 2 * rules::shadowMargin(8));
        // From here on the ids are malformed or out of range, and each must give a single pixel.
        QTest::newRow("short colour") << QStringLiteral("20/16/fff") << QSize(1, 1);
        QTest::newRow("not numbers") << QStringLiteral("a/b/1f032a6b") << QSize(1, 1);
        // At four bytes a pixel this shape would need about 40 GB, so it has to be refused before
        // an image is allocated.
        QTest::newRow("too large") << QStringLiteral("20/16/1f032a6b/100000/100000") << QSize(1, 1);
        QTest::newRow("negative blur") << QStringLiteral("20/-4/1f032a6b") << QSize(1, 1);
        QTest::newRow("empty") << QString() << QSize(1, 1);
    }

    void shadowIds()
    {
        QFETCH(QString, id);
        QFETCH(QSize, size);
        ShadowImageProvider provider;
        QSize reported;
        const QImage image = provider.requestImage(id, &reported, QSize());
        QCOMPARE(image.size(), size);
        // Qt Quick takes an image's natural size from this out parameter, so it must agree with
        // the image even for a refused id.
        QCOMPARE(reported, size);
        if (size == QSize(1, 1))
            QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
    }

    // The program's font configuration leaves compressed web-font files out: the icon family, which
    // its package installs as WOFF and WOFF2 beside the TrueType file, is found in that file
    // alone. (Last: it changes this process's font configuration.)
    void webFontFilesAreLeftOut()
    {
        // Lists the icon family's files in the given configuration; null means the process's
        // current one.
        const auto iconFontFiles = [](FcConfig *config) {
            QStringList files;
            FcPattern *pattern = FcNameParse(reinterpret_cast<const FcChar8 *>("Material Icons"));
            FcObjectSet *objects = FcObjectSetBuild(FC_FILE, nullptr);
            FcFontSet *fonts = FcFontList(config, pattern, objects);
            for (int i = 0; fonts != nullptr && i < fonts->nfont; ++i) {
                // The string belongs to the font set, so it is copied into a QString before the
                // set is destroyed.
                FcChar8 *file = nullptr;
                if (FcPatternGetString(fonts->fonts[i], FC_FILE, 0, &file) == FcResultMatch)
                    files.append(QString::fromUtf8(reinterpret_cast<const char *>(file)));
            }
            if (fonts != nullptr)
                FcFontSetDestroy(fonts);
            FcObjectSetDestroy(objects);
            FcPatternDestroy(pattern);
            return files;
        };
        const auto isWebFont = [](const QString &file) {
            return file.endsWith(QLatin1String(".woff")) || file.endsWith(QLatin1String(".woff2"));
        };
        // Loads a separate configuration without making it the current one, so it shows what is
        // installed and is ours to destroy.
        FcConfig *desktop = FcInitLoadConfigAndFonts();
        QVERIFY(desktop != nullptr);
        const QStringList installed = iconFontFiles(desktop);
        FcConfigDestroy(desktop);
        // Without a web-font file installed, the check below would pass whether or not anything
        // was left out.
        if (std::none_of(installed.cbegin(), installed.cend(), isWebFont))
            QSKIP("this machine has no WOFF or WOFF2 file of the icon font");

        leaveOutWebFontFiles();
        const QStringList seen = iconFontFiles(nullptr);
        // An empty list would also contain no web fonts, so the TrueType file must still be found.
        QVERIFY2(!seen.isEmpty(), qPrintable(installed.join(QLatin1Char(' '))));
        for (const QString &file : seen)
            QVERIFY2(!isWebFont(file), qPrintable(file));
    }
};

QTEST_MAIN(KitAssetsTest)
#include "tst_kitassets.moc"
