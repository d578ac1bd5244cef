#include "OnDeviceTextRecognizer.h"

#include "DocumentLibraries.h"
#include "model/TextRules.h"

#include <QHash>
#include <QPainter>
#include <QRegularExpression>

#include <tesseract/baseapi.h>
#include <tesseract/capi.h>
#include <tesseract/ocrclass.h>
#include <tesseract/resultiterator.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>

namespace orvu {

QString TextRecognitionError::message() const
{
    switch (m_kind) {
    case Kind::engineUnavailable:
        return QStringLiteral("On-device text recognition is not available: its English language data could not be loaded.");
    case Kind::recognitionFailed:
        return QStringLiteral("On-device text recognition failed on this page.");
    }
    return QString();
}

namespace {

// Tesseract runs parts of recognition in OpenMP teams whose threads spin while they wait. On a
// machine with other work that makes one page many times slower (seconds become minutes), and
// one thread is faster even on an idle machine. With no active parallel level allowed, every
// team has one thread. The setting is process-wide; Tesseract is the only OpenMP user here.
void useOneRecognitionThread()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // From the OpenMP runtime that Debian's Tesseract is linked with; absent when it is built
        // without OpenMP.
        using SetMaxActiveLevels = void (*)(int);
        if (auto set = reinterpret_cast<SetMaxActiveLevels>(
                documentLibrarySymbol(DocumentLibrary::tesseract, "omp_set_max_active_levels")))
            set(0);
    });
}

bool cancelRequested(void *token, int /*words*/)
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

struct Symbol
{
    QString text;
    QRect box;
};

struct Word
{
    QString text;
    QRect box;
    float confidence = 0;
    QList<Symbol> symbols;
};

struct Line
{
    QString text;
    QList<Word> words;
};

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

struct IteratorDeleter {
    void operator()(tesseract::ResultIterator *iterator) const { TessResultIteratorDelete(iterator); }
};
using Iterator = std::unique_ptr<tesseract::ResultIterator, IteratorDeleter>;

// A copy made by the library itself, to walk on while `at` stays where it is.
Iterator copyOf(const tesseract::ResultIterator &at)
{
    return Iterator(TessResultIteratorCopy(&at));
}

// The words and symbols of the line the iterator stands on.
Line readLine(const tesseract::ResultIterator &at, const QString &text)
{
    Line line{text, {}};
    const Iterator wordAt = copyOf(at);
    tesseract::ResultIterator &word = *wordAt;
    do {
        std::unique_ptr<char[]> wordText(word.GetUTF8Text(tesseract::RIL_WORD));
        Word w;
        w.text = QString::fromUtf8(wordText.get());
        int left = 0, top = 0, right = 0, bottom = 0;
        if (word.BoundingBox(tesseract::RIL_WORD, &left, &top, &right, &bottom))
            w.box = QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
        w.confidence = word.Confidence(tesseract::RIL_WORD);
        const Iterator symbolAt = copyOf(word);
        tesseract::ResultIterator &symbol = *symbolAt;
        do {
            std::unique_ptr<char[]> symbolText(symbol.GetUTF8Text(tesseract::RIL_SYMBOL));
            Symbol s;
            s.text = QString::fromUtf8(symbolText.get());
            if (symbol.BoundingBox(tesseract::RIL_SYMBOL, &left, &top, &right, &bottom))
                s.box = QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
            if (!s.text.isEmpty())
                w.symbols.append(s);
        } while (!symbol.IsAtFinalElement(tesseract::RIL_WORD, tesseract::RIL_SYMBOL) && symbol.Next(tesseract::RIL_SYMBOL));
        if (!w.text.isEmpty())
            line.words.append(w);
    } while (!word.IsAtFinalElement(tesseract::RIL_TEXTLINE, tesseract::RIL_WORD) && word.Next(tesseract::RIL_WORD));
    return line;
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

    useOneRecognitionThread();
    tesseract::TessBaseAPI engine;
    // Keep the engine's diagnostics off standard error.
    engine.SetVariable("debug_file", "/dev/null");
    if (engine.Init(nullptr, "eng", tesseract::OEM_LSTM_ONLY) != 0)
        throw TextRecognitionError(TextRecognitionError::Kind::engineUnavailable);
    engine.SetVariable("debug_file", "/dev/null");
    engine.SetPageSegMode(segmentation == Segmentation::singleBlock ? tesseract::PSM_SINGLE_BLOCK
                                                                    : tesseract::PSM_AUTO);
    engine.SetImage(grey.constBits(), grey.width(), grey.height(), 1, int(grey.bytesPerLine()));
    if (resolution > 0)
        engine.SetSourceResolution(resolution);

    tesseract::ETEXT_DESC monitor;
    monitor.cancel = &cancelRequested;
    monitor.cancel_this = const_cast<CancellationToken *>(&cancellation);
    const int result = engine.Recognize(&monitor);
    cancellation.check();
    if (result != 0)
        throw TextRecognitionError(TextRecognitionError::Kind::recognitionFailed);

    const double minimumHeight = minimumTextHeight * grey.height();
    QList<Line> lines;
    const Iterator line(engine.GetIterator());
    if (line) {
        do {
            if (line->Empty(tesseract::RIL_TEXTLINE))
                continue;
            int left = 0, top = 0, right = 0, bottom = 0;
            if (!line->BoundingBox(tesseract::RIL_TEXTLINE, &left, &top, &right, &bottom))
                continue;
            if (bottom - top < minimumHeight)
                continue;
            std::unique_ptr<char[]> text(line->GetUTF8Text(tesseract::RIL_TEXTLINE));
            if (!text)
                continue;
            const QString candidate = text::trimmed(QString::fromUtf8(text.get()));
            if (!candidate.isEmpty())
                lines.append(readLine(*line, candidate));
        } while (line->Next(tesseract::RIL_TEXTLINE));
    }
    engine.End();
    markDoubtfulNumbers(lines);
    QStringList texts;
    for (const Line &read : std::as_const(lines))
        texts.append(read.text);
    return text::trimmed(texts.join(QLatin1Char('\n')));
}

} // namespace orvu
