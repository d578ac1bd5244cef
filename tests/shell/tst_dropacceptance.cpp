// A real drag over X onto the window. This test is the drag source, another X client speaking
// the drag-and-drop protocol (XDND) as a file manager does: it offers its file's URL, says which
// actions it allows and which it proposes, moves over the window, drops, and, as a file manager
// does after a drop it hears was a move, deletes its file. The window must answer every position
// and the drop with the copy action only, so the user's file stays where it was.

#include "Acceptance.h"

#include <QScopeGuard>

#include <xcb/xcb.h>

#include <poll.h>

#include <memory>
#include <optional>

using namespace orvu;
using namespace orvu::acceptance;

namespace {

// What the source side saw of one drag. XdndSource::drag() returns it early wherever the exchange
// stops, so a field still at its default means the drag never got that far.
struct DragOutcome
{
    bool reachedWindow = false;  // a status came back for the first position
    QList<QString> statusActions; // the action of each status, "" when refused
    // Stays false both when the target refused the drag, since no drop is sent then, and when the
    // wait for XdndFinished ran out.
    bool finished = false;
    bool dropAccepted = false;
    // Empty when there was no drop or the target did not accept it; "none" when it accepted but
    // named an action that actionName() does not list.
    QString dropAction;
};

// The source side of one drag, on its own connection to the X server.
class XdndSource
{
public:
    // A failed connection shows up only through connected(), so ask that before drag(), which
    // reads the server's setup data without checking.
    XdndSource() : m_connection(xcb_connect(nullptr, nullptr)) {}
    // Closing the connection also makes the server destroy the source window and end its ownership
    // of the selection, which is why drag() cleans up neither.
    ~XdndSource()
    {
        if (m_connection)
            xcb_disconnect(m_connection);
    }

    bool connected() const { return m_connection && !xcb_connection_has_error(m_connection); }

    // Runs the whole exchange in protocol order: source window, action list and selection first,
    // then enter, three positions each answered by a status, and at last a drop or a leave. It
    // blocks in waitFor(), up to 20 s for each answer.
    DragOutcome drag(xcb_window_t target, const QByteArray &uriList, const QStringList &offered, const QString &proposed)
    {
        DragOutcome outcome;
        // Kept in a member because the target may ask for the data during any later wait, and
        // answer() serves it from here.
        m_uriList = uriList;
        const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        m_source = xcb_generate_id(m_connection);
        // This is the override-redirect value, which keeps window managers away from the source
        // window. The window is never mapped: it only identifies the source, holds the action list
        // and owns the selection.
        const uint32_t values[] = {1};
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_source, screen->root, -10, -10, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_OVERRIDE_REDIRECT, values);
        QList<xcb_atom_t> actions;
        for (const QString &action : offered)
            actions.append(atom("XdndAction" + action.toLatin1()));
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, m_source, atom("XdndActionList"), XCB_ATOM_ATOM, 32,
                            uint32_t(actions.size()), actions.constData());
        // The target fetches the dragged data by converting this selection, so owning it is what
        // brings those requests to this connection.
        xcb_set_selection_owner(m_connection, m_source, atom("XdndSelection"), XCB_CURRENT_TIME);

        // The centre of the window, in the screen's coordinates.
        std::unique_ptr<xcb_get_geometry_reply_t, decltype(&free)> geometry(
            xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, target), nullptr), &free);
        if (!geometry)
            return outcome;
        // The window's own middle is translated to root coordinates, which XdndPosition carries.
        // For a 1080×726 window whose corner is at (100, 50), the middle (540, 363) becomes (640,
        // 413).
        std::unique_ptr<xcb_translate_coordinates_reply_t, decltype(&free)> centre(
            xcb_translate_coordinates_reply(m_connection,
                                            xcb_translate_coordinates(m_connection, target, screen->root,
                                                                      int16_t(geometry->width / 2),
                                                                      int16_t(geometry->height / 2)),
                                            nullptr),
            &free);
        if (!centre)
            return outcome;

        // The top byte of the second word is the protocol version, 5. Its lowest bit is clear, so
        // the target takes the types from the last three words, here a single one, and looks for
        // no longer type list.
        send(target, "XdndEnter", {m_source, 5u << 24, atom("text/uri-list"), 0, 0});
        const xcb_atom_t proposedAction = atom("XdndAction" + proposed.toLatin1());
        // A few positions, as the pointer moves across the window.
        bool accepted = false;
        for (int step = 0; step < 3; ++step) {
            // With the centre at x = 640 the three steps go to 620, 640 and 660, all at the same
            // y. The message packs x into the upper 16 bits and y into the lower.
            const uint32_t x = uint32_t(centre->dst_x - 20 + 20 * step), y = uint32_t(centre->dst_y);
            send(target, "XdndPosition", {m_source, 0, (x << 16) | y, XCB_CURRENT_TIME, proposedAction});
            // The next position goes out only once this one has been answered, as the protocol
            // asks.
            const std::optional<Message> status = waitFor("XdndStatus");
            if (!status)
                return outcome;
            outcome.reachedWindow = true;
            // Bit 0 says whether a drop would be taken here, and the fifth word names the action.
            // Each status overwrites the last, so the third one decides between drop and leave.
            accepted = status->data[1] & 1;
            outcome.statusActions.append(accepted ? actionName(status->data[4]) : QString());
        }
        // A target that refuses the drag is left, not dropped on.
        if (!accepted) {
            send(target, "XdndLeave", {m_source, 0, 0, 0, 0});
            return outcome;
        }
        send(target, "XdndDrop", {m_source, 0, XCB_CURRENT_TIME, 0, 0});
        // The target may request the data only now, after the drop; waitFor() answers that request
        // while it waits for the end.
        const std::optional<Message> finished = waitFor("XdndFinished");
        if (finished) {
            outcome.finished = true;
            outcome.dropAccepted = finished->data[1] & 1;
            outcome.dropAction = outcome.dropAccepted ? actionName(finished->data[2]) : QString();
        }
        return outcome;
    }

private:
    // The five data words of a client message, copied out because the event itself is freed when
    // waitFor() returns.
    struct Message
    {
        uint32_t data[5];
    };

    xcb_atom_t atom(const QByteArray &name)
    {
        // The 0 lets the server create an atom that does not exist yet, so a name no other client
        // has used still resolves.
        std::unique_ptr<xcb_intern_atom_reply_t, decltype(&free)> reply(
            xcb_intern_atom_reply(m_connection,
                                  xcb_intern_atom(m_connection, 0, uint16_t(name.size()), name.constData()), nullptr),
            &free);
        return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    }

    // Turns an atom back into the short name the test rows use. "none" is kept apart from the
    // empty string, which drag() uses for a refusal.
    QString actionName(xcb_atom_t action)
    {
        for (const char *name : {"Copy", "Move", "Link", "Ask", "Private"}) {
            if (action == atom(QByteArray("XdndAction") + name))
                return QString::fromLatin1(name);
        }
        return QStringLiteral("none");
    }

    void send(xcb_window_t target, const QByteArray &type, std::initializer_list<uint32_t> data)
    {
        // Zeroed first, so words the caller leaves out are sent as 0. The message holds five
        // words, so `data` must not be longer.
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = target;
        message.type = atom(type);
        int i = 0;
        for (uint32_t value : data)
            message.data.data32[i++] = value;
        // With an empty event mask the server delivers the event to the client that created the
        // target window.
        xcb_send_event(m_connection, 0, target, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&message));
        // Requests are buffered, and waitFor() only looks for incoming events, so without the
        // flush the message could sit unsent until the deadline.
        xcb_flush(m_connection);
    }

    // Serves requests for the dragged data until a client message of `type` arrives (or 20 s
    // pass).
    std::optional<Message> waitFor(const QByteArray &type)
    {
        const xcb_atom_t wanted = atom(type);
        QDeadlineTimer deadline(20000);
        while (!deadline.hasExpired()) {
            std::unique_ptr<xcb_generic_event_t, decltype(&free)> event(xcb_poll_for_event(m_connection), &free);
            if (!event) {
                // Sleeps until the server sends something, but at most 50 ms, so the deadline is
                // still checked when nothing comes.
                pollfd descriptor{xcb_get_file_descriptor(m_connection), POLLIN, 0};
                ::poll(&descriptor, 1, 50);
                continue;
            }
            // The top bit marks events sent by another client, as the target's answers are: a
            // client message, 33, arrives as 161 and is 33 again after the mask.
            const uint8_t kind = event->response_type & 0x7f;
            if (kind == XCB_SELECTION_REQUEST)
                answer(*reinterpret_cast<xcb_selection_request_event_t *>(event.get()));
            if (kind == XCB_CLIENT_MESSAGE) {
                const auto *message = reinterpret_cast<xcb_client_message_event_t *>(event.get());
                // Client messages of other types are dropped, such as a further status that
                // arrives while XdndFinished is awaited.
                if (message->type == wanted) {
                    Message found;
                    std::copy(std::begin(message->data.data32), std::end(message->data.data32), found.data);
                    return found;
                }
            }
        }
        return std::nullopt;
    }

    // The dropped data, as the selection's owner hands it over.
    void answer(const xcb_selection_request_event_t &request)
    {
        // Older requestors may name no property; by convention the target atom then serves as the
        // property name.
        xcb_atom_t property = request.property == XCB_ATOM_NONE ? request.target : request.property;
        if (request.target == atom("text/uri-list")) {
            xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, request.requestor, property, request.target, 8,
                                uint32_t(m_uriList.size()), m_uriList.constData());
        } else if (request.target == atom("TARGETS")) {
            const xcb_atom_t targets[] = {atom("TARGETS"), atom("text/uri-list")};
            xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, request.requestor, property, XCB_ATOM_ATOM, 32, 2,
                                targets);
        } else {
            // A None property in the notification tells the requestor that this format is not
            // available.
            property = XCB_ATOM_NONE;
        }
        // Sent after the property is written, because the requestor reads the property as soon as
        // it is notified.
        xcb_selection_notify_event_t notify{};
        notify.response_type = XCB_SELECTION_NOTIFY;
        notify.time = request.time;
        notify.requestor = request.requestor;
        notify.selection = request.selection;
        notify.target = request.target;
        notify.property = property;
        xcb_send_event(m_connection, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&notify));
        xcb_flush(m_connection);
    }

    xcb_connection_t *m_connection = nullptr;
    xcb_window_t m_source = 0;
    QByteArray m_uriList;
};

} // namespace

class TestDropAcceptance : public QObject
{
    Q_OBJECT

    Rig m_rig;

private Q_SLOTS:
    void init() { m_rig.prepare(); }

    // A row is taken exactly when "Copy" is among the offered actions, whatever is proposed; the
    // last row offers no copy and must be refused.
    void aDropIsACopyWhateverTheSourceProposes_data()
    {
        QTest::addColumn<QStringList>("offered");
        QTest::addColumn<QString>("proposed");
        QTest::addColumn<bool>("taken");
        QTest::newRow("copy and move offered, move proposed") << QStringList{"Copy", "Move"} << "Move" << true;
        QTest::newRow("copy, move and link offered, link proposed") << QStringList{"Copy", "Move", "Link"} << "Link" << true;
        QTest::newRow("copy offered and proposed") << QStringList{"Copy"} << "Copy" << true;
        QTest::newRow("only move offered") << QStringList{"Move"} << "Move" << false;
    }

    void aDropIsACopyWhateverTheSourceProposes()
    {
        QFETCH(QStringList, offered);
        QFETCH(QString, proposed);
        QFETCH(bool, taken);

        // The user's file, a small lab report.
        const QString file = m_rig.path("Downloads/potassium.txt");
        QVERIFY(QDir().mkpath(m_rig.path("Downloads")));
        {
            // The inner scope closes the file, so its text is on disk before the program starts.
            QFile report(file);
            QVERIFY(report.open(QIODevice::WriteOnly));
            report.write("Basic metabolic panel\nPotassium 4.1 mmol/L (3.5-5.1)\nSodium 139 mmol/L (135-145)\n");
        }
        // The prepared library may already hold reports, so the result is later compared with this
        // count.
        const int reportsBefore = LocalEncryptedStore(m_rig.path("data")).loadStateWithRecovery().state.reports.size();

        QProcess program;
        m_rig.startProgramHeldOpen(program, {"--wait-workspace", "--section", "Records"}, m_rig.path("shown.txt"),
                                   {"--settle-ms", "1500"});
        // A failing QVERIFY returns from the test at once; this guard still ends the program,
        // before `program` itself is destroyed.
        const auto stop = qScopeGuard([this, &program] {
            m_rig.letGo();
            if (!program.waitForFinished(60000))
                program.kill();
        });
        const xcb_window_t window = readDump(m_rig.path("shown.txt")).windowNumber();
        QVERIFY2(window != 0, qPrintable(QString::fromUtf8(program.readAllStandardError())));

        XdndSource source;
        QVERIFY(source.connected());
        // A URI list ends each line with CR LF, even when it has one entry.
        const QByteArray uriList = QUrl::fromLocalFile(file).toEncoded() + "\r\n";
        const DragOutcome outcome = source.drag(window, uriList, offered, proposed);
        // As a file manager does: the file goes when the drop was a move.
        if (outcome.dropAction == QLatin1String("Move"))
            QFile::remove(file);

        // The program must have exited before the checks below, which read the library it leaves
        // behind.
        QVERIFY(m_rig.letGo());
        QVERIFY(program.waitForFinished(60000));
        m_rig.expectClean(Rig::finished(program));

        QVERIFY(outcome.reachedWindow);
        const QString seen = QStringLiteral("statuses %1; drop %2 %3")
                                 .arg(outcome.statusActions.join(QLatin1Char(',')),
                                      outcome.finished ? QStringLiteral("finished") : QStringLiteral("not dropped"),
                                      outcome.dropAction);
        QVERIFY2(outcome.finished == taken, qPrintable(seen));
        QVERIFY2(QFileInfo::exists(file), "the dropped file is gone");
        // Built to the length of the received list, so the comparison requires the same answer to
        // every position: "Copy" for a taken row, empty for the refused one.
        const QList<QString> expected(outcome.statusActions.size(), taken ? QStringLiteral("Copy") : QString());
        QCOMPARE(outcome.statusActions, expected);
        QCOMPARE(outcome.dropAccepted, taken);
        QCOMPARE(outcome.dropAction, taken ? QStringLiteral("Copy") : QString());
        const QList<HealthReport> reports = LocalEncryptedStore(m_rig.path("data")).loadStateWithRecovery().state.reports;
        // A taken drop adds exactly one report, expected at the front of the list; a refused one
        // leaves the count as it was.
        QCOMPARE(reports.size(), reportsBefore + (taken ? 1 : 0));
        if (taken)
            QCOMPARE(reports.first().fileName, QStringLiteral("potassium.txt"));
    }
};

QTEST_MAIN(TestDropAcceptance)
#include "tst_dropacceptance.moc"
