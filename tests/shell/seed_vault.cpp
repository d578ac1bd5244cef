// orvu_seed_vault DATA_FOLDER SECRETS_FILE: writes the small sample library into a new vault in
// DATA_FOLDER, its key kept in SECRETS_FILE (the development program's --secrets-file), so the
// window can be looked at with content in it.

#include "Records.h"
#include "harness/FileKeychainBackend.h"
#include "vault/KeychainStore.h"
#include "vault/LocalEncryptedStore.h"

#include <QCoreApplication>

#include <cstdio>
#include <exception>

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    if (arguments.size() != 3) {
        std::fputs("usage: orvu_seed_vault DATA_FOLDER SECRETS_FILE\n", stderr);
        return 2;
    }
    try {
        orvu::KeychainStore::setBackend(std::make_shared<orvu::harness::FileKeychainBackend>(arguments[2]));
        orvu::LocalEncryptedStore(arguments[1]).saveState(orvu::test::sampleLibrary());
    } catch (const std::exception &error) {
        std::fprintf(stderr, "orvu_seed_vault: %s\n", error.what());
        return 1;
    }
    return 0;
}
