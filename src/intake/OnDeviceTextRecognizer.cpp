#include "OnDeviceTextRecognizer.h"

#include "DocumentLibraries.h"
#include "model/TextRules.h"

#include <QHash>
#include <QPainter>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <memory>

namespace orvu {

QString TextRecognitionError::message() const
{
    switch (m_kind) {
    case Kind::libraryUnavailable:
        return QStringLiteral("On-device text recognition is not available: Orvu's text recognition library could not be loaded.");
    case Kind::engineUnavailable:
        return QStringLiteral("On-device text recognition is not available: its engine or its English language data could not be loaded.");
    case Kind::recognitionFailed:
        return QStringLiteral("On-device text recognition failed on this page.");
    }
    return QString();
}

namespace {

bool cancelRequested(void *token)
{
    return static_cast<const CancellationToken *>(token)->isCancelled();
}

// One grey channel as the engine reads it. An image with an alpha channel is laid over white
// first: screenshots often have a transparent background, whose pixels are black underneath.
QImage opaqueGrey(const QImage &image)
{
    if (!image.hasAlphaChannel())
        return image.convertToFormat(QImage::Format_Grayscale8);
    QImage paper(image.size(), QImage::Format_RGB32);
    paper.fill(Qt::white);
    {
        QPainter painter(&paper);
        painter.drawImage(0, 0, image);
    }
    return paper.convertToFormat(QImage::Format_Grayscale8);
}

// An image record whose longer side is below this is enlarged, by a whole factor of at most 4.
constexpr int kRecordTargetSide = 2000;
constexpr int kMaximumRecordScale = 4;
// Pages are taken to be 11 inches on their longer side.
constexpr double kPageInches = 11.0;
constexpr int kMinimumResolution = 70;

int recordScale(QSize size)
{
    const int longer = qMax(size.width(), size.height());
    if (longer < 1 || longer >= kRecordTargetSide)
        return 1;
    return qMin(kMaximumRecordScale, (kRecordTargetSide + longer - 1) / longer);
}

int recordResolution(QSize size)
{
    const int longer = qMax(size.width(), size.height());
    return qMax(kMinimumResolution, int(std::lround(longer / kPageInches)));
}


// --- numbers the engine read without confidence ---------------------------------------------------

using Symbol = documents::RecognizedSymbol;
using Word = documents::RecognizedWord;
using Line = documents::RecognizedLine;

// A word whose confidence is below this (of 100) is not trusted to hold the right number.
constexpr float kLeastNumberConfidence = 50;

// The text a number token stands for, as the candidate parser reads it: commas dropped, the
// signs and flags around it trimmed.
QString numberForm(const QString &token)
{
    static const QString trimmed = QStringLiteral("<>~=*()[]HLhl");
    QString form = token;
    form.remove(QLatin1Char(','));
    qsizetype start = 0, end = form.size();
    while (start < end && trimmed.contains(form.at(start)))
        ++start;
    while (end > start && trimmed.contains(form.at(end - 1)))
        --end;
    return form.mid(start, end - start);
}

bool isNumber(const QString &token)
{
    static const QRegularExpression pattern(QStringLiteral("^-?[0-9]+(?:\\.[0-9]+)?$"));
    return pattern.match(numberForm(token)).hasMatch();
}

double median(QList<int> values)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    const qsizetype middle = values.size() / 2;
    return values.size() % 2 ? values.at(middle) : (values.at(middle - 1) + values.at(middle)) / 2.0;
}

// Whether `word` (a whole number) probably lost its decimal point: the numbers nearest above and
// below it in its column have one, and one of its digits is wider than that digit elsewhere on
// the page by at least half a decimal point (the engine took the point into the digit's box).
bool lostDecimalPoint(const QList<Line> &lines, qsizetype lineIndex, const Word &word)
{
    if (word.symbols.size() < 2 || word.symbols.size() != word.text.size())
        return false;
    for (const Symbol &symbol : word.symbols) {
        if (symbol.text.size() != 1 || !symbol.text.at(0).isDigit() || symbol.text.at(0).unicode() > 127)
            return false;
    }

    // The column: the nearest number overlapping the word above it and below it.
    int neighbours = 0;
    for (const int direction : {-1, 1}) {
        bool found = false;
        for (qsizetype i = lineIndex + direction; i >= 0 && i < lines.size() && !found; i += direction) {
            for (const Word &other : lines.at(i).words) {
                if (!isNumber(other.text) || other.box.right() < word.box.left() || other.box.left() > word.box.right())
                    continue;
                if (!numberForm(other.text).contains(QLatin1Char('.')))
                    return false;
                found = true;
                break;
            }
        }
        neighbours += found ? 1 : 0;
    }
    if (neighbours == 0)
        return false;

    // The usual widths of the digits and of the decimal point, from the numbers of every other
    // word on the page.
    QHash<QChar, QList<int>> digitWidths;
    QList<int> periodWidths, allDigits;
    for (const Line &line : lines) {
        for (const Word &other : line.words) {
            if (&other == &word || !isNumber(other.text))
                continue;
            for (const Symbol &symbol : other.symbols) {
                if (symbol.text == QLatin1String(".")) {
                    periodWidths.append(symbol.box.width());
                } else if (symbol.text.size() == 1 && symbol.text.at(0).isDigit()) {
                    digitWidths[symbol.text.at(0)].append(symbol.box.width());
                    allDigits.append(symbol.box.width());
                }
            }
        }
    }
    if (periodWidths.isEmpty() || allDigits.isEmpty())
        return false;
    // The engine takes a point it drops into the box of a digit beside it: that digit is wider
    // than the same digit elsewhere by at least half a point.
    const double slack = median(periodWidths) / 2;
    for (const Symbol &symbol : word.symbols) {
        const QList<int> widths = digitWidths.value(symbol.text.at(0));
        if (symbol.box.width() - (widths.isEmpty() ? median(allDigits) : median(widths)) > slack)
            return true;
    }
    return false;
}

// Marks the result of each line when the engine probably misread it: the number that a
// candidate would be read from (the first number after the line's first word) with a low
// confidence, or one that probably lost its decimal point. A wrong number is worse than none:
// the candidate parser passes over a line holding U+FFFD. The numbers after it (a reference
// range) never become a candidate and are left as they are.
void markDoubtfulNumbers(QList<Line> &lines)
{
    for (qsizetype i = 0; i < lines.size(); ++i) {
        Line &line = lines[i];
        for (qsizetype k = 1; k < line.words.size(); ++k) {
            const Word &word = line.words.at(k);
            if (!isNumber(word.text))
                continue;
            if (word.confidence < kLeastNumberConfidence || lostDecimalPoint(lines, i, word)) {
                QStringList texts;
                for (const Word &each : std::as_const(line.words))
                    texts.append(&each == &word ? each.text + QChar(QChar::ReplacementCharacter) : each.text);
                line.text = texts.join(QLatin1Char(' '));
            }
            break;
        }
    }
}

} // namespace

QString OnDeviceTextRecognizer::recognizeRecord(const QImage &image, double minimumTextHeight,
                                                const CancellationToken &cancellation)
{
    if (image.isNull())
        return QString();
    // Grey before enlarging: one byte a pixel to scale instead of four.
    QImage grey = opaqueGrey(image);
    const int scale = recordScale(grey.size());
    if (scale > 1)
        grey = grey.scaled(grey.size() * scale, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return recognize(grey, minimumTextHeight, recordResolution(grey.size()), cancellation,
                     Segmentation::singleBlock);
}

QString OnDeviceTextRecognizer::recognize(const QImage &image, double minimumTextHeight, int resolution,
                                          const CancellationToken &cancellation, Segmentation segmentation)
{
    if (image.isNull())
        return QString();
    const QImage grey = opaqueGrey(image);

    const documents::RecognitionEngine *engine = recognitionEngine();
    if (!engine)
        throw TextRecognitionError(TextRecognitionError::Kind::libraryUnavailable);
    documents::RecognitionRequest request;
    request.grey = grey;
    request.resolution = resolution;
    request.singleBlock = segmentation == Segmentation::singleBlock;
    request.minimumLineHeight = minimumTextHeight * grey.height();
    request.cancelled = &cancelRequested;
    request.cancelledContext = const_cast<CancellationToken *>(&cancellation);
    documents::Recognition recognition = engine->recognize(request);
    cancellation.check();
    switch (recognition.outcome) {
    case documents::Recognition::Outcome::done:
    case documents::Recognition::Outcome::cancelled:
        break;
    case documents::Recognition::Outcome::engineUnavailable:
        throw TextRecognitionError(TextRecognitionError::Kind::engineUnavailable);
    case documents::Recognition::Outcome::failed:
        throw TextRecognitionError(TextRecognitionError::Kind::recognitionFailed);
    }

    QList<Line> lines;
    for (Line &line : recognition.lines) {
        line.text = text::trimmed(line.text);
        if (!line.text.isEmpty())
            lines.append(std::move(line));
    }
    markDoubtfulNumbers(lines);
    QStringList texts;
    for (const Line &read : std::as_const(lines))
        texts.append(read.text);
    return text::trimmed(texts.join(QLatin1Char('\n')));
}

} // namespace orvu
