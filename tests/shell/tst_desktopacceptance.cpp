// The window as the desktop sees it, read by another X client (this test) as a taskbar or a
// window switcher reads it: once the window shows, it carries the application's icon, drawn.

#include "Acceptance.h"

#include <QScopeGuard>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

using namespace orvu;
using namespace orvu::acceptance;

namespace {

// One picture of the window's icon property: its size and how many of its pixels show at all.
struct IconPicture
{
    quint32 width = 0;
    quint32 height = 0;
    qsizetype shownPixels = 0;
};

// The pictures of _NET_WM_ICON on `window` (each its width, its height and that many ARGB
// pixels), or an empty list when it has none or a malformed one.
QList<IconPicture> iconPictures(xcb_connection_t *connection, xcb_window_t window)
{
    const QByteArray name("_NET_WM_ICON");
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 1, quint16(name.size()), name.constData()),
                              nullptr),
        &std::free);
    if (!atom || atom->atom == XCB_ATOM_NONE)
        return {};
    // Four bytes a unit; 1 << 20 units is more than any icon set.
    const std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
        xcb_get_property_reply(connection,
                               xcb_get_property(connection, 0, window, atom->atom, XCB_ATOM_CARDINAL, 0, 1 << 20),
                               nullptr),
        &std::free);
    if (!reply || reply->format != 32)
        return {};
    const auto *values = static_cast<const quint32 *>(xcb_get_property_value(reply.get()));
    const qsizetype count = xcb_get_property_value_length(reply.get()) / 4;
    QList<IconPicture> pictures;
    for (qsizetype at = 0; at + 2 <= count;) {
        IconPicture picture{values[at], values[at + 1], 0};
        const qsizetype pixels = qsizetype(picture.width) * qsizetype(picture.height);
        if (pixels <= 0 || at + 2 + pixels > count)
            return {};
        for (qsizetype pixel = 0; pixel < pixels; ++pixel)
            if ((values[at + 2 + pixel] >> 24) != 0)
                ++picture.shownPixels;
        pictures.append(picture);
        at += 2 + pixels;
    }
    return pictures;
}

} // namespace

class DesktopAcceptance : public QObject, public Rig
{
    Q_OBJECT

private Q_SLOTS:
    void init() { prepare(); }

    void theShownWindowCarriesTheIcon()
    {
        QProcess program;
        const QString shown = path("shown.txt");
        startProgramHeldOpen(program, {"--wait-workspace", "--settle-ms", "300"}, shown);
        const auto stop = qScopeGuard([this, &program] {
            letGo();
            if (!program.waitForFinished(60000))
                program.kill();
        });
        const xcb_window_t window = readDump(shown).windowNumber();
        QVERIFY2(window != 0, qPrintable(QString::fromUtf8(program.readAllStandardError())));

        const std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> connection(xcb_connect(nullptr, nullptr),
                                                                                      &xcb_disconnect);
        QVERIFY(connection && !xcb_connection_has_error(connection.get()));
        const QList<IconPicture> pictures = iconPictures(connection.get(), window);

        QVERIFY(letGo());
        QVERIFY(program.waitForFinished(60000));
        expectClean(finished(program));

        QVERIFY2(!pictures.isEmpty(), "the window has no icon");
        for (const IconPicture &picture : pictures) {
            const QString size = QStringLiteral("%1x%2").arg(picture.width).arg(picture.height);
            QVERIFY2(picture.width == picture.height, qPrintable(size));
            // The mark fills most of its square: far more than a stray pixel shows.
            QVERIFY2(picture.shownPixels > qsizetype(picture.width) * picture.height / 4,
                     qPrintable(size + QStringLiteral(": %1 pixels show").arg(picture.shownPixels)));
        }
    }
};

QTEST_MAIN(DesktopAcceptance)
#include "tst_desktopacceptance.moc"
