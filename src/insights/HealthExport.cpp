/*
 * Turns a list of history points into two finished files held in memory: an XLSX workbook and a
 * PNG trend chart. workbookData makes rows of plain strings, worksheetXML writes them as markup,
 * and packageBytes zips that sheet together with the fixed parts, whose names and ids have to
 * agree with one another. trendPNG checks for a GUI application and the font first, then sorts a
 * copy of the points, maps them into a fixed plot box, paints from back to front and encodes the
 * image. Both refuse an empty list, and the failures they detect leave through workbookFailed or
 * imageFailed as a thrown HealthExportError.
 */
#include "insights/HealthExport.h"

#include "model/DataSheet.h"
#include "model/DoubleText.h"
#include "model/Fmt.h"

#include <QBuffer>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QXmlStreamWriter>

#include <zip.h>

#include <array>
#include <cmath>
#include <ctime>
#include <limits>
#include <memory>

namespace orvu::HealthExport {

namespace {

// --- the fixed package parts ------------------------------------------------------------------

#define ORVU_XML_DECLARATION "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
#define ORVU_SPREADSHEET_NS "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
#define ORVU_PACKAGE_RELATIONSHIPS_NS "http://schemas.openxmlformats.org/package/2006/relationships"
#define ORVU_OFFICE_RELATIONSHIPS "http://schemas.openxmlformats.org/officeDocument/2006/relationships"

const QByteArray &contentTypes()
{
    // A function-local static is built once and lives until the program ends, so the reference
    // stays valid while libzip still has to read the bytes. Each PartName is an archive path from
    // packageBytes with a leading slash; renaming an entry there means changing it here too.
    static const QByteArray part = QByteArrayLiteral(
        ORVU_XML_DECLARATION
        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">\n"
        "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>\n"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/>\n"
        "<Override PartName=\"/xl/workbook.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>\n"
        "<Override PartName=\"/xl/worksheets/sheet1.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>\n"
        "<Override PartName=\"/xl/styles.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>\n"
        "</Types>");
    return part;
}

// The package's entry point: a reader follows this relationship to find the workbook. The target
// is relative to the package root, hence the xl/ in it.
const QByteArray &relationships()
{
    static const QByteArray part = QByteArrayLiteral(
        ORVU_XML_DECLARATION
        "<Relationships xmlns=\"" ORVU_PACKAGE_RELATIONSHIPS_NS "\">\n"
        "<Relationship Id=\"rId1\" Type=\"" ORVU_OFFICE_RELATIONSHIPS "/officeDocument\" Target=\"xl/workbook.xml\"/>\n"
        "</Relationships>");
    return part;
}

const QByteArray &workbook()
{
    // The r:id must equal the Id that workbookRelationships gives the worksheet, since that is the
    // sheet's only link to its part.
    static const QByteArray part = QByteArrayLiteral(
        ORVU_XML_DECLARATION
        "<workbook xmlns=\"" ORVU_SPREADSHEET_NS "\" xmlns:r=\"" ORVU_OFFICE_RELATIONSHIPS "\">\n"
        "<sheets><sheet name=\"Biomarkers\" sheetId=\"1\" r:id=\"rId1\"/></sheets>\n"
        "</workbook>");
    return part;
}

const QByteArray &workbookRelationships()
{
    static const QByteArray part = QByteArrayLiteral(
        ORVU_XML_DECLARATION
        "<Relationships xmlns=\"" ORVU_PACKAGE_RELATIONSHIPS_NS "\">\n"
        "<Relationship Id=\"rId1\" Type=\"" ORVU_OFFICE_RELATIONSHIPS "/worksheet\" Target=\"worksheets/sheet1.xml\"/>\n"
        "<Relationship Id=\"rId2\" Type=\"" ORVU_OFFICE_RELATIONSHIPS "/styles\" Target=\"styles.xml\"/>\n"
        "</Relationships>");
    return part;
}

const QByteArray &styles()
{
    // The cells carry no style index, so they all fall back to the single entry in cellXfs. Each
    // count attribute has to match the number of children when an entry is added.
    static const QByteArray part = QByteArrayLiteral(
        ORVU_XML_DECLARATION
        "<styleSheet xmlns=\"" ORVU_SPREADSHEET_NS "\">"
        "<fonts count=\"1\"><font><sz val=\"11\"/><name val=\"Aptos\"/></font></fonts>"
        "<fills count=\"1\"><fill><patternFill patternType=\"none\"/></fill></fills>"
        "<borders count=\"1\"><border/></borders>"
        "<cellStyleXfs count=\"1\"><xf/></cellStyleXfs>"
        "<cellXfs count=\"1\"><xf/></cellXfs></styleSheet>");
    return part;
}

// The text stops inside an open sheetData element; rows are appended after it and worksheetTail
// closes what was opened. The pane freezes one row, so scrolling starts at A2. The three col
// entries cover columns 1, 2 and 3 to 7, which together make up columnCount.
constexpr char worksheetHead[] =
    ORVU_XML_DECLARATION
    "<worksheet xmlns=\"" ORVU_SPREADSHEET_NS "\">\n"
    "<sheetViews><sheetView workbookViewId=\"0\"><pane ySplit=\"1\" topLeftCell=\"A2\" "
    "activePane=\"bottomLeft\" state=\"frozen\"/></sheetView></sheetViews>\n"
    "<cols><col min=\"1\" max=\"1\" width=\"16\" customWidth=\"1\"/><col min=\"2\" max=\"2\" "
    "width=\"28\" customWidth=\"1\"/><col min=\"3\" max=\"7\" width=\"18\" customWidth=\"1\"/></cols>\n"
    "<sheetData>";
constexpr char worksheetTail[] = "</sheetData>\n</worksheet>";

#undef ORVU_XML_DECLARATION
#undef ORVU_SPREADSHEET_NS
#undef ORVU_PACKAGE_RELATIONSHIPS_NS
#undef ORVU_OFFICE_RELATIONSHIPS

// --- the worksheet ----------------------------------------------------------------------------

constexpr int columnCount = 7;
// Zero-based index of the "Numeric Value" column, the fourth one. It has to follow that column if
// the row layout in workbookData changes.
constexpr int numericColumn = 3;

// Characters XML 1.0 cannot carry at all: C0 controls other than tab, line feed and carriage
// return, unpaired surrogates, U+FFFE and U+FFFF. Marker names come from providers and sheets,
// so they may hold any of them.
bool isXmlCharacter(char32_t c)
{
    // Surrogates fall into the gap between 0xD7FF and 0xE000. The callers here pass single UTF-16
    // units, so they recognise surrogate pairs themselves before asking.
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF)
        || (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

// Forbidden characters are dropped, not replaced: an A, a U+0001 and a B come out as "AB". A first
// pass only looks, so that the usual text is returned as it is, without building a new string.
QString withoutForbiddenCharacters(const QString &text)
{
    const auto clean = [](QStringView view) {
        for (qsizetype i = 0; i < view.size(); ++i) {
            const QChar c = view[i];
            // A high surrogate followed by a low one is one valid character above U+FFFF, so both
            // halves are skipped. A high surrogate at the very end fails the bounds test and is
            // rejected below as unpaired.
            if (c.isHighSurrogate() && i + 1 < view.size() && view[i + 1].isLowSurrogate()) {
                ++i;
                continue;
            }
            if (c.isSurrogate() || !isXmlCharacter(c.unicode()))
                return false;
        }
        return true;
    };
    if (clean(text))
        return text;
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // The same pair test as in the scan above. The two must stay alike, or text would be
        // judged by one rule and rebuilt by another.
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            result += c;
            result += text[++i];
        } else if (!c.isSurrogate() && isXmlCharacter(c.unicode())) {
            result += c;
        }
    }
    return result;
}

// The writer escapes &, <, > and "; apostrophes are written as entity references as well, so
// that every one of the five special characters stands escaped in the part.
void writeEscaped(QXmlStreamWriter &xml, const QString &text)
{
    const QString clean = withoutForbiddenCharacters(text);
    qsizetype start = 0;
    // start marks the first character not yet written. For "a'b" the loop writes a, then the
    // entity, and sets start to 2; the rest, b, is written after the loop. Since start becomes i +
    // 1, it is still 0 afterwards only if there was no apostrophe, and then the whole text goes
    // out in one call.
    for (qsizetype i = clean.indexOf(u'\''); i >= 0; i = clean.indexOf(u'\'', start)) {
        if (i > start)
            xml.writeCharacters(clean.sliced(start, i - start));
        xml.writeEntityReference(QStringLiteral("apos"));
        start = i + 1;
    }
    // An empty text still gets its element's closing tag rather than a self-closed one.
    if (start < clean.size() || start == 0)
        xml.writeCharacters(start == 0 ? clean : clean.sliced(start));
}

// Decides from the text alone, because the rows hold nothing but strings. Row 0 is the header and
// stays text; text in the numeric column that does not parse as a number becomes an inline string.
bool isNumberCell(qsizetype row, int column, const QString &text)
{
    if (row < 1 || column != numericColumn)
        return false;
    bool ok = false;
    const double value = text.toDouble(&ok);
    // An infinity or not-a-number has no number-cell form a spreadsheet would accept.
    return ok && std::isfinite(value);
}

// The worksheet text is assembled as one string and encoded once.
QByteArray worksheetXML(const QList<std::array<QString, columnCount>> &rows)
{
    QString text;
    // Only a size estimate to save reallocations; longer rows simply make the string grow.
    text.reserve(256 + rows.size() * 400);
    text += QLatin1StringView(worksheetHead);
    {
        // The writer appends to the same string, behind the head that is already there, and knows
        // nothing of the elements the head left open. Every element it starts is ended within this
        // block, so the tail follows complete markup.
        QXmlStreamWriter xml(&text);
        QString columns[columnCount];
        // columnName counts from 1, hence c + 1. The names are the same in every row, so they are
        // worked out once, before the row loop.
        for (int c = 0; c < columnCount; ++c)
            columns[c] = SheetBiomarker::columnName(c + 1);
        for (qsizetype r = 0; r < rows.size(); ++r) {
            // Sheet rows are numbered from 1: the header at index 0 is row 1 and the first point
            // is row 2, which makes its numeric cell D2.
            const QString number = QString::number(r + 1);
            xml.writeStartElement(QStringLiteral("row"));
            xml.writeAttribute(QStringLiteral("r"), number);
            for (int c = 0; c < columnCount; ++c) {
                const QString &cell = rows[r][c];
                xml.writeStartElement(QStringLiteral("c"));
                xml.writeAttribute(QStringLiteral("r"), columns[c] + number);
                // Attributes can only be added to the tag just started, so t is written before the
                // child element begins. A number cell needs no t, as a cell without a type is read
                // as a number.
                if (isNumberCell(r, c, cell)) {
                    xml.writeStartElement(QStringLiteral("v"));
                    writeEscaped(xml, cell);
                    xml.writeEndElement();
                } else {
                    xml.writeAttribute(QStringLiteral("t"), QStringLiteral("inlineStr"));
                    xml.writeStartElement(QStringLiteral("is"));
                    xml.writeStartElement(QStringLiteral("t"));
                    writeEscaped(xml, cell);
                    xml.writeEndElement();
                    xml.writeEndElement();
                }
                xml.writeEndElement();
            }
            xml.writeEndElement();
        }
    }
    text += QLatin1StringView(worksheetTail);
    // UTF-8 is the encoding that the XML declaration in worksheetHead promises.
    return text.toUtf8();
}

// --- the archive ------------------------------------------------------------------------------

[[noreturn]] void workbookFailed()
{
    throw HealthExportError(HealthExportError::Kind::workbookFailed);
}

// Lets a unique_ptr own an open archive. zip_discard drops it without writing, so an exception in
// the middle of packageBytes leaves no half-written result.
struct ArchiveCloser
{
    void operator()(zip_t *archive) const { zip_discard(archive); }
};
// zip_source_free gives up one reference; the source itself goes away with the last one.
struct SourceFreer
{
    void operator()(zip_source_t *source) const { zip_source_free(source); }
};

// Adds one stored entry. libzip reads the bytes only when the archive is closed, so `data` must
// outlive that.
void add(const char *path, zip_t *archive, const QByteArray &data, time_t modified)
{
    // The final 0 tells libzip not to free the buffer, which still belongs to the QByteArray.
    zip_source_t *source = zip_source_buffer(archive, data.constData(), zip_uint64_t(data.size()), 0);
    if (!source)
        workbookFailed();
    // On success the archive takes over the source, so it is freed by hand only when adding fails.
    // Freeing it after a success would release it twice.
    const zip_int64_t index = zip_file_add(archive, path, source, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        zip_source_free(source);
        workbookFailed();
    }
    // A failure here leaves the entry in the archive; the exception then makes the owner in
    // packageBytes discard the whole archive.
    if (zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_STORE, 0) != 0
        || zip_file_set_mtime(archive, zip_uint64_t(index), modified, 0) != 0)
        workbookFailed();
}

QByteArray packageBytes(const QByteArray &worksheet)
{
    zip_error_t error;
    zip_error_init(&error);
    // An initially empty memory source that receives the archive when it is closed. The error
    // object is released straight away because only the null pointer is examined.
    std::unique_ptr<zip_source_t, SourceFreer> target(zip_source_buffer_create(nullptr, 0, 0, &error));
    zip_error_fini(&error);
    if (!target)
        workbookFailed();

    zip_error_init(&error);
    // ZIP_TRUNCATE starts a new archive whatever the source holds. The archive is declared after
    // target and is therefore destroyed first, while our reference still keeps the source alive.
    std::unique_ptr<zip_t, ArchiveCloser> archive(zip_open_from_source(target.get(), ZIP_TRUNCATE, &error));
    zip_error_fini(&error);
    if (!archive)
        workbookFailed();
    // The archive takes a reference on success; keep ours to read the result after closing.
    zip_source_keep(target.get());

    // Taken once, so that all the entries carry the same modification time.
    const time_t now = std::time(nullptr);
    // These paths must match the Override names in contentTypes and the targets in the two
    // relationship parts, or a reader cannot find its way from the package to the sheet.
    add("[Content_Types].xml", archive.get(), contentTypes(), now);
    add("_rels/.rels", archive.get(), relationships(), now);
    add("xl/workbook.xml", archive.get(), workbook(), now);
    add("xl/_rels/workbook.xml.rels", archive.get(), workbookRelationships(), now);
    add("xl/styles.xml", archive.get(), styles(), now);
    add("xl/worksheets/sheet1.xml", archive.get(), worksheet, now);

    // This is where libzip reads the buffers and writes the archive. A failed close leaves the
    // handle valid and still owned by the unique_ptr.
    if (zip_close(archive.get()) != 0)
        workbookFailed(); // the unique_ptr discards the half-built archive
    // A successful close has already freed the handle, so it is released here without running the
    // deleter, which would free it again.
    archive.release();

    zip_stat_t stat;
    zip_stat_init(&stat);
    // The size counts only if libzip flags it as valid, and a source has to be opened before it
    // can be read.
    if (zip_source_stat(target.get(), &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE) || stat.size == 0
        || zip_source_open(target.get()) != 0)
        workbookFailed();
    // The buffer can stay uninitialised because it is returned only after a read that filled it
    // completely.
    QByteArray bytes(qsizetype(stat.size), Qt::Uninitialized);
    const zip_int64_t read = zip_source_read(target.get(), bytes.data(), stat.size);
    // Closed before the result is checked, so a failed read takes the same path. An error of -1
    // and a short count both differ from the expected size and end in workbookFailed.
    zip_source_close(target.get());
    if (read != zip_int64_t(stat.size))
        workbookFailed();
    return bytes;
}

} // namespace

// For sheet points sourcePage holds the row number, not a page. A column that is missing, zero or
// negative is left out, since columnName counts from 1.
QString sourceLocation(const HistoryPoint &point)
{
    QString location;
    if (point.sourceID == u"sheet") {
        location = point.sourceColumn && *point.sourceColumn > 0
                       ? QStringLiteral("Row %1, Column %2").arg(point.sourcePage).arg(SheetBiomarker::columnName(*point.sourceColumn))
                       : QStringLiteral("Row %1").arg(point.sourcePage);
    } else {
        location = QStringLiteral("Page %1").arg(point.sourcePage);
    }
    // A value read with a doubt leaves the window with its mark, as every view shows it.
    if (point.needsReview)
        location += QStringLiteral(" \u00B7 marked for review");
    return location;
}

QByteArray workbookData(const QList<HistoryPoint> &points, const QString &title)
{
    Q_UNUSED(title); // the sheet is always "Biomarkers"; the title names the file, not the content
    if (points.isEmpty())
        throw HealthExportError(HealthExportError::Kind::empty);

    QList<std::array<QString, columnCount>> rows;
    rows.reserve(points.size() + 1);
    // The header order must be the order in which the fields are appended below. Result stays text
    // even when it looks like a number, because only the column at numericColumn can become a
    // number cell.
    rows.append({QStringLiteral("Date"), QStringLiteral("Biomarker"), QStringLiteral("Result"),
                 QStringLiteral("Numeric Value"), QStringLiteral("Unit"), QStringLiteral("Source"),
                 QStringLiteral("Source Location")});
    for (const HistoryPoint &point : points) {
        rows.append({Fmt::shownDay(point.date).toString(Qt::ISODate), point.markerName,
                     point.resultText, shortestDoubleText(point.value), point.unit, point.reportName,
                     sourceLocation(point)});
    }
    // The worksheet bytes are a temporary that lives until this whole expression ends, which
    // covers the zip_close call that reads them.
    return packageBytes(worksheetXML(rows));
}

} // namespace orvu::HealthExport

// --- the trend chart ----------------------------------------------------------------------------

namespace orvu::HealthExport {

namespace {

// The plot box spans x from 150 to 1450 and, measured from the bottom, y from 170 to 730. In
// painter coordinates that is 770 down to 210.
constexpr int canvasWidth = 1600;
constexpr int canvasHeight = 940;
constexpr double plotX = 150;
constexpr double plotY = 170;
constexpr double plotWidth = 1300;
constexpr double plotHeight = 560;

[[noreturn]] void imageFailed()
{
    throw HealthExportError(HealthExportError::Kind::imageFailed);
}

// The Inter family, registered once from the font package's files; empty when they cannot be
// read.
QString interFamily()
{
    // Runs on the first call and keeps its result, even an empty one, so a failure is not tried
    // again. trendPNG makes sure a QGuiApplication exists before it calls this, because the font
    // database depends on one.
    static const QString family = [] {
        QString name;
        for (const char *file : {"Inter-Regular.otf", "Inter-Medium.otf", "Inter-SemiBold.otf"}) {
            const int id = QFontDatabase::addApplicationFont(
                QStringLiteral(ORVU_INTER_FONT_DIR "/") + QLatin1StringView(file));
            // addApplicationFont answers -1 when it cannot load a file. One unusable file is
            // enough to give up, so the chart is not drawn with some of its weights replaced.
            const QStringList families = id >= 0 ? QFontDatabase::applicationFontFamilies(id) : QStringList();
            if (families.isEmpty())
                return QString();
            name = families.first();
        }
        return name;
    }();
    return family;
}

// A size in pixels keeps the text independent of screen resolution, which matters because the
// layout uses fixed positions.
QFont chartFont(const QString &family, int pixelSize, QFont::Weight weight)
{
    QFont font(family);
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setStyleStrategy(QFont::PreferOutline);
    return font;
}

// Positions are given with the origin at the bottom-left corner, growing upwards, as the chart's
// layout is measured; the painter's origin is the top-left corner.
double flipped(double y)
{
    // With a height of 940, a layout y of 820 becomes 120 from the top. Applying it twice gives
    // the original value back.
    return canvasHeight - y;
}

// Draws `text` with the bottom-left corner of its line box at (x, y).
void drawText(QPainter &painter, double x, double y, const QString &text, const QFont &font,
              const QColor &colour)
{
    painter.setFont(font);
    painter.setPen(colour);
    const QFontMetricsF metrics(font);
    // The painter wants the baseline, which lies one descent above the bottom of the line box,
    // hence the subtraction in downward coordinates.
    painter.drawText(QPointF(x, flipped(y) - metrics.descent()), text);
}

// Lays out each distinct label once: a long series repeats the same few texts, and shaping is
// the costly part of drawing one.
class LabelPainter
{
public:
    explicit LabelPainter(QFont font) : m_font(std::move(font)) {}

    // Draws `text` with its baseline starting at `baseline` (painter coordinates).
    void draw(QPainter &painter, QPointF baseline, const QString &text)
    {
        // The text alone is a sufficient key because the font is fixed for the life of the object.
        auto found = m_layouts.constFind(text);
        if (found == m_layouts.constEnd())
            found = m_layouts.insert(text, layOut(text));
        // The runs were laid out with the top of the line at 0, so their baseline sits at ascent.
        // Moving them up by that amount puts it on the requested point.
        for (const QGlyphRun &run : found->runs)
            painter.drawGlyphRun(baseline - QPointF(0, found->ascent), run);
    }

private:
    struct Layout
    {
        QList<QGlyphRun> runs;
        qreal ascent = 0;
    };

    Layout layOut(const QString &text) const
    {
        QTextLayout layout(text, m_font);
        QTextOption option;
        option.setWrapMode(QTextOption::NoWrap);
        layout.setTextOption(option);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        if (line.isValid()) {
            // Together with NoWrap, a width far beyond any label keeps the whole text on the
            // single line that is created.
            line.setLineWidth(std::numeric_limits<int>::max() / 4);
            line.setPosition(QPointF(0, 0));
        }
        layout.endLayout();
        // The glyph runs are collected only once endLayout has finished the layout.
        return {layout.glyphRuns(), line.isValid() ? line.ascent() : 0};
    }

    QFont m_font;
    QHash<QString, Layout> m_layouts;
};

} // namespace

QByteArray trendPNG(const QList<HistoryPoint> &series, const QString &title)
{
    if (series.isEmpty())
        throw HealthExportError(HealthExportError::Kind::empty);
    // Text needs the platform's font services; the offscreen platform is enough.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        imageFailed();
    const QString family = interFamily();
    if (family.isEmpty())
        imageFailed();

    QImage image(canvasWidth, canvasHeight, QImage::Format_ARGB32);
    if (image.isNull())
        imageFailed();
    // Declared after the image so that it is destroyed first; a painter must not outlive the
    // device it paints on.
    QPainter painter;
    if (!painter.begin(&image))
        imageFailed();
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);

    const QColor ink = QColor::fromRgbF(0.025f, 0.035f, 0.055f);
    const QColor accent = QColor::fromRgbF(0.02f, 0.45f, 0.98f);
    const QColor grid = QColor::fromRgbF(0.86f, 0.86f, 0.86f);
    const QColor muted = QColor::fromRgbF(0.42f, 0.42f, 0.42f);

    // A new QImage holds uninitialised pixels, so the whole canvas is filled before anything else
    // is drawn.
    painter.fillRect(QRect(0, 0, canvasWidth, canvasHeight), Qt::white);

    drawText(painter, 88, 820, title, chartFont(family, 34, QFont::DemiBold), ink);
    drawText(painter, 90, 780, QStringLiteral("Orvu 2.1 export · source-linked values only"),
             chartFont(family, 16, QFont::Normal), muted);

    painter.setPen(QPen(grid, 1));
    for (int i = 0; i <= 5; ++i) {
        // Six lines, 112 apart: 170, 282, 394, 506, 618 and 730 from the bottom. Dividing by 5.0
        // matters, as integer division would put the first five on the same height.
        const double y = flipped(plotY + (i / 5.0) * plotHeight);
        painter.drawLine(QPointF(plotX, y), QPointF(plotX + plotWidth, y));
    }

    // Sorting a copy leaves the caller's order alone. The line, the dots and the two date captions
    // all rely on this order.
    QList<HistoryPoint> sorted = series;
    history::sortByDate(sorted);

    // Starting from the first point is possible because an empty list was refused at the top.
    double vMin = sorted.first().value;
    double vMax = vMin;
    qint64 tMinMs = sorted.first().date.toMSecsSinceEpoch();
    qint64 tMaxMs = tMinMs;
    for (const HistoryPoint &point : sorted) {
        vMin = std::min(vMin, point.value);
        vMax = std::max(vMax, point.value);
        const qint64 t = point.date.toMSecsSinceEpoch();
        tMinMs = std::min(tMinMs, t);
        tMaxMs = std::max(tMaxMs, t);
    }
    const double tMin = tMinMs / 1000.0;
    // A lower limit of 1 avoids dividing by zero for a single point or equal values, and keeps
    // small differences from being stretched: 5.0 and 5.4 land at 170 and 394 instead of filling
    // the full height. The time range has the same limit, in seconds.
    const double valueRange = vMax - vMin <= 1 ? 1 : vMax - vMin;
    const double timeRange = tMaxMs / 1000.0 - tMin <= 1 ? 1 : tMaxMs / 1000.0 - tMin;

    QList<QPointF> mapped;
    mapped.reserve(sorted.size());
    for (const HistoryPoint &point : sorted) {
        // The earliest point lands on x 150 and the latest, if at least a second later, on 1450.
        // For values 4, 6 and 8 the middle one gets y 170 + 0.5 * 560 = 450. A lone point sits in
        // the bottom-left corner.
        const double x = plotX + ((point.date.toMSecsSinceEpoch() / 1000.0 - tMin) / timeRange) * plotWidth;
        const double y = plotY + ((point.value - vMin) / valueRange) * plotHeight;
        mapped.append(QPointF(x, y));
    }

    // The line is stroked in pieces of a few segments: one outline of thousands of crossing
    // segments makes the rasteriser crawl. Neighbouring pieces share a segment, so every join
    // is drawn whole in one of them.
    const QPen linePen(accent, 5, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    constexpr qsizetype segmentsPerPiece = 32;
    // Each piece starts 31 points after the last but covers up to 32 segments. With 40 points the
    // pieces run from 0 to 32 and from 31 to 39, sharing segment 31 to 32. The start == 0 test
    // admits a single point, whose path has no segment, and the break prevents an extra piece that
    // would only repeat the shared segment.
    for (qsizetype start = 0; start == 0 || start < mapped.size() - 1; start += segmentsPerPiece - 1) {
        QPainterPath piece;
        piece.moveTo(mapped[start].x(), flipped(mapped[start].y()));
        const qsizetype end = std::min(mapped.size() - 1, start + segmentsPerPiece);
        for (qsizetype i = start + 1; i <= end; ++i)
            piece.lineTo(mapped[i].x(), flipped(mapped[i].y()));
        painter.strokePath(piece, linePen);
        if (end == mapped.size() - 1)
            break;
    }

    const QFont labelFont = chartFont(family, 13, QFont::Medium);
    const qreal labelDescent = QFontMetricsF(labelFont).descent();
    LabelPainter labels(labelFont);
    painter.setBrush(accent);
    for (qsizetype i = 0; i < sorted.size(); ++i) {
        // mapped was filled from sorted in order, so one index serves both lists. The dots come
        // after the line and therefore cover it.
        const QPointF at = mapped[i];
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(QRectF(at.x() - 8, flipped(at.y()) - 8, 16, 16));
        // Glyph runs take their colour from the pen, which was switched off for the dot so that it
        // gets no outline; hence the change on every pass.
        painter.setPen(ink);
        // The bottom of the label's line box is 18 above the dot's centre, leaving 10 clear of its
        // radius of 8. Subtracting the descent turns that into the baseline that draw expects.
        labels.draw(painter, QPointF(at.x() - 42, flipped(at.y() + 18) - labelDescent),
                    sorted[i].resultText + u' ' + sorted[i].unit);
    }

    const QFont valueFont = chartFont(family, 13, QFont::Normal);
    // Both captions sit 8 below a grid line: 162 against the bottom one at 170, 722 against the
    // top one at 730.
    drawText(painter, 88, 162, QString::asprintf("%.2f", vMin), valueFont, muted);
    drawText(painter, 88, 722, QString::asprintf("%.2f", vMax), valueFont, muted);

    const QFont dateFont = chartFont(family, 14, QFont::Normal);
    drawText(painter, 150, 120, Fmt::abbreviatedDate(sorted.first().date), dateFont, muted);
    // The start is fixed at 1300, which leaves the text 150 before the plot's right edge at 1450.
    drawText(painter, 1300, 120, Fmt::abbreviatedDate(sorted.last().date), dateFont, muted);

    drawText(painter, 88, 62,
             QStringLiteral("Direction only. This chart is not a diagnosis, risk score, or treatment instruction."),
             chartFont(family, 15, QFont::Normal), muted);
    // Painting is ended before the image is read for encoding, so that all drawing has reached it.
    painter.end();

    QByteArray bytes;
    // The buffer writes straight into bytes, which is declared first so that it outlives the
    // buffer.
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG") || bytes.isEmpty())
        imageFailed();
    return bytes;
}

} // namespace orvu::HealthExport
