// The application entry: builds the real services and the coordinator. The window is not there
// yet: until it is, Orvu opens the vault without one and reports the vault's state in one line.

#include "app/AppModel.h"
#include "app/ProcessGuards.h"
#include "app/RealPorts.h"
#include "vault/LocalEncryptedStore.h"

#include <QApplication>
#include <QStandardPaths>

#include <cstdio>

using namespace orvu;
using namespace orvu::app;

namespace {

QString vaultStateLine(const AppModel &model)
{
    if (model.isPrivacyLocked())
        return QStringLiteral("Vault locked: the privacy lock is on.");
    const QString status = model.vaultStatusText().value_or(QString());
    if (!model.isLocalVaultReady())
        return QStringLiteral("Vault blocked: ") + status;
    QString line = QStringLiteral("Vault ready: %1 records, %2 data sheets, %3 measurements.")
                       .arg(model.reportList().size())
                       .arg(model.dataSheetList().size())
                       .arg(model.measurementList().size());
    if (!status.isEmpty())
        line += QLatin1Char(' ') + status;
    return line;
}

} // namespace

int main(int argc, char *argv[])
{
#ifdef NDEBUG
    installQuietMessageHandler();
#endif
    // No window yet: run without a display unless a platform was chosen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Orvu"));

    const QString vaultFolder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
                                + QLatin1Char('/') + LocalEncryptedStore::folderName;
    VaultProcessLock processLock(vaultFolder);
    if (!processLock.tryLock()) {
        std::fputs("Orvu is already open for this vault.\n", stderr);
        return 1;
    }

    AppModel model(makeRealPorts());
    auto report = [&model] {
        if (model.isLoadingWorkspace())
            return;
        std::fputs((vaultStateLine(model) + QLatin1Char('\n')).toUtf8().constData(), stdout);
        std::fflush(stdout);
        QCoreApplication::quit();
    };
    QObject::connect(&model, &AppModel::isLoadingWorkspaceChanged, &application, report, Qt::QueuedConnection);
    QMetaObject::invokeMethod(&application, report, Qt::QueuedConnection);
    return QApplication::exec();
}
