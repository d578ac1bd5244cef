// The views' engines fetch nothing from the network: an Image whose source is an http URL on a
// real loopback server fails without the server ever seeing a connection, while a file: image
// next to it loads. An engine without the views' set-up does reach the server, which shows the
// server would see such a request.

#include "ui/kit/Kit.h"

#include <QGuiApplication>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

class NetworkRefusalTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void imagesComeOnlyFromLocalSources_data()
    {
        QTest::addColumn<QString>("scheme");
        QTest::addColumn<bool>("views");
        QTest::newRow("http") << QStringLiteral("http") << true;
        QTest::newRow("https") << QStringLiteral("https") << true;
        QTest::newRow("http, an engine without the views' set-up") << QStringLiteral("http") << false;
    }

    void imagesComeOnlyFromLocalSources()
    {
        QFETCH(QString, scheme);
        QFETCH(bool, views);
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        int connections = 0;
        connect(&server, &QTcpServer::newConnection, this, [&] {
            while (QTcpSocket *socket = server.nextPendingConnection()) {
                ++connections;
                socket->deleteLater();
            }
        });

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString localFile = dir.filePath(QStringLiteral("dot.png"));
        QImage dot(4, 4, QImage::Format_ARGB32);
        dot.fill(Qt::red);
        QVERIFY(dot.save(localFile));

        QQmlEngine engine;
        if (views)
            orvu::ui::prepareEngine(engine);
        QQmlComponent component(&engine);
        const QString remote = QStringLiteral("%1://127.0.0.1:%2/photo.png").arg(scheme).arg(server.serverPort());
        component.setData(QStringLiteral("import QtQuick\n"
                                         "Item {\n"
                                         "  property alias remote: remoteImage\n"
                                         "  property alias local: localImage\n"
                                         "  Image { id: remoteImage; source: \"%1\" }\n"
                                         "  Image { id: localImage; source: \"%2\" }\n"
                                         "}\n")
                              .arg(remote, QUrl::fromLocalFile(localFile).toString())
                              .toUtf8(),
                          QUrl());
        std::unique_ptr<QObject> root(component.create());
        QVERIFY2(root, qPrintable(component.errorString()));
        auto *remoteImage = root->property("remote").value<QQuickItem *>();
        auto *localImage = root->property("local").value<QQuickItem *>();
        QVERIFY(remoteImage && localImage);

        QTRY_COMPARE(localImage->property("status").toInt(), 1); // Image.Ready
        if (!views) {
            QTRY_VERIFY(connections > 0);
            return;
        }
        QTRY_COMPARE(remoteImage->property("status").toInt(), 3); // Image.Error
        // Give a connection that was attempted time to arrive.
        QTest::qWait(300);
        QCOMPARE(connections, 0);
    }
};

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    NetworkRefusalTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_networkrefusal.moc"
