// The application writes no log: what Qt (and the PDF reader, which reports through Qt), GLib
// (the keyring client) and the text recognition engine would print goes nowhere once the quiet
// handler is installed. Standard error itself is captured, so a message that bypasses the
// handler shows up here.

#include "app/ProcessGuards.h"
#include "intake/OnDeviceTextRecognizer.h"
#include "model/OrvuError.h"

#include <QFile>
#include <QImage>
#include <QObject>
#include <QPainter>
#include <QTemporaryFile>
#include <QTest>

#include <glib.h>

#include <cstdio>
#include <unistd.h>

using namespace orvu;

namespace {

// Points file descriptor 2 at a temporary file until stop().
class StandardErrorCapture
{
public:
    StandardErrorCapture()
    {
        if (!m_file.open())
            return;
        std::fflush(stderr);
        m_saved = ::dup(STDERR_FILENO);
        ::dup2(m_file.handle(), STDERR_FILENO);
    }
    ~StandardErrorCapture() { stop(); }

    bool isCapturing() const { return m_saved >= 0; }

    QByteArray stop()
    {
        if (m_saved < 0)
            return m_text;
        std::fflush(stderr);
        ::dup2(m_saved, STDERR_FILENO);
        ::close(m_saved);
        m_saved = -1;
        QFile written(m_file.fileName());
        if (written.open(QIODevice::ReadOnly))
            m_text = written.readAll();
        return m_text;
    }

private:
    QTemporaryFile m_file;
    int m_saved = -1;
    QByteArray m_text;
};

QImage blankPage()
{
    QImage image(600, 800, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

} // namespace

class TestQuietOutput : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Without the handler Qt does print: the capture sees it.
        qInstallMessageHandler(nullptr);
        StandardErrorCapture capture;
        QVERIFY(capture.isCapturing());
        qWarning("a warning the default handler prints");
        g_message("a message GLib prints");
        const QByteArray printed = capture.stop();
        QVERIFY(printed.contains("a warning the default handler prints"));
        QVERIFY(printed.contains("a message GLib prints"));

        app::installQuietMessageHandler();
    }

    void cleanupTestCase() { qInstallMessageHandler(nullptr); }

    void qtMessagesAreDropped()
    {
        StandardErrorCapture capture;
        QVERIFY(capture.isCapturing());
        qDebug("debug");
        qInfo("info");
        qWarning("warning naming /home/someone/report.pdf");
        qCritical("critical");
        // One of Qt's own: a connection to a signal that does not exist.
        QObject sender, receiver;
        QVERIFY(!QObject::connect(&sender, SIGNAL(noSuchSignal()), &receiver, SLOT(deleteLater())));
        g_warning("a GLib warning");
        g_critical("a GLib critical");
        g_message("a GLib message");
        QCOMPARE(capture.stop(), QByteArray());
    }

    void textRecognitionPrintsNothing_data()
    {
        QTest::addColumn<QString>("image");
        QTest::addColumn<int>("resolution");
        // A resolution of 0 and an empty page are what the engine warns about by default.
        QTest::newRow("a lab page, resolution unknown") << QStringLiteral(ORVU_FIXTURES_DIR "/intake/lab-page.png") << 0;
        QTest::newRow("a blank page") << QString() << 0;
    }

    void textRecognitionPrintsNothing()
    {
        QFETCH(QString, image);
        QFETCH(int, resolution);
        const QImage page = image.isEmpty() ? blankPage() : QImage(image);
        QVERIFY(!page.isNull());

        StandardErrorCapture capture;
        QVERIFY(capture.isCapturing());
        QString text;
        try {
            text = OnDeviceTextRecognizer::recognize(page, 0.0, resolution, CancellationToken());
        } catch (const OrvuError &error) {
            QFAIL(qPrintable(error.message()));
        }
        QCOMPARE(capture.stop(), QByteArray());
        // The engine did run: the lab page has text, the blank one none.
        QCOMPARE(text.isEmpty(), image.isEmpty());
    }
};

QTEST_MAIN(TestQuietOutput)
#include "tst_quietoutput.moc"
