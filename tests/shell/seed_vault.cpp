// orvu_seed_vault DATA_FOLDER SECRETS_FILE [SAMPLE]: writes a sample library into a new vault in
// DATA_FOLDER, its key kept in SECRETS_FILE (the development program's --secrets-file), so the
// window can be looked at and checked with content in it. SAMPLE is one of the names in
// support/SampleLibraries.h ("sample" when left out).

#include "SampleLibraries.h"
#include "harness/FileKeychainBackend.h"
#include "vault/KeychainStore.h"

#include <QCoreApplication>

#include <cstdio>
#include <exception>

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    if (arguments.size() != 3 && arguments.size() != 4) {
        std::fprintf(stderr, "usage: orvu_seed_vault DATA_FOLDER SECRETS_FILE [SAMPLE]\nSAMPLE: %s\n",
                     qPrintable(orvu::test::samples::names().join(QStringLiteral(", "))));
        return 2;
    }
    try {
        orvu::KeychainStore::setBackend(std::make_shared<orvu::harness::FileKeychainBackend>(arguments[2]));
        orvu::test::samples::seed(arguments.value(3, QStringLiteral("sample")), arguments[1]);
    } catch (const std::exception &error) {
        std::fprintf(stderr, "orvu_seed_vault: %s\n", error.what());
        return 1;
    }
    return 0;
}
