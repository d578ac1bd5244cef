#pragma once

#include <QByteArray>
#include <QImage>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <optional>

// Helpers of the intake tests: fixture files, images written by Qt's encoders, PDFs written by
// QPdfWriter, and Poppler's command-line tools as an independent reader.
namespace fixtures {

QString path(const QString &name);
QByteArray read(const QString &name);

// `image` encoded by Qt's writer for `format` ("png", "jpeg", "tiff").
QByteArray encode(const QImage &image, const char *format);

// A PNG whose header announces width × height; the image data is a token IDAT chunk, so only
// a reader that decodes pixels notices that it is short.
QByteArray pngHeader(quint32 width, quint32 height);

// A PDF of `pages` empty Letter pages written by QPdfWriter.
QByteArray blankPdf(int pages);

// A PDF of `pages` empty Letter pages: QPdfWriter's one page joined `pages` times by pdfunite
// (poppler-utils). For documents of hundreds of pages, which QPdfWriter writes slowly under the
// address sanitizer (a large buffer per page).
QByteArray joinedBlankPdf(int pages);

// A PDF with a text layer written by QPdfWriter: each entry of `pages` is one Letter page, its
// lines drawn in DejaVu Sans at `pointSize` (needs the QGuiApplication).
QByteArray textPdf(const QList<QStringList> &pages, double pointSize = 11);

// Runs a command-line tool to its end; stdout, or none when it fails to start or exits non-zero.
std::optional<QByteArray> run(const QString &program, const QStringList &arguments,
                              const QByteArray &input = QByteArray());

// Writes `data` to a new file in a temporary folder that lives as long as the test process.
QString writeTemporary(const QByteArray &data, const QString &name);

// pdfinfo's "Pages:" value, or -1.
int pdfPageCount(const QByteArray &pdf);

// pdftotext's text of the whole document.
QString pdfText(const QByteArray &pdf);

struct Word
{
    int page = 0;
    QRectF box; // points, origin at the top-left corner of the page
    QString text;
};
// Every word with its box, from `pdftotext -bbox`.
QList<Word> pdfWords(const QByteArray &pdf);

// Page `page` (from 1) rendered by pdftoppm in grey at `dpi`.
QImage renderPage(const QByteArray &pdf, int page, int dpi);

// The bounding box of the pixels darker than `threshold`, in points at `dpi`.
QRectF darkBox(const QImage &grey, int dpi, int threshold = 128);

} // namespace fixtures
