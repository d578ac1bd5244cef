// The stored profile photo as the window draws it: decoded (over 50 megapixels refused before
// any bitmap exists), turned upright, scaled to fill the avatar's square and cut to a circle.
// Input: one byte picking the avatar's side, then the photo's bytes. Seeds: the fixture images
// (fuzz/make_seeds.py).
#include "ui/kit/RoundPicture.h"

#include <QGuiApplication>

#include <cstdint>
#include <cstdlib>

// The application lives to the end: what its font database holds (fontconfig's tables) is freed
// with it, never, and is no leak of an input.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    // Never destroyed: tearing the application down among the exit handlers races Qt's own
    // thread-local storage (the font cache), after every input has run.
    static QGuiApplication *app = new QGuiApplication(*argc, *argv);
    (void)app;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const int side = 1 + data[0];
    const QByteArray photo(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    const QImage round = orvu::ui::roundPicture(photo, side);
    if (!round.isNull() && round.size() != QSize(side, side))
        std::abort();
    return 0;
}
