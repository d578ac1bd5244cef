/*
 * Turns the state of the live window into files for the harness. Each dump step gathers its lines
 * or picture from the window as it is at that moment and passes back whether the write worked;
 * DevHarness::runNext marks the whole run failed on false. The tab walk also sends keys, so it
 * leaves the focus somewhere else for the steps after it. Change reporting works differently: it
 * is connected once, before the steps run, and prints as the model signals.
 */
#include "DumpSteps.h"

#include "FocusDump.h"
#include "LegibilityDump.h"
#include "WindowItems.h"
#include "app/AppModel.h"
#include "ui/shell/ShellRules.h"

#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <cstdio>

namespace orvu::harness {

// The ending of the file name picks the image format, so a name without a known one fails here
// just as an unwritable path does.
bool screenshot(StepContext &context, const QStringList &values)
{
    const QImage image = context.window->grabWindow();
    if (image.isNull() || !image.save(values[0])) {
        complain(QStringLiteral("could not write ") + values[0]);
        return false;
    }
    return true;
}

QString visibleTextDump(QQuickWindow *window)
{
    // The id is written in base 16: 4194311 comes out as 0x400007.
    QString dump = QStringLiteral("window.size\t%1x%2\nwindow.id\t0x%3\n")
                       .arg(window->width())
                       .arg(window->height())
                       .arg(window->winId(), 0, 16);
    if (const QQuickItem *focus = window->activeFocusItem(); focus && !focus->objectName().isEmpty())
        dump += QStringLiteral("window.focus\t") + focus->objectName() + QLatin1Char('\n');
    const QRectF windowRect(QPointF(0, 0), window->size());
    for (QQuickItem *item : allItems(window->contentItem())) {
        QString text = shownText(item);
        if (text.isEmpty() || visibleRect(item, windowRect).isEmpty())
            continue;
        // A text cut short on screen (elided or out of lines) says so.
        if (item->property("truncated").toBool())
            text += QStringLiteral("\u2026[elided]");
        // Items without an object name are kept, so their lines begin with the tab.
        dump += item->objectName() + QLatin1Char('\t') + text + QLatin1Char('\n');
    }
    return dump;
}

bool dumpVisibleText(StepContext &context, const QStringList &values)
{
    return writeDump(values[0], visibleTextDump(context.window));
}

bool dumpFocus(StepContext &context, const QStringList &values)
{
    return writeDump(values[0], focusDump(context.window));
}

bool tabWalk(StepContext &context, const QStringList &values)
{
    bool ok = false;
    const int most = values[0].toInt(&ok);
    // Text that is no number leaves ok false, and a count below 1 is refused too, before any key
    // is sent.
    if (!ok || most < 1) {
        complain(QStringLiteral("--tab-walk takes a count and a file"));
        return false;
    }
    QQuickWindow *window = context.window;
    QString dump;
    QList<QQuickItem *> reached;
    for (int press = 1; press <= most; ++press) {
        QTest::keyClick(window, Qt::Key_Tab);
        // Rows made for the view the keyboard scrolled to are laid out over the next frames.
        waitForFrame(window);
        QQuickItem *focus = window->activeFocusItem();
        dump += QStringLiteral("step\t%1\n").arg(press) + focusDump(window);
        // The step that returns to a known item is written before the walk stops. With the focus
        // on C in a ring of A, B and C and a count of 10, the dump holds A, B, C, A. A missing
        // focus counts as an item too: the second null ends the walk.
        if (reached.contains(focus))
            break;
        reached.append(focus);
    }
    return writeDump(values[1], dump);
}

bool dumpLegibility(StepContext &context, const QStringList &values)
{
    return writeDump(values[0], legibilityDump(context.window, context.engine));
}

bool dumpGeometry(StepContext &context, const QStringList &values)
{
    QQuickWindow *window = context.window;
    const QRectF windowRect(QPointF(0, 0), window->size());
    QString dump = QStringLiteral("window.size\t%1x%2\n").arg(window->width()).arg(window->height());
    for (QQuickItem *item : allItems(window->contentItem())) {
        if (item->objectName().isEmpty())
            continue;
        const QRectF shown = visibleRect(item, windowRect);
        if (shown.isEmpty())
            continue;
        // The first box is the whole item in scene coordinates, the second the part of it that
        // shows.
        dump += item->objectName() + QLatin1Char('\t')
            + boxText(item->mapRectToScene(QRectF(0, 0, item->width(), item->height()))) + QLatin1Char('\t')
            + boxText(shown) + QLatin1Char('\n');
    }
    return writeDump(values[0], dump);
}

void reportChanges(StepContext &context)
{
    app::AppModel *model = context.model;
    // With the owner as receiver, the connection ends when either the harness or the model goes,
    // so the captured pointer is not used after the model is gone. The flush lets a program
    // reading through a pipe see each line at once.
    QObject::connect(model, &app::AppModel::selectionChanged, context.owner, [model] {
        std::printf("section %s\n", qPrintable(ui::ShellRules::sectionKey(int(model->selection()))));
        std::fflush(stdout);
    });
    QObject::connect(model, &app::AppModel::toastChanged, context.owner, [model] {
        // A change that leaves no toast prints nothing.
        if (const std::optional<QString> &toast = model->toastText()) {
            // One line each: the toast's line breaks written as "\n".
            std::printf("toast %s\n", qPrintable(QString(*toast).replace(QLatin1Char('\n'), QStringLiteral("\\n"))));
            std::fflush(stdout);
        }
    });
}

} // namespace orvu::harness
