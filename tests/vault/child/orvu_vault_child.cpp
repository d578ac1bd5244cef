// A separate process working on a vault, for tests that need several processes at once or one
// that is killed part-way. Every command prints its result on standard output; a failure prints
// the error on standard error and exits with 1.
//
//   store-report DATA UUID TEXT   looks for a vault key (creating none), prints "ready", waits
//                                 for a line on standard input, then seals TEXT as the document
//                                 UUID and prints its path
//   load-reports DATA PATH...     prints each document's text on a line of its own
//   save-libraries DATA BYTES N   saves N libraries (0: without end) with a profile name of
//                                 about BYTES characters, printing "saved" after each
//   load-library DATA             prints the library's profile name length and "recovered"
//                                 when it came from the copy
//   delete-all DATA               deletes everything in its steps (the keyring left alone), then
//                                 prints "deleted", or "left PATH" for each path still there

#include "model/OrvuState.h"
#include "vault/KeychainStore.h"
#include "vault/LocalEncryptedStore.h"

#include <QCoreApplication>
#include <QUuid>

#include <cstdio>
#include <iostream>
#include <string>

using namespace orvu;

namespace {

void print(const QByteArray &line)
{
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

int run(const QStringList &arguments)
{
    const QString command = arguments.value(1);
    const LocalEncryptedStore store(arguments.value(2));
    if (command == QLatin1String("store-report") && arguments.size() == 5) {
        // A process starting up probes for the key first, as the application does.
        KeychainStore::existingVaultKey();
        print("ready");
        std::string go;
        std::getline(std::cin, go);
        print(store.storeReport(arguments.at(4).toUtf8(), QUuid::fromString(arguments.at(3))).toUtf8());
        return 0;
    }
    if (command == QLatin1String("load-reports") && arguments.size() >= 4) {
        for (const QString &path : arguments.mid(3))
            print(store.loadReport(path));
        return 0;
    }
    if (command == QLatin1String("save-libraries") && arguments.size() == 5) {
        const qsizetype size = arguments.at(3).toLongLong();
        const qint64 count = arguments.at(4).toLongLong();
        OrvuState state;
        for (qint64 round = 1; count == 0 || round <= count; ++round) {
            state.profileName = QStringLiteral("round %1 ").arg(round).leftJustified(size, QLatin1Char('x'));
            store.saveState(state);
            print("saved");
        }
        return 0;
    }
    if (command == QLatin1String("load-library") && arguments.size() == 3) {
        const LocalEncryptedStore::StateLoadResult result = store.loadStateWithRecovery();
        print(QByteArray::number(result.state.profileName.size()) + (result.recoveredFromBackup ? " recovered" : ""));
        return 0;
    }
    if (command == QLatin1String("delete-all") && arguments.size() == 3) {
        store.beginDeletingAll();
        store.keyringStepDone();
        const QStringList left = store.finishDeletingAll();
        for (const QString &path : left)
            print("left " + path.toUtf8());
        if (left.isEmpty())
            print("deleted");
        return 0;
    }
    std::fputs("unknown command\n", stderr);
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    try {
        return run(application.arguments());
    } catch (const OrvuError &error) {
        std::fprintf(stderr, "%s\n", error.message().toUtf8().constData());
    } catch (const std::exception &error) {
        std::fprintf(stderr, "%s\n", error.what());
    }
    return 1;
}
