// The coordinator as QML sees it: every property readable without a warning.

#include "MemoryKeychainBackend.h"
#include "Records.h"
#include "TestPorts.h"
#include "app/AppModelQml.h"
#include "vault/KeychainStore.h"

#include <QMetaProperty>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QTest>

using namespace orvu;
using namespace orvu::app;
using namespace orvu::test;

namespace {
// Globals because a Qt message handler is a plain function with no place for an object of its own.
QStringList g_messages;
QtMessageHandler g_previous = nullptr;

// Keeps everything above debug and info level, and passes each message on, so the test log still
// shows it.
void collect(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type != QtDebugMsg && type != QtInfoMsg)
        g_messages.append(message);
    if (g_previous)
        g_previous(type, context, message);
}
} // namespace

class TestQmlSmoke : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The smoke test reads the coordinator, not the keyring: a keyring in memory.
    void initTestCase() { KeychainStore::setBackend(std::make_shared<MemoryKeychainBackend>()); }

    void everyPropertyReadsWithoutAWarning()
    {
        TestPorts ports;
        AppModel model(ports.ports());
        settle();
        OrvuState library = sampleLibrary();
        // Gives the first report a failure text too, so the properties are read with an error
        // present in the library.
        library.reports.first().errorMessage = QStringLiteral("A failure");
        AppModelTestAccess::load(model, library);
        model.showToast(QStringLiteral("Hello"));
        registerAppModelSingleton(&model);

        QStringList names;
        const QMetaObject *meta = model.metaObject();
        // Starting at propertyOffset() leaves out inherited properties such as objectName.
        for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i)
            names.append(QString::fromLatin1(meta->property(i).name()));
        // Without this check an empty list would pass, as 0 properties read equals 0 names.
        QVERIFY(names.contains(QStringLiteral("reports")) && names.contains(QStringLiteral("providers")));

        // Collecting starts only now, so messages from the set-up above do not count.
        g_messages.clear();
        g_previous = qInstallMessageHandler(collect);
        {
            // The inner block destroys the object, the component and the engine while the handler
            // is still installed, so warnings during their teardown are caught as well.
            QQmlEngine engine;
            engine.addImportPath(QStringLiteral("qrc:/qt/qml")); // the module Orvu.App
            QQmlComponent component(&engine, QUrl::fromLocalFile(QStringLiteral(ORVU_APP_QML_DIR "/Smoke.qml")));
            std::unique_ptr<QObject> smoke(component.create());
            QVERIFY2(smoke, qPrintable(component.errorString()));
            smoke->setProperty("names", names);
            QVariant count;
            QVERIFY(QMetaObject::invokeMethod(smoke.get(), "readAll", Q_RETURN_ARG(QVariant, count)));
            // A smaller count would mean that readAll stopped early or skipped a name.
            QCOMPARE(count.toInt(), names.size());
            QVERIFY(smoke->property("enumsReachable").toBool());
        }
        qInstallMessageHandler(g_previous);
        QVERIFY2(g_messages.isEmpty(), qPrintable(g_messages.join(QLatin1Char('\n'))));
    }
};

QTEST_MAIN(TestQmlSmoke)
#include "tst_qmlsmoke.moc"
