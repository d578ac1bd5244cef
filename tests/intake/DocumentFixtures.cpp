/*
 * Makes test documents in memory and reads documents back through external command-line tools. The
 * builders return bytes from Qt's image and PDF writers or from hand-assembled PNG chunks. The
 * readers put their bytes in one shared temporary folder, start a tool through run() and parse
 * what it prints, or load the picture it leaves. They reuse fixed file names there, so calls must
 * not overlap. A fixture that cannot be made ends the process through qFatal, while a failing
 * reader tool gives an empty result or -1.
 */
#include "DocumentFixtures.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageWriter>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtEndian>

#include <zlib.h>

namespace fixtures {

namespace {

// The static creates the folder at first use and removes it when it is destroyed at normal exit.
// All helpers share it, so equal names mean the same file.
QTemporaryDir &scratch()
{
    static QTemporaryDir dir;
    return dir;
}

// Lays out a PNG chunk as length, type, payload and CRC. The length counts the payload alone, so a
// 13-byte IHDR payload gives 4 + 4 + 13 + 4 = 25 bytes. Exactly four characters of `type` are
// read.
QByteArray chunk(const char *type, const QByteArray &payload)
{
    QByteArray out;
    char length[4];
    qToBigEndian(quint32(payload.size()), length);
    out.append(length, 4);
    // Type and payload are joined first because the CRC covers both, but not the length.
    QByteArray body = QByteArray(type, 4) + payload;
    out.append(body);
    char crc[4];
    qToBigEndian(quint32(crc32(0, reinterpret_cast<const Bytef *>(body.constData()), uInt(body.size()))), crc);
    out.append(crc, 4);
    return out;
}

} // namespace

QString path(const QString &name)
{
    return QStringLiteral(ORVU_FIXTURES_DIR "/intake/") + name;
}

QByteArray read(const QString &name)
{
    QFile file(path(name));
    // Stopping here keeps a missing file from passing as an empty document.
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    return file.readAll();
}

QByteArray encode(const QImage &image, const char *format)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (!writer.write(image))
        qFatal("could not encode %s: %s", format, qPrintable(writer.errorString()));
    return data;
}

QByteArray pngHeader(quint32 width, quint32 height)
{
    // Width fills bytes 0 to 3 and height bytes 4 to 7, both big-endian. Bytes 10 to 12 stay zero:
    // standard compression and filtering, no interlacing.
    QByteArray ihdr(13, '\0');
    qToBigEndian(width, ihdr.data());
    qToBigEndian(height, ihdr.data() + 4);
    ihdr[8] = 8; // bit depth
    ihdr[9] = 0; // greyscale
    const QByteArray idat = QByteArray::fromHex("789c030000000001"); // an empty zlib stream
    // The result is 8 + 25 + 20 + 12 = 65 bytes long, whatever size the header announces.
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", ihdr) + chunk("IDAT", idat)
           + chunk("IEND", QByteArray());
}

QByteArray blankPdf(int pages)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    {
        // The inner scope ends the painter first and then the writer, which completes the PDF in
        // `data` before it is returned.
        QPdfWriter writer(&buffer);
        writer.setPageSize(QPageSize(QPageSize::Letter));
        QPainter painter(&writer);
        // Starting the painter already opens page one, so 3 pages need two newPage() calls, and 0
        // still gives one page.
        for (int i = 1; i < pages; ++i)
            writer.newPage();
    }
    return data;
}

QByteArray textPdf(const QList<QStringList> &pages, double pointSize)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setPageSize(QPageSize(QPageSize::Letter));
        // With no margins and 72 dots per inch, one painter unit is one point from the page's
        // top-left corner, the same system as the boxes of pdfWords().
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        writer.setResolution(72);
        QPainter painter(&writer);
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPointSizeF(pointSize);
        painter.setFont(font);
        const double step = pointSize * 1.25;
        for (qsizetype page = 0; page < pages.size(); ++page) {
            if (page > 0)
                writer.newPage();
            // At the default 11 points the step is 13.75, so baselines fall at 33.75, 47.5 and so
            // on. Nothing wraps or moves to a new page when lines run past the edge.
            double y = 20 + step;
            for (const QString &line : pages.at(page)) {
                painter.drawText(QPointF(20, y), line);
                y += step;
            }
        }
    }
    return data;
}

std::optional<QByteArray> run(const QString &program, const QStringList &arguments, const QByteArray &input)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForStarted(10000))
        return std::nullopt;
    process.write(input);
    // Closing the channel signals end of input; a tool that reads standard input to its end would
    // otherwise wait until the timeout.
    process.closeWriteChannel();
    // The exit status is tested before the code, which means something only after a normal exit. A
    // run longer than two minutes counts as a failure too.
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0)
        return std::nullopt;
    return process.readAllStandardOutput();
}

QString writeTemporary(const QByteArray &data, const QString &name)
{
    const QString file = scratch().filePath(name);
    QFile out(file);
    // A repeated name replaces the earlier content. The file is closed when `out` goes out of
    // scope, so the caller gets the path of a fully written file.
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(data) != data.size())
        qFatal("could not write %s", qPrintable(file));
    return file;
}

QByteArray joinedBlankPdf(int pages)
{
    const QString page = writeTemporary(blankPdf(1), QStringLiteral("blank-page.pdf"));
    const QString joined = scratch().filePath(QStringLiteral("joined-%1.pdf").arg(pages));
    // The same one-page file is listed `pages` times, with the output path last, as pdfunite
    // expects.
    if (!run(QStringLiteral("pdfunite"), QStringList(pages, page) << joined))
        qFatal("pdfunite could not join %d pages", pages);
    QFile file(joined);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("could not read %s", qPrintable(joined));
    return file.readAll();
}

int pdfPageCount(const QByteArray &pdf)
{
    const auto out = run(QStringLiteral("pdfinfo"), {writeTemporary(pdf, QStringLiteral("info.pdf"))});
    if (!out)
        return -1;
    // The multiline option lets ^ match at the start of any output line, not just the first.
    const auto match = QRegularExpression(QStringLiteral("^Pages:\\s+(\\d+)"), QRegularExpression::MultilineOption)
                           .match(QString::fromUtf8(*out));
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

QString pdfText(const QByteArray &pdf)
{
    const auto out = run(QStringLiteral("pdftotext"),
                         {QStringLiteral("-enc"), QStringLiteral("UTF-8"),
                          writeTemporary(pdf, QStringLiteral("text.pdf")), QStringLiteral("-")});
    // An empty string can mean either a failed run or a document without text.
    return out ? QString::fromUtf8(*out) : QString();
}

QList<Word> pdfWords(const QByteArray &pdf)
{
    const auto out = run(QStringLiteral("pdftotext"),
                         {QStringLiteral("-bbox"), QStringLiteral("-enc"), QStringLiteral("UTF-8"),
                          writeTemporary(pdf, QStringLiteral("words.pdf")), QStringLiteral("-")});
    QList<Word> words;
    if (!out)
        return words;
    const QString html = QString::fromUtf8(*out);
    static const QRegularExpression pageTag(QStringLiteral("<page "));
    static const QRegularExpression wordTag(QStringLiteral(
        "<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>"));
    int page = 0;
    qsizetype from = 0;
    while (true) {
        const auto nextPage = pageTag.match(html, from);
        const auto nextWord = wordTag.match(html, from);
        // Whichever tag comes first after `from` is handled next. Page tags raise the counter, so
        // words are numbered from page 1 and a page without words still counts: two page tags
        // before a word put it on page 2.
        if (nextPage.hasMatch() && (!nextWord.hasMatch() || nextPage.capturedStart() < nextWord.capturedStart())) {
            ++page;
            from = nextPage.capturedEnd();
            continue;
        }
        // Reached without a match only when neither tag is left, since a remaining page tag is
        // taken above.
        if (!nextWord.hasMatch())
            break;
        const double x0 = nextWord.captured(1).toDouble();
        const double y0 = nextWord.captured(2).toDouble();
        const double x1 = nextWord.captured(3).toDouble();
        const double y1 = nextWord.captured(4).toDouble();
        words.append({page, QRectF(QPointF(x0, y0), QPointF(x1, y1)), nextWord.captured(5)});
        from = nextWord.capturedEnd();
    }
    return words;
}

QImage renderPage(const QByteArray &pdf, int page, int dpi)
{
    const QString input = writeTemporary(pdf, QStringLiteral("render.pdf"));
    const QString root = scratch().filePath(QStringLiteral("render"));
    // Removing the previous picture keeps an old page from being returned if this run writes none.
    QFile::remove(root + QStringLiteral(".pgm"));
    const auto out = run(QStringLiteral("pdftoppm"),
                         {QStringLiteral("-gray"), QStringLiteral("-r"), QString::number(dpi),
                          QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                          QString::number(page), QStringLiteral("-singlefile"), input, root});
    if (!out)
        return QImage();
    return QImage(root + QStringLiteral(".pgm"));
}

QRectF darkBox(const QImage &grey, int dpi, int threshold)
{
    const QImage image = grey.convertToFormat(QImage::Format_Grayscale8);
    // The bounds start inside out, so the first dark pixel sets all four, and `right` still at -1
    // means none was found.
    int left = image.width(), top = image.height(), right = -1, bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        const uchar *row = image.constScanLine(y);
        for (int x = 0; x < image.width(); ++x) {
            if (row[x] < threshold) {
                left = qMin(left, x);
                right = qMax(right, x);
                top = qMin(top, y);
                bottom = qMax(bottom, y);
            }
        }
    }
    if (right < 0)
        return QRectF();
    const double scale = 72.0 / dpi;
    // The + 1 takes in the far edge of the last pixel: at 144 dpi, dark columns 10 to 19 span 5 to
    // 10 points.
    return QRectF(QPointF(left * scale, top * scale), QPointF((right + 1) * scale, (bottom + 1) * scale));
}

} // namespace fixtures
