/*
 * Builds a PDF byte by byte from laid-out text lines, and separately blanks the information
 * dictionary of a finished PDF. As lines are added, glyph forms and images go straight into
 * m_objects, while page operators wait in m_pages and the cluster tables grow; finish() then turns
 * those into fonts, pages and a cross-reference table. An object's number is its index in
 * m_objects plus one, so bodies are appended and never reordered. finish() comes last, as it
 * empties the object list, including the two slots the constructor reserves.
 */
#include "PdfTypesetter.h"

#include <QGlyphRun>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>
#include <QRegularExpression>
#include <QTextBoundaryFinder>
#include <QTextLayout>

#include <zlib.h>

#include <cmath>
#include <limits>

namespace orvu::pdf {

namespace {

// Colour glyphs are drawn as images at this many pixels per point.
constexpr int kColourGlyphScale = 4;
// A longer cluster (a base with dozens of combining marks) goes into the text layer in pieces,
// so that no character mapping grows beyond what readers accept.
constexpr qsizetype kLongestMappedText = 32;

QByteArray number(double value)
{
    // Infinities and NaN have no PDF form, and a tiny value such as -0.0004 would otherwise come
    // out as "-0".
    if (!std::isfinite(value) || std::abs(value) < 0.0005)
        return QByteArrayLiteral("0");
    QByteArray text = QByteArray::number(value, 'f', 3);
    // Three decimals are present here, so cutting the zeros of 100.000 stops at the point and
    // gives 100, not 1.
    while (text.endsWith('0'))
        text.chop(1);
    if (text.endsWith('.'))
        text.chop(1);
    return text;
}

QByteArray reference(int object)
{
    return QByteArray::number(object) + " 0 R";
}

// A PDF rectangle is given by two opposite corners, not by a corner and a size.
QByteArray rectangle(const QRectF &box)
{
    return '[' + number(box.left()) + ' ' + number(box.top()) + ' ' + number(box.right()) + ' '
           + number(box.bottom()) + ']';
}

// zlib data for a FlateDecode stream; empty when compression fails.
QByteArray deflate(const QByteArray &data)
{
    // compressBound() gives the worst-case size, so one call is enough; compress2() then sets
    // `size` to the real length, to which the buffer is cut.
    uLongf size = compressBound(uLong(data.size()));
    QByteArray out(qsizetype(size), Qt::Uninitialized);
    if (compress2(reinterpret_cast<Bytef *>(out.data()), &size, reinterpret_cast<const Bytef *>(data.constData()),
                  uLong(data.size()), Z_DEFAULT_COMPRESSION)
        != Z_OK)
        return {};
    out.resize(qsizetype(size));
    return out;
}

// Coordinates keep Qt's y axis, which points down; the page content in finish() flips it once for
// all glyphs.
QByteArray pathOperators(const QPainterPath &path)
{
    QByteArray ops;
    const int count = path.elementCount();
    for (int i = 0; i < count; ++i) {
        const QPainterPath::Element element = path.elementAt(i);
        switch (element.type) {
        case QPainterPath::MoveToElement:
            ops += number(element.x) + ' ' + number(element.y) + " m\n";
            break;
        case QPainterPath::LineToElement:
            ops += number(element.x) + ' ' + number(element.y) + " l\n";
            break;
        case QPainterPath::CurveToElement:
            // Qt stores a cubic curve as three elements: the first control point, the second one
            // and the end point. All three are used here, so the loop skips the last two.
            if (i + 2 < count) {
                const QPainterPath::Element second = path.elementAt(i + 1);
                const QPainterPath::Element end = path.elementAt(i + 2);
                ops += number(element.x) + ' ' + number(element.y) + ' ' + number(second.x) + ' '
                       + number(second.y) + ' ' + number(end.x) + ' ' + number(end.y) + " c\n";
                i += 2;
            }
            break;
        case QPainterPath::CurveToDataElement:
            break;
        }
    }
    // "f*" fills by the even-odd rule and "f" by non-zero winding; overlapping contours come out
    // differently under the two.
    ops += path.fillRule() == Qt::OddEvenFill ? "f*\n" : "f\n";
    return ops;
}

// The first part of a key in m_glyphForms; glyphForm() appends the glyph index. The separator
// keeps fields from running together, so size 12 with weight 400 differs from size 1 with weight
// 2400. The size belongs in the key because outlines are taken at that size.
QString fontKey(const QRawFont &font)
{
    return font.familyName() + QChar(0x1F) + font.styleName() + QChar(0x1F) + QString::number(font.pixelSize())
           + QChar(0x1F) + QString::number(font.weight()) + QChar(0x1F) + QString::number(int(font.style()))
           + QChar(0x1F);
}

bool isBlank(const QString &cluster)
{
    for (const QChar ch : cluster) {
        if (!ch.isSpace())
            return false;
    }
    return true;
}

// Works by UTF-16 unit, so a character beyond U+FFFF comes out as its surrogate pair, as a
// ToUnicode map expects: U+1F600 gives D83DDE00.
QByteArray utf16Hex(const QString &text)
{
    QByteArray hex;
    for (const QChar ch : text)
        hex += QByteArray::number(ch.unicode(), 16).rightJustified(4, '0').toUpper();
    return hex;
}

// The character mapping of one text-layer font: code i stands for clusters[i].
QByteArray toUnicodeMap(const QStringList &clusters)
{
    QByteArray map = "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                     "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
                     "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
                     "1 begincodespacerange\n<00> <FF>\nendcodespacerange\n";
    // A bfchar block may hold at most 100 entries, so a full font of 256 clusters is written as
    // blocks of 100, 100 and 56.
    for (qsizetype first = 0; first < clusters.size(); first += 100) {
        const qsizetype count = qMin<qsizetype>(100, clusters.size() - first);
        map += QByteArray::number(count) + " beginbfchar\n";
        for (qsizetype i = first; i < first + count; ++i)
            map += '<' + QByteArray::number(int(i), 16).rightJustified(2, '0').toUpper() + "> <"
                   + utf16Hex(clusters.at(i)) + ">\n";
        map += "endbfchar\n";
    }
    map += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
    return map;
}

// Splits a long cluster at code point boundaries into pieces a character mapping can hold.
QStringList mappablePieces(const QString &cluster)
{
    if (cluster.size() <= kLongestMappedText)
        return {cluster};
    QStringList pieces;
    qsizetype start = 0;
    while (start < cluster.size()) {
        qsizetype end = qMin(start + kLongestMappedText, cluster.size());
        // Never cuts a surrogate pair: with one at units 31 and 32, this piece takes units 0 to 30
        // and the next starts with the pair. A shortened piece still holds 31 units, so the loop
        // advances.
        if (end < cluster.size() && cluster.at(end).isLowSurrogate())
            --end;
        pieces.append(cluster.mid(start, end - start));
        start = end;
    }
    return pieces;
}

} // namespace

PdfTypesetter::PdfTypesetter(QSizeF pageSize, double textSize) : m_pageSize(pageSize), m_textSize(textSize)
{
    // The catalogue and the page tree; written once the pages are known.
    m_objects.append(QByteArray());
    // With two slots taken, addObject() hands out numbers from 3 on, and the fixed references 1 0
    // R and 2 0 R in finish() hold.
    m_objects.append(QByteArray());
}

// The number returned is at least 1, which leaves 0 free for glyphForm() to mean "draws nothing".
int PdfTypesetter::addObject(QByteArray body)
{
    m_objects.append(std::move(body));
    return int(m_objects.size());
}

int PdfTypesetter::addStream(const QByteArray &data, const QByteArray &dictionary)
{
    const QByteArray compressed = deflate(data);
    // Short data can grow when compressed, and deflate() returns nothing on failure. In both cases
    // the raw bytes are stored and /Filter is left out, or a reader would try to inflate plain
    // data.
    const bool deflated = !compressed.isEmpty() && compressed.size() < data.size();
    const QByteArray &content = deflated ? compressed : data;
    QByteArray body = "<< /Length " + QByteArray::number(content.size());
    if (deflated)
        body += " /Filter /FlateDecode";
    if (!dictionary.isEmpty())
        body += ' ' + dictionary;
    // The line break before endstream is not part of /Length.
    body += " >>\nstream\n" + content + "\nendstream";
    return addObject(std::move(body));
}

void PdfTypesetter::beginPage()
{
    m_pages.append(Page());
    // A page's content stream starts with no font selected, so the first addText() on it must
    // write a Tf operator again.
    m_currentTextFont = -1;
}

// Stores each distinct glyph once, as a form that all pages reuse. An outline is tried first, then
// an image; a result of 0 is remembered too, so blank glyphs are not rendered again.
int PdfTypesetter::glyphForm(const QRawFont &font, quint32 glyph)
{
    const QString key = fontKey(font) + QString::number(glyph);
    if (const auto found = m_glyphForms.constFind(key); found != m_glyphForms.cend())
        return *found;

    int form = 0;
    const QPainterPath path = font.pathForGlyph(glyph);
    if (!path.isEmpty()) {
        // A form's /BBox clips what it draws, so the box gets a margin of one unit on each side.
        form = addStream(pathOperators(path), "/Type /XObject /Subtype /Form /BBox "
                                                  + rectangle(path.boundingRect().adjusted(-1, -1, 1, 1)));
    } else {
        // A colour glyph (bitmap emoji) has no outline: it is drawn as an image with its alpha.
        // A blank glyph (a space) has no extent either and draws nothing.
        QRawFont large = font;
        // A 12-pixel font is rasterised at 48 pixels; the box below divides by the same factor to
        // return to the layout's units.
        large.setPixelSize(font.pixelSize() * kColourGlyphScale);
        const QRectF bounds = large.boundingRect(glyph);
        const QSize size(int(std::ceil(bounds.width())), int(std::ceil(bounds.height())));
        // The upper limit bounds the memory one glyph can take; beyond it the form stays 0, as for
        // a glyph without extent.
        if (!size.isEmpty() && size.width() <= 4096 && size.height() <= 4096) {
            QImage image(size, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            {
                // Lives in a block of its own, so that painting has ended before the image is
                // converted and read.
                QPainter painter(&image);
                QGlyphRun run;
                run.setRawFont(large);
                run.setGlyphIndexes({glyph});
                // The bounds are relative to the glyph's origin on the baseline, with a negative
                // top for what rises above it. Shifting by the negated corner puts the drawing at
                // pixel 0, 0.
                run.setPositions({QPointF(-bounds.left(), -bounds.top())});
                painter.drawGlyphRun(QPointF(0, 0), run);
            }
            // A soft mask applies alpha to the colours itself, so they must not be premultiplied:
            // half-transparent edges would come out too dark.
            image = image.convertToFormat(QImage::Format_ARGB32);
            QByteArray colour, alpha;
            colour.reserve(qsizetype(size.width()) * size.height() * 3);
            alpha.reserve(qsizetype(size.width()) * size.height());
            bool drawn = false;
            for (int y = 0; y < size.height(); ++y) {
                const auto *row = reinterpret_cast<const QRgb *>(image.constScanLine(y));
                for (int x = 0; x < size.width(); ++x) {
                    colour += char(qRed(row[x]));
                    colour += char(qGreen(row[x]));
                    colour += char(qBlue(row[x]));
                    alpha += char(qAlpha(row[x]));
                    drawn = drawn || qAlpha(row[x]) != 0;
                }
            }
            // An image without one visible pixel counts as blank and adds no objects.
            if (drawn) {
                const QByteArray imageSize = "/Width " + QByteArray::number(size.width()) + " /Height "
                                             + QByteArray::number(size.height()) + " /BitsPerComponent 8";
                // The mask goes first, since the picture's dictionary needs its object number.
                const int mask = addStream(alpha, "/Type /XObject /Subtype /Image " + imageSize
                                                      + " /ColorSpace /DeviceGray");
                const int picture = addStream(colour, "/Type /XObject /Subtype /Image " + imageSize
                                                          + " /ColorSpace /DeviceRGB /SMask " + reference(mask));
                // Uses the rounded-up pixel size and not the exact bounds, so that the pixels keep
                // their proportions: 50 by 49 pixels make a box of 12.5 by 12.25.
                const QRectF box(bounds.left() / kColourGlyphScale, bounds.top() / kColourGlyphScale,
                                 double(size.width()) / kColourGlyphScale, double(size.height()) / kColourGlyphScale);
                // The form's space has its y axis pointing down; the image is drawn upright.
                form = addStream("q " + number(box.width()) + " 0 0 " + number(-box.height()) + ' '
                                     + number(box.left()) + ' ' + number(box.bottom()) + " cm /I Do Q\n",
                                 "/Type /XObject /Subtype /Form /BBox " + rectangle(box)
                                     + " /Resources << /XObject << /I " + reference(picture) + " >> >>");
            }
        }
    }
    m_glyphForms.insert(key, form);
    return form;
}

// Codes are handed out in order of first use, 256 to a font because the text layer writes one byte
// per code. The 301st distinct cluster has the packed value 300, which is font 1, code 44.
std::pair<int, int> PdfTypesetter::clusterCode(const QString &cluster)
{
    if (const auto found = m_clusterCodes.constFind(cluster); found != m_clusterCodes.cend())
        return {*found / 256, *found % 256};
    // A font is opened only when a cluster is about to go into it, so none is empty and /LastChar
    // in finish() is at least 0.
    if (m_textLayerFonts.isEmpty() || m_textLayerFonts.last().size() == 256)
        m_textLayerFonts.append(QStringList());
    const int font = int(m_textLayerFonts.size()) - 1;
    const int code = int(m_textLayerFonts.last().size());
    m_textLayerFonts.last().append(cluster);
    m_clusterCodes.insert(cluster, font * 256 + code);
    return {font, code};
}

// Pieces of a long cluster share its width evenly: 80 plain characters become pieces of 32, 32 and
// 16, each a third of the width. `left` and `baseline` are in page coordinates, with y pointing
// up.
void PdfTypesetter::addText(const QString &cluster, double left, double width, double baseline, double size)
{
    const QStringList pieces = mappablePieces(cluster);
    const double pieceWidth = width / double(pieces.size());
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        const auto [font, code] = clusterCode(pieces.at(i));
        Page &page = m_pages.last();
        // A selected font stays in force until the next Tf, so it is written only on a change. Its
        // size is 1, which leaves the scaling to the text matrix alone.
        if (font != m_currentTextFont) {
            page.textLayer += "/T" + QByteArray::number(font) + " 1 Tf\n";
            m_currentTextFont = font;
        }
        // Every code is half a unit wide: the text matrix stretches it over the cluster.
        page.textLayer += number(2 * pieceWidth) + " 0 0 " + number(size) + ' ' + number(left + double(i) * pieceWidth)
                          + ' ' + number(baseline) + " Tm <"
                          + QByteArray::number(code, 16).rightJustified(2, '0').toUpper() + "> Tj\n";
    }
}

// Draws the glyphs first, then builds the text layer in three passes: measure each cluster, trim
// those that reach into a blank, and place them. Measurements stay relative to the line until
// `topLeft` is added on output. Without an earlier beginPage() the first page is opened here.
void PdfTypesetter::addLine(const QTextLine &line, const QString &text, QPointF topLeft)
{
    if (m_pages.isEmpty())
        beginPage();

    const QList<QGlyphRun> runs = line.glyphRuns();
    for (const QGlyphRun &run : runs) {
        const QRawFont font = run.rawFont();
        const QList<quint32> glyphs = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        for (qsizetype i = 0; i < glyphs.size() && i < positions.size(); ++i) {
            const int form = glyphForm(font, glyphs.at(i));
            if (form == 0)
                continue;
            const QPointF at = topLeft + positions.at(i);
            // The q and Q around each glyph undo its shift; otherwise the shifts would add up
            // along the line.
            m_pages.last().drawing += "q 1 0 0 1 " + number(at.x()) + ' ' + number(at.y()) + " cm /G"
                                      + QByteArray::number(form) + " Do Q\n";
        }
    }

    // The text layer: each user-perceived character over the glyphs that show it. Clusters that
    // share a glyph (a ligature) share its width in their reading direction.
    struct Cluster
    {
        QString text;
        double left = 0;
        double right = 0;
        bool rightToLeft = false;
        double middle = 0; // between the cursor positions at its two ends
    };
    QList<Cluster> clusters;
    // Where the blanks stand (cursor positions at their ends, ordered): readers find the spaces
    // of the text layer as gaps between the characters.
    QList<std::pair<double, double>> blanks;
    const int start = line.textStart();
    const int end = start + line.textLength();
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    finder.setPosition(start);
    for (int position = start; position < end;) {
        qsizetype next = finder.toNextBoundary();
        // toNextBoundary() returns -1 when no boundary is left, and a grapheme may reach past the
        // line. Both are cut to `end`, so the loop finishes and takes nothing from the next line.
        if (next < 0 || next > end)
            next = end;
        Cluster cluster{text.mid(position, next - position)};
        // In right-to-left text the cursor moves left, so `from` can be greater than `to`; the
        // code below orders them where it needs an interval.
        const double from = line.cursorToX(position);
        const double to = line.cursorToX(int(next));
        if (isBlank(cluster.text)) {
            // A blank without width leaves no gap to guard. Blanks never enter the text layer
            // themselves.
            if (std::abs(to - from) > 0.001)
                blanks.append({std::min(from, to), std::max(from, to)});
        } else {
            // The range starts inverted, so that it is still inverted after the loop when there
            // was no glyph to measure.
            double left = std::numeric_limits<double>::max();
            double right = std::numeric_limits<double>::lowest();
            // Clusters drawn by the same glyph get the same extent here, which is how the last
            // pass recognises them.
            for (const QGlyphRun &run : line.glyphRuns(position, int(next - position))) {
                const QList<quint32> glyphs = run.glyphIndexes();
                const QList<QPointF> positions = run.positions();
                const QList<QPointF> advances = run.rawFont().advancesForGlyphIndexes(glyphs);
                for (qsizetype i = 0; i < glyphs.size() && i < positions.size() && i < advances.size(); ++i) {
                    left = std::min(left, positions.at(i).x());
                    right = std::max(right, positions.at(i).x() + advances.at(i).x());
                }
                cluster.rightToLeft = cluster.rightToLeft || run.isRightToLeft();
            }
            // No glyph gave an extent, so the cursor positions at the cluster's two ends serve
            // instead.
            if (left > right) {
                left = std::min(from, to);
                right = std::max(from, to);
            }
            cluster.left = left;
            cluster.right = right;
            cluster.middle = (from + to) / 2;
            clusters.append(cluster);
        }
        position = int(next);
    }

    // A glyph that the layout places with no advance of its own (a variation selector or a
    // joiner after an emoji drawn as an image, from a fallback font) still reports its font's
    // advance, which would carry the character's extent over the blank after it: no gap, and the
    // space is lost. No character reaches into a blank beside it.
    for (Cluster &cluster : clusters) {
        for (const auto &[blankLeft, blankRight] : std::as_const(blanks)) {
            if (cluster.right <= blankLeft || cluster.left >= blankRight)
                continue;
            // The midpoints tell on which side of the blank the character stands, and only the
            // edge facing the blank moves. A character measured from 10 to 30 with its middle at
            // 15, beside a blank from 20 to 25, ends up from 10 to 20.
            const double left = cluster.middle < (blankLeft + blankRight) / 2 ? cluster.left : std::max(cluster.left, blankRight);
            const double right = cluster.middle < (blankLeft + blankRight) / 2 ? std::min(cluster.right, blankLeft) : cluster.right;
            // A trim that would leave no width is dropped, and the character keeps its extent.
            if (right - left > 0.001) {
                cluster.left = left;
                cluster.right = right;
            }
        }
    }

    // The text layer lies outside the flipped coordinate system, so y counts up from the bottom:
    // on a page 842 high, a line at 100 with an ascent of 10 has its baseline at 732.
    const double baseline = m_pageSize.height() - (topLeft.y() + line.ascent());
    // Neighbours with equal extents form a group that splits the width. Three clusters over a
    // glyph from 10 to 40 start at 10, 20 and 30, or at 30, 20 and 10 when read from right to
    // left.
    for (qsizetype first = 0; first < clusters.size();) {
        qsizetype last = first + 1;
        while (last < clusters.size() && std::abs(clusters.at(last).left - clusters.at(first).left) < 0.001
               && std::abs(clusters.at(last).right - clusters.at(first).right) < 0.001)
            ++last;
        const Cluster &shared = clusters.at(first);
        // The minimum is there because an extent of zero would give a text matrix without
        // horizontal scale.
        const double width = std::max(shared.right - shared.left, 0.05) / double(last - first);
        for (qsizetype i = first; i < last; ++i) {
            const double offset = double(i - first) * width;
            const double left = shared.rightToLeft ? shared.right - offset - width : shared.left + offset;
            addText(clusters.at(i).text, topLeft.x() + left, width, baseline, m_textSize);
        }
        first = last;
    }
}

// Works in order of dependency, since an object's number must be known before another refers to
// it: fonts, the resources all pages share, the pages, then the two reserved objects. It clears
// the pages at the end, so a second call returns nothing.
QByteArray PdfTypesetter::finish()
{
    if (m_pages.isEmpty())
        return {};

    // The text layer's fonts: every code draws nothing and is half a unit wide, the width that
    // text extractors assume for an average character of a font without named glyphs when they
    // estimate its size.
    QByteArray fonts;
    if (!m_textLayerFonts.isEmpty()) {
        // One empty glyph procedure serves all codes of all fonts. Its advance of 500 becomes half
        // a unit through the /FontMatrix scale of 0.001.
        const int blank = addStream("500 0 d0\n");
        for (qsizetype f = 0; f < m_textLayerFonts.size(); ++f) {
            const QStringList &clusters = m_textLayerFonts.at(f);
            QByteArray names, procedures, widths;
            // Names, widths and the character mapping all follow the index in `clusters`, so their
            // order must stay the same.
            for (qsizetype code = 0; code < clusters.size(); ++code) {
                const QByteArray name = "/c" + QByteArray::number(code);
                names += ' ' + name;
                procedures += name + ' ' + reference(blank) + ' ';
                widths += " 500";
            }
            const int toUnicode = addStream(toUnicodeMap(clusters));
            const int font = addObject(
                "<< /Type /Font /Subtype /Type3 /FontBBox [0 -300 1000 900] /FontMatrix [0.001 0 0 0.001 0 0]"
                " /CharProcs << "
                + procedures + ">> /Encoding << /Type /Encoding /Differences [0" + names
                + "] >> /FirstChar 0 /LastChar " + QByteArray::number(clusters.size() - 1) + " /Widths [" + widths
                + " ] /ToUnicode " + reference(toUnicode) + " /Resources << >> >>");
            fonts += "/T" + QByteArray::number(f) + ' ' + reference(font) + ' ';
        }
    }
    QList<int> forms;
    for (const int form : std::as_const(m_glyphForms)) {
        if (form != 0)
            forms.append(form);
    }
    // A QHash has no stable order; sorting by object number gives the resource dictionary a fixed
    // one.
    std::sort(forms.begin(), forms.end());
    QByteArray formNames;
    for (const int form : std::as_const(forms))
        formNames += "/G" + QByteArray::number(form) + ' ' + reference(form) + ' ';
    const int resources = addObject("<< /Font << " + fonts + ">> /XObject << " + formNames + ">> >>");

    QByteArray kids;
    const QByteArray mediaBox = "[0 0 " + number(m_pageSize.width()) + ' ' + number(m_pageSize.height()) + ']';
    for (Page &page : m_pages) {
        // The matrix turns y downwards for the glyphs only: Q restores the page's own axes before
        // the text layer, which "3 Tr" makes invisible.
        const QByteArray content = "0 g\nq 1 0 0 -1 0 " + number(m_pageSize.height()) + " cm\n" + page.drawing
                                   + "Q\nBT\n3 Tr\n" + page.textLayer + "ET\n";
        // Emptied to free its memory but kept in the list, whose size becomes /Count below.
        page = Page();
        const int stream = addStream(content);
        const int object = addObject("<< /Type /Page /Parent 2 0 R /MediaBox " + mediaBox + " /Resources "
                                     + reference(resources) + " /Contents " + reference(stream) + " >>");
        kids += reference(object) + ' ';
    }
    m_objects[0] = "<< /Type /Catalog /Pages 2 0 R >>";
    m_objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(m_pages.size()) + " >>";

    // The bytes above 127 in the second line mark the file as binary to programs that guess its
    // type.
    QByteArray out = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n";
    QList<qsizetype> offsets;
    offsets.reserve(m_objects.size());
    for (qsizetype i = 0; i < m_objects.size(); ++i) {
        // Taken before the object is written, as the table must point at the first digit of its
        // number.
        offsets.append(out.size());
        out += QByteArray::number(i + 1) + " 0 obj\n" + m_objects.at(i) + "\nendobj\n";
    }
    const qsizetype table = out.size();
    // Object 0, the head of the free list, must be listed, hence one entry more than there are
    // objects. Each entry is exactly 20 bytes, including the space before the line break, because
    // readers compute where an entry lies.
    out += "xref\n0 " + QByteArray::number(m_objects.size() + 1) + "\n0000000000 65535 f \n";
    for (const qsizetype offset : std::as_const(offsets))
        out += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    // No /Info: the document carries no producer and no dates.
    out += "trailer\n<< /Size " + QByteArray::number(m_objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n"
           + QByteArray::number(table) + "\n%%EOF\n";
    m_objects.clear();
    m_pages.clear();
    return out;
}

// Follows a reader's path: the last startxref, its trailer, the /Info reference, the table entry,
// the object. The checks all come before the first change to the copy.
QByteArray withoutDocumentInformation(const QByteArray &pdf)
{
    // A PDF updated by appending holds several of these, and the last one is in force.
    const qsizetype startxref = pdf.lastIndexOf("startxref");
    const qsizetype trailer = startxref < 0 ? -1 : pdf.lastIndexOf("trailer", startxref);
    if (trailer < 0)
        return {};
    static const QRegularExpression infoEntry(QStringLiteral("/Info\\s+(\\d+)\\s+(\\d+)\\s+R"));
    // Latin-1 turns each byte into one character, so positions in the match are byte positions,
    // which the blanking at the end relies on.
    const QString trailerText = QString::fromLatin1(pdf.mid(trailer, startxref - trailer));
    const QRegularExpressionMatch info = infoEntry.match(trailerText);
    if (!info.hasMatch())
        return pdf;
    const qsizetype object = info.captured(1).toLongLong();

    // The object's offset from the cross-reference table that startxref points at.
    bool ok = false;
    // Skips the nine letters of the keyword and keeps the first line after it, so that the
    // end-of-file mark does not spoil the conversion.
    const qsizetype table = QString::fromLatin1(pdf.mid(startxref + 9, 24)).trimmed().section(u'\n', 0, 0)
                                .trimmed().toLongLong(&ok);
    // A cross-reference stream begins with an object header instead of "xref", so such a file is
    // turned down here.
    if (!ok || table < 0 || table >= pdf.size() || !pdf.mid(table, 4).startsWith("xref"))
        return {};
    qsizetype cursor = table + 4;
    qsizetype objectOffset = -1;
    const auto skipSpace = [&] {
        while (cursor < pdf.size() && QChar::isSpace(uchar(pdf.at(cursor))))
            ++cursor;
    };
    // Fails when no digit follows. That ends the search below when it runs into the word "trailer"
    // without having met the object.
    const auto readNumber = [&](qsizetype &value) {
        skipSpace();
        const qsizetype begin = cursor;
        while (cursor < pdf.size() && pdf.at(cursor) >= '0' && pdf.at(cursor) <= '9')
            ++cursor;
        bool parsed = false;
        value = pdf.mid(begin, cursor - begin).toLongLong(&parsed);
        return parsed;
    };
    while (objectOffset < 0) {
        qsizetype first = 0, count = 0;
        if (!readNumber(first) || !readNumber(count) || count < 0)
            return {};
        skipSpace();
        if (object >= first && object < first + count) {
            // In an entry, ten digits, a space, five digits and a space come before the kind
            // letter at index 17. In a section starting at 0, object 7 lies 140 bytes on. Only
            // kind "n" carries an offset to an object in use.
            const qsizetype entry = cursor + (object - first) * 20;
            if (entry + 18 > pdf.size() || pdf.at(entry + 17) != 'n')
                return {};
            objectOffset = pdf.mid(entry, 10).toLongLong(&ok);
            if (!ok)
                return {};
        } else {
            cursor += count * 20;
        }
    }

    const QByteArray header = QByteArray::number(object) + ' ' + info.captured(2).toLatin1() + " obj";
    // Number and generation must both match at the offset, or the wrong bytes would be blanked.
    if (objectOffset >= pdf.size() || pdf.mid(objectOffset, header.size()) != header)
        return {};
    const qsizetype open = pdf.indexOf("<<", objectOffset + header.size());
    const qsizetype end = pdf.indexOf("endobj", objectOffset);
    // Searching backwards from endobj finds the outermost end, even when the dictionary holds
    // others.
    const qsizetype close = end < 0 ? -1 : pdf.lastIndexOf(">>", end);
    if (open < 0 || close < 0 || !(open < close && close < end))
        return {};

    QByteArray result = pdf;
    // An empty dictionary of the same length, and a trailer without the entry.
    std::fill(result.begin() + open + 2, result.begin() + close, ' ');
    // The match counts from the start of the trailer text, so the trailer's own offset is added.
    const qsizetype entryStart = trailer + info.capturedStart(0);
    std::fill(result.begin() + entryStart, result.begin() + entryStart + info.capturedLength(0), ' ');
    return result;
}

} // namespace orvu::pdf
