// The PDF a cloud provider receives for a record.
#include "ReportDocumentProcessor.h"

#include "PdfTypesetter.h"
#include "PopplerDocument.h"
#include "model/ExtractedPDFText.h"
#include "model/TextRules.h"

#include <QBuffer>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTextLayout>

#include <memory>
#include <vector>

namespace orvu {

namespace {

using Kind = ReportDocumentError::Kind;

// US Letter in points; the writer works at 72 dots per inch so that one unit is one point.
constexpr QSizeF kPageSize(612, 792);
constexpr QRectF kImageBox(28, 28, 556, 736);
constexpr QRectF kTextFrame(48, 50, 516, 692);
constexpr double kTextPointSize = 10.5;
constexpr int kMaximumTextPages = 300;

// The typeface of text records, loaded from its file so that the pagination of Latin text does
// not depend on the machine's font configuration. Scripts it lacks (Devanagari, Arabic, Hebrew,
// CJK, emoji) fall back to the installed fonts that have them.
constexpr const char *kTextFontFile = "/usr/share/fonts/opentype/inter/Inter-Regular.otf";

QString pinnedFontFamily()
{
    static const QString family = [] {
        const int id = QFontDatabase::addApplicationFont(QString::fromLatin1(kTextFontFile));
        const QStringList families = id >= 0 ? QFontDatabase::applicationFontFamilies(id) : QStringList();
        return families.isEmpty() ? QStringLiteral("Inter") : families.first();
    }();
    return family;
}

QFont textFont()
{
    QFont font(pinnedFontFamily());
    font.setPointSizeF(kTextPointSize);
    font.setHintingPreference(QFont::PreferNoHinting);
    // Shaped like any text: the PDF's text layer carries the characters, not the glyphs.
    font.setStyleStrategy(QFont::PreferOutline);
    return font;
}

// A paint device whose unit is the point, for laying text out.
QImage pointDevice()
{
    QImage device(1, 1, QImage::Format_ARGB32_Premultiplied);
    const int dotsPerMeter = qRound(72 / 0.0254);
    device.setDotsPerMeterX(dotsPerMeter);
    device.setDotsPerMeterY(dotsPerMeter);
    return device;
}

bool haveGuiApplication()
{
    return qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr;
}

// A PDF writer into `buffer` whose pages are US Letter without margins, one unit per point.
std::unique_ptr<QPdfWriter> letterWriter(QBuffer &buffer)
{
    if (!buffer.open(QIODevice::WriteOnly))
        return nullptr;
    auto writer = std::make_unique<QPdfWriter>(&buffer);
    writer->setResolution(72);
    writer->setPageLayout(QPageLayout(QPageSize(kPageSize, QPageSize::Point, QString(), QPageSize::ExactMatch),
                                      QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Point));
    writer->setCreator(QString());
    return writer;
}

// One paragraph of the text: its range and the length of the break that ends it.
struct Paragraph
{
    qsizetype start = 0;
    qsizetype length = 0;
    qsizetype breakLength = 0;
};

// Splits at CR LF, CR, LF and U+2029. A break at the very end opens no further paragraph.
std::vector<Paragraph> paragraphs(const QString &text)
{
    std::vector<Paragraph> result;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t ch = text.at(i).unicode();
        qsizetype breakLength = 0;
        if (ch == u'\r')
            breakLength = (i + 1 < text.size() && text.at(i + 1) == u'\n') ? 2 : 1;
        else if (ch == u'\n' || ch == 0x2029)
            breakLength = 1;
        if (breakLength == 0)
            continue;
        result.push_back({start, i - start, breakLength});
        i += breakLength - 1;
        start = i + 1;
    }
    if (start < text.size())
        result.push_back({start, text.size() - start, 0});
    return result;
}

} // namespace

QByteArray ReportDocumentProcessor::analysisPDF(const QByteArray &data, HealthReportSourceKind kind)
{
    switch (kind) {
    case HealthReportSourceKind::pdf:
        if (!pdf::open(data))
            throw ReportDocumentError(Kind::unreadablePDF);
        return data;
    case HealthReportSourceKind::image:
        return imagePDF(data);
    case HealthReportSourceKind::markdown:
    case HealthReportSourceKind::text: {
        const auto text = decodeText(data);
        if (!text)
            throw ReportDocumentError(Kind::unreadableText);
        return textPDF(*text);
    }
    }
    throw ReportDocumentError(Kind::unsupported);
}

QByteArray ReportDocumentProcessor::imagePDF(const QByteArray &data)
{
    const QImage image = thumbnail(data, 4096);
    if (!haveGuiApplication())
        throw ReportDocumentError(Kind::conversionFailed);

    QByteArray output;
    {
        QBuffer buffer(&output);
        auto writer = letterWriter(buffer);
        if (!writer)
            throw ReportDocumentError(Kind::conversionFailed);
        QPainter painter;
        if (!painter.begin(writer.get()))
            throw ReportDocumentError(Kind::conversionFailed);
        const double scale = qMin(kImageBox.width() / image.width(), kImageBox.height() / image.height());
        QRectF target(0, 0, image.width() * scale, image.height() * scale);
        target.moveCenter(kImageBox.center());
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(target, image);
        painter.end();
    }
    // Qt's writer always records its producer and the time of writing.
    output = pdf::withoutDocumentInformation(output);
    if (output.isEmpty())
        throw ReportDocumentError(Kind::conversionFailed);
    return output;
}

QByteArray ReportDocumentProcessor::textPDF(const QString &source)
{
    const QString text = text::prefix(source, ExtractedPDFText::textBudget);
    if (!haveGuiApplication())
        throw ReportDocumentError(Kind::conversionFailed);

    QImage device = pointDevice();
    const QFont font = textFont();
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);

    pdf::PdfTypesetter typesetter(kPageSize, kTextPointSize);
    qsizetype position = 0;
    int pages = 0;
    double y = 0; // height used on the current page
    bool pageShowsText = false;
    bool failed = false;

    // Starts the next page; false when the page limit is reached or nothing fit on the last.
    auto nextPage = [&]() -> bool {
        if (pages > 0 && !pageShowsText)
            return false;
        if (pages == kMaximumTextPages)
            return false;
        typesetter.beginPage();
        ++pages;
        y = 0;
        pageShowsText = false;
        return true;
    };

    for (const Paragraph &paragraph : paragraphs(text)) {
        if (failed)
            break;
        const QString paragraphText = text.mid(paragraph.start, paragraph.length);
        QTextLayout layout(paragraphText, font, &device);
        // Natural alignment: a paragraph that starts in a right-to-left script is set flush right
        // (QTextLayout does not mirror a leading alignment itself).
        const bool rightToLeft = paragraphText.isRightToLeft();
        option.setTextDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
        option.setAlignment(rightToLeft ? Qt::AlignRight : Qt::AlignLeft);
        layout.setTextOption(option);
        layout.setCacheEnabled(true);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLeadingIncluded(true);
            line.setLineWidth(kTextFrame.width());
            line.setPosition(QPointF(0, 0));
        }
        layout.endLayout();

        for (int i = 0; i < layout.lineCount(); ++i) {
            const QTextLine line = layout.lineAt(i);
            const double height = line.height();
            if (pages == 0 || y + height > kTextFrame.height()) {
                if (!nextPage() || height > kTextFrame.height()) {
                    failed = true;
                    break;
                }
            }
            typesetter.addLine(line, paragraphText, QPointF(kTextFrame.left(), kTextFrame.top() + y));
            y += height;
            pageShowsText = true;
            const bool lastLine = i == layout.lineCount() - 1;
            position = paragraph.start
                       + (lastLine ? paragraph.length + paragraph.breakLength : line.textStart() + line.textLength());
        }
    }
    if (failed || position < text.size())
        throw ReportDocumentError(Kind::conversionFailed);
    const QByteArray output = typesetter.finish();
    if (output.isEmpty())
        throw ReportDocumentError(Kind::conversionFailed);
    return output;
}

} // namespace orvu
