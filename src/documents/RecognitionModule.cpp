// The recognition module: the one place that calls Tesseract. It is linked against it and opened
// by the program the first time on-device recognition needs it (intake/DocumentLibraries.h).

#include "intake/DocumentLibraries.h"

#include <tesseract/baseapi.h>
#include <tesseract/ocrclass.h>
#include <tesseract/resultiterator.h>

#include <memory>
#include <mutex>

#include <dlfcn.h>

namespace orvu::documents {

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
        // without OpenMP. Looked up among this module's own dependencies.
        Dl_info self{};
        if (!dladdr(reinterpret_cast<void *>(&useOneRecognitionThread), &self) || !self.dli_fname)
            return;
        void *module = dlopen(self.dli_fname, RTLD_LAZY | RTLD_NOLOAD);
        if (!module)
            return;
        using SetMaxActiveLevels = void (*)(int);
        if (auto set = reinterpret_cast<SetMaxActiveLevels>(dlsym(module, "omp_set_max_active_levels")))
            set(0);
        dlclose(module);
    });
}

struct CancelCheck
{
    const RecognitionRequest *request;
    bool asked = false;
};

bool cancelRequested(void *context, int /*words*/)
{
    auto *check = static_cast<CancelCheck *>(context);
    if (!check->request->cancelled || !check->request->cancelled(check->request->cancelledContext))
        return false;
    check->asked = true;
    return true;
}

using Iterator = std::unique_ptr<tesseract::ResultIterator>;

QRect boxOf(int left, int top, int right, int bottom)
{
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

// The words and symbols of the line the iterator stands on.
RecognizedLine readLine(const tesseract::ResultIterator &at, const QString &text)
{
    RecognizedLine line{text, {}};
    const Iterator wordAt = std::make_unique<tesseract::ResultIterator>(at);
    tesseract::ResultIterator &word = *wordAt;
    do {
        std::unique_ptr<char[]> wordText(word.GetUTF8Text(tesseract::RIL_WORD));
        RecognizedWord w;
        w.text = QString::fromUtf8(wordText.get());
        int left = 0, top = 0, right = 0, bottom = 0;
        if (word.BoundingBox(tesseract::RIL_WORD, &left, &top, &right, &bottom))
            w.box = boxOf(left, top, right, bottom);
        w.confidence = word.Confidence(tesseract::RIL_WORD);
        const Iterator symbolAt = std::make_unique<tesseract::ResultIterator>(word);
        tesseract::ResultIterator &symbol = *symbolAt;
        do {
            std::unique_ptr<char[]> symbolText(symbol.GetUTF8Text(tesseract::RIL_SYMBOL));
            RecognizedSymbol s;
            s.text = QString::fromUtf8(symbolText.get());
            if (symbol.BoundingBox(tesseract::RIL_SYMBOL, &left, &top, &right, &bottom))
                s.box = boxOf(left, top, right, bottom);
            if (!s.text.isEmpty())
                w.symbols.append(s);
        } while (!symbol.IsAtFinalElement(tesseract::RIL_WORD, tesseract::RIL_SYMBOL) && symbol.Next(tesseract::RIL_SYMBOL));
        if (!w.text.isEmpty())
            line.words.append(w);
    } while (!word.IsAtFinalElement(tesseract::RIL_TEXTLINE, tesseract::RIL_WORD) && word.Next(tesseract::RIL_WORD));
    return line;
}

class TesseractEngine final : public RecognitionEngine
{
public:
    Recognition recognize(const RecognitionRequest &request) const override
    {
        Recognition result;
        const QImage &grey = request.grey;
        if (grey.format() != QImage::Format_Grayscale8 || grey.isNull()) {
            result.outcome = Recognition::Outcome::failed;
            return result;
        }
        useOneRecognitionThread();
        tesseract::TessBaseAPI engine;
        // Keep the engine's diagnostics off standard error.
        engine.SetVariable("debug_file", "/dev/null");
        if (engine.Init(nullptr, "eng", tesseract::OEM_LSTM_ONLY) != 0) {
            result.outcome = Recognition::Outcome::engineUnavailable;
            return result;
        }
        engine.SetVariable("debug_file", "/dev/null");
        engine.SetPageSegMode(request.singleBlock ? tesseract::PSM_SINGLE_BLOCK : tesseract::PSM_AUTO);
        engine.SetImage(grey.constBits(), grey.width(), grey.height(), 1, int(grey.bytesPerLine()));
        if (request.resolution > 0)
            engine.SetSourceResolution(request.resolution);

        CancelCheck check{&request};
        tesseract::ETEXT_DESC monitor;
        monitor.cancel = &cancelRequested;
        monitor.cancel_this = &check;
        const int recognized = engine.Recognize(&monitor);
        if (check.asked) {
            result.outcome = Recognition::Outcome::cancelled;
            return result;
        }
        if (recognized != 0) {
            result.outcome = Recognition::Outcome::failed;
            return result;
        }

        const Iterator line(engine.GetIterator());
        if (line) {
            do {
                if (line->Empty(tesseract::RIL_TEXTLINE))
                    continue;
                int left = 0, top = 0, right = 0, bottom = 0;
                if (!line->BoundingBox(tesseract::RIL_TEXTLINE, &left, &top, &right, &bottom))
                    continue;
                if (bottom - top < request.minimumLineHeight)
                    continue;
                std::unique_ptr<char[]> text(line->GetUTF8Text(tesseract::RIL_TEXTLINE));
                if (!text)
                    continue;
                const QString lineText = QString::fromUtf8(text.get());
                if (!lineText.trimmed().isEmpty())
                    result.lines.append(readLine(*line, lineText));
            } while (line->Next(tesseract::RIL_TEXTLINE));
        }
        engine.End();
        result.outcome = Recognition::Outcome::done;
        return result;
    }
};

} // namespace

} // namespace orvu::documents

extern "C" Q_DECL_EXPORT const orvu::documents::RecognitionEngine *orvu_recognition_engine(int version)
{
    static const orvu::documents::TesseractEngine engine;
    return version == orvu::documents::interfaceVersion ? &engine : nullptr;
}
