#include "FileSteps.h"

#include "ScriptedServices.h"
#include "app/AppModel.h"
#include "app/ExtractionQueue.h"
#include "ui/intake/ImportRouter.h"

#include <QCoreApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QQuickWindow>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <cstdio>

namespace orvu::harness {

namespace {

// Clears `importing` once `imports` has ended.
QCoro::Task<void> waitForImports(std::shared_ptr<bool> importing, QCoro::Task<int> imports)
{
    co_await imports;
    *importing = false;
}

// Hands the picked files to the import sheet whose open panel shows, once one does.
void answerOpenPanel(StepContext &context)
{
    if (!context.pickedFiles)
        return;
    // An open panel is a file dialog named "….panel" inside a sheet that has finish(urls).
    for (QObject *object : context.window->findChildren<QObject *>()) {
        if (!object->inherits("QQuickAbstractDialog") || !object->objectName().endsWith(QLatin1String(".panel"))
            || !object->property("visible").toBool() || !object->parent())
            continue;
        // The sheet that owns the panel: the nearest object up the parent chain with finish().
        QObject *owner = object->parent();
        while (owner && owner->metaObject()->indexOfMethod("finish(QVariant)") < 0)
            owner = owner->parent();
        if (!owner)
            continue;
        const QList<QUrl> urls = *context.pickedFiles;
        context.pickedFiles.reset();
        QMetaObject::invokeMethod(object, "close");
        QMetaObject::invokeMethod(owner, "finish", Q_ARG(QVariant, QVariant::fromValue(urls)));
        return;
    }
    QTimer::singleShot(20, context.owner, [&context] { answerOpenPanel(context); });
}

// Drags the files onto the window's centre as a file manager does: it offers copying and moving;
// the drag enters the window and moves to its centre, and is let go there when `letGo` says so.
bool dragFiles(StepContext &context, const QStringList &values, bool letGo)
{
    QMimeData mime;
    mime.setUrls(fileUrls(values));
    QQuickWindow *window = context.window;
    const QPointF centre(window->width() / 2.0, window->height() / 2.0);
    const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction;
    QDragEnterEvent enter(centre.toPoint(), offered, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &enter);
    QDragMoveEvent move(centre.toPoint(), offered, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &move);
    if (!letGo)
        return true;
    QDropEvent drop(centre, offered, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &drop);
    if (drop.isAccepted())
        std::printf("drop accepted %s\n", drop.dropAction() == Qt::CopyAction ? "copy" : "other");
    else
        std::printf("drop refused\n");
    std::fflush(stdout);
    return true;
}

} // namespace

bool import(StepContext &context, const QStringList &values)
{
    // The next step waits until the files have landed and the local extraction they started has
    // ended (it leads the window to the extracted values when it ends).
    auto importing = std::make_shared<bool>(true);
    app::AppModel *model = context.model;
    context.busy = [importing, model] { return *importing || model->extractionQueue().scanningReport(); };
    waitForImports(importing, ui::importing::importAll(*model, fileUrls(values)));
    return true;
}

bool pickFiles(StepContext &context, const QStringList &values)
{
    context.pickedFiles = fileUrls(values);
    answerOpenPanel(context);
    return true;
}

bool drop(StepContext &context, const QStringList &values)
{
    return dragFiles(context, values, true);
}

bool dragOver(StepContext &context, const QStringList &values)
{
    return dragFiles(context, values, false);
}

bool saveTo(StepContext &context, const QStringList &values)
{
    if (!context.saveLocation) {
        complain(QStringLiteral("the save panel is not scripted"));
        return false;
    }
    context.saveLocation->answerNext(values[0]);
    return true;
}

void scriptSavePanel(StepContext &context, const QList<Step> &steps, app::Ports &ports)
{
    if (std::none_of(steps.cbegin(), steps.cend(), [](const Step &step) { return step.option->run == &saveTo; }))
        return;
    context.saveLocation = std::make_shared<ScriptedSaveLocation>(ports.saveLocation);
    ports.saveLocation = context.saveLocation;
}

} // namespace orvu::harness
