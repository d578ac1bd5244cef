// Sealing and opening a 20 MiB imported document, beside the machine's raw AES-256-GCM speed; and
// opening libraries at the size bounds (see openLibraryAtTheBound below).
// Run by hand: build/default/bench/bench_vault (bytes_per_second is the figure to compare).
#include "BenchLibrary.h"
#include "vault/KeychainStore.h"
#include "vault/LocalEncryptedStore.h"
#include "vault/SealedBox.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QTemporaryDir>
#include <QUuid>

#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <memory>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace orvu;

namespace {

constexpr qsizetype documentSize = 20 * 1024 * 1024;

QByteArray randomDocument()
{
    QByteArray bytes(documentSize, Qt::Uninitialized);
    RAND_bytes(reinterpret_cast<unsigned char *>(bytes.data()), int(bytes.size()));
    return bytes;
}

// Keeps the vault key in memory so the benchmark needs no keyring session.
class InMemoryKeyring : public KeychainBackend
{
public:
    ReadResult read(const QString &service, const QString &account) override
    {
        QMutexLocker lock(&m_mutex);
        const auto found = m_items.constFind(service + u'/' + account);
        if (found == m_items.constEnd())
            return {keychainstatus::itemNotFound, std::nullopt};
        return {keychainstatus::success, *found};
    }
    qint32 update(const QString &service, const QString &account, const QByteArray &data, SecretContent) override
    {
        QMutexLocker lock(&m_mutex);
        const QString key = service + u'/' + account;
        if (!m_items.contains(key))
            return keychainstatus::itemNotFound;
        m_items.insert(key, data);
        return keychainstatus::success;
    }
    qint32 add(const QString &service, const QString &account, const QByteArray &data, SecretContent,
               const QString &) override
    {
        QMutexLocker lock(&m_mutex);
        const QString key = service + u'/' + account;
        if (m_items.contains(key))
            return keychainstatus::duplicateItem;
        m_items.insert(key, data);
        return keychainstatus::success;
    }
    qint32 remove(const QString &service, const QString &account) override
    {
        QMutexLocker lock(&m_mutex);
        return m_items.remove(service + u'/' + account) ? keychainstatus::success : keychainstatus::itemNotFound;
    }

private:
    QMutex m_mutex;
    QHash<QString, QByteArray> m_items;
};

void useMemoryKeyring()
{
    static const bool installed = [] {
        KeychainStore::setBackend(std::make_shared<InMemoryKeyring>());
        return true;
    }();
    (void)installed;
}

// AES-256-GCM through the cryptographic library alone, no box, no allocation per round.
void rawAes256Gcm(benchmark::State &state)
{
    const QByteArray input = randomDocument();
    QByteArray output(input.size() + 16, Qt::Uninitialized);
    unsigned char key[32];
    unsigned char nonce[12];
    RAND_bytes(key, sizeof key);
    RAND_bytes(nonce, sizeof nonce);
    EVP_CIPHER_CTX *context = EVP_CIPHER_CTX_new();
    for (auto _ : state) {
        int length = 0;
        EVP_EncryptInit_ex(context, EVP_aes_256_gcm(), nullptr, key, nonce);
        EVP_EncryptUpdate(context, reinterpret_cast<unsigned char *>(output.data()), &length,
                          reinterpret_cast<const unsigned char *>(input.constData()), int(input.size()));
        EVP_EncryptFinal_ex(context, reinterpret_cast<unsigned char *>(output.data()) + length, &length);
        EVP_CIPHER_CTX_ctrl(context, EVP_CTRL_GCM_GET_TAG, 16, output.data() + input.size());
        benchmark::DoNotOptimize(output.data());
    }
    EVP_CIPHER_CTX_free(context);
    state.SetBytesProcessed(state.iterations() * input.size());
}
BENCHMARK(rawAes256Gcm)->Unit(benchmark::kMillisecond);

void sealBox(benchmark::State &state)
{
    const QByteArray input = randomDocument();
    const SymmetricKey key = SymmetricKey::random();
    for (auto _ : state)
        benchmark::DoNotOptimize(sealedbox::seal(input, key));
    state.SetBytesProcessed(state.iterations() * input.size());
}
BENCHMARK(sealBox)->Unit(benchmark::kMillisecond);

void openBox(benchmark::State &state)
{
    const SymmetricKey key = SymmetricKey::random();
    const QByteArray box = sealedbox::seal(randomDocument(), key);
    for (auto _ : state)
        benchmark::DoNotOptimize(sealedbox::open(box, key));
    state.SetBytesProcessed(state.iterations() * (box.size() - sealedbox::overhead));
}
BENCHMARK(openBox)->Unit(benchmark::kMillisecond);

// The whole store path: seal, write atomically (with its flushes to disk), set permissions.
void storeDocument(benchmark::State &state)
{
    useMemoryKeyring();
    QTemporaryDir folder;
    const LocalEncryptedStore store(folder.path());
    const QByteArray input = randomDocument();
    const QUuid id = QUuid::createUuid();
    for (auto _ : state)
        benchmark::DoNotOptimize(store.storeReport(input, id));
    state.SetBytesProcessed(state.iterations() * input.size());
}
BENCHMARK(storeDocument)->Unit(benchmark::kMillisecond);

// Validate the path, read the file, open the box.
void loadDocument(benchmark::State &state)
{
    useMemoryKeyring();
    QTemporaryDir folder;
    const LocalEncryptedStore store(folder.path());
    const QByteArray input = randomDocument();
    const QString path = store.storeReport(input, QUuid::createUuid());
    for (auto _ : state)
        benchmark::DoNotOptimize(store.loadReport(path));
    state.SetBytesProcessed(state.iterations() * input.size());
}
BENCHMARK(loadDocument)->Unit(benchmark::kMillisecond);

// --- opening a library at the size bounds ----------------------------------------------------
//
// How start-up meets the largest libraries: a library as large as a save writes (JSON of
// largestLibraryJSON), one sealed as large as a read takes (libraryReadLimit, larger than any save
// writes), bytes of that size that are no library, and a file over the limit. Each is opened by
// loadStateWithRecovery() with no previous copy beside it. Goal: each loads or is refused in under
// 2 s, with a peak memory under 3 times the file's size.
//
// Every iteration opens the vault in a child process of its own, so that the peak of its memory
// (ru_maxrss, less what the child held when it started) belongs to that one opening. Counters:
// seconds (the opening alone), cpu_seconds (its processor time), peak_over_file, file_mib, loaded
// (1) or refused (0).

enum class BoundCase { largestSaved, sealedAtReadLimit, junkAtReadLimit, overReadLimit };

// A library whose JSON comes within 1% under `bytes`.
OrvuState libraryOfAbout(qint64 bytes)
{
    const qint64 perReport = bench::makeLibrary(20).encode().size() / 20;
    int reports = int(bytes / perReport);
    OrvuState library = bench::makeLibrary(reports);
    while (library.encode().size() > bytes) {
        reports -= std::max(1, reports / 100);
        library = bench::makeLibrary(reports);
    }
    return library;
}

qint64 residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields.at(1).toLongLong() * ::sysconf(_SC_PAGESIZE) : 0;
}

void openLibraryAtTheBound(benchmark::State &state)
{
    useMemoryKeyring();
    const auto which = BoundCase(state.range(0));
    QTemporaryDir folder;
    const LocalEncryptedStore store(folder.path());
    const QString library = store.rootDirectory() + QLatin1Char('/') + LocalEncryptedStore::libraryFileName;
    switch (which) {
    case BoundCase::largestSaved:
        store.saveState(libraryOfAbout(LocalEncryptedStore::largestLibraryJSON));
        break;
    case BoundCase::sealedAtReadLimit: {
        store.ensurePrivateDirectory(store.rootDirectory());
        const QByteArray json = libraryOfAbout(LocalEncryptedStore::libraryReadLimit - sealedbox::overhead).encode();
        QByteArray box = store.encrypt(json);
        QFile file(library);
        if (!file.open(QIODevice::WriteOnly) || file.write(box) != box.size()) {
            state.SkipWithError("cannot write the library");
            return;
        }
        break;
    }
    case BoundCase::junkAtReadLimit: {
        store.ensurePrivateDirectory(store.rootDirectory());
        QByteArray junk(LocalEncryptedStore::libraryReadLimit, Qt::Uninitialized);
        RAND_bytes(reinterpret_cast<unsigned char *>(junk.data()), int(junk.size()));
        QFile file(library);
        if (!file.open(QIODevice::WriteOnly) || file.write(junk) != junk.size()) {
            state.SkipWithError("cannot write the library");
            return;
        }
        break;
    }
    case BoundCase::overReadLimit: {
        store.ensurePrivateDirectory(store.rootDirectory());
        QFile file(library);
        if (!file.open(QIODevice::WriteOnly) || !file.resize(LocalEncryptedStore::libraryReadLimit + 1)) {
            state.SkipWithError("cannot write the library");
            return;
        }
        break;
    }
    }
    const qint64 fileBytes = QFileInfo(library).size();

    double seconds = 0;
    double peak = 0;
    double loaded = 0;
    double cpuSeconds = 0;
    for (auto _ : state) {
        int pipe[2];
        if (::pipe(pipe) != 0) {
            state.SkipWithError("no pipe");
            return;
        }
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(pipe[0]);
            const qint64 before = residentBytes();
            QElapsedTimer clock;
            clock.start();
            double result[4] = {0, 0, 0, 0};
            rusage start{};
            ::getrusage(RUSAGE_SELF, &start);
            try {
                const auto opened = store.loadStateWithRecovery();
                result[2] = opened.state.reports.isEmpty() ? 0 : 1;
            } catch (const std::exception &) {
                result[2] = 0;
            }
            result[0] = double(clock.nsecsElapsed()) / 1e9;
            rusage usage{};
            ::getrusage(RUSAGE_SELF, &usage);
            result[1] = double(qint64(usage.ru_maxrss) * 1024 - before);
            const auto cpu = [](const rusage &u) {
                return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
            };
            result[3] = cpu(usage) - cpu(start);
            (void)!::write(pipe[1], result, sizeof result);
            ::_exit(0);
        }
        ::close(pipe[1]);
        double result[4] = {0, 0, 0, 0};
        (void)!::read(pipe[0], result, sizeof result);
        ::close(pipe[0]);
        ::waitpid(child, nullptr, 0);
        seconds = std::max(seconds, result[0]);
        peak = std::max(peak, result[1]);
        loaded = result[2];
        cpuSeconds = std::max(cpuSeconds, result[3]);
    }
    state.counters["seconds"] = seconds;
    state.counters["cpu_seconds"] = cpuSeconds; // the opening's own work, less a busy machine's waits
    state.counters["peak_over_file"] = fileBytes > 0 ? peak / double(fileBytes) : 0;
    state.counters["file_mib"] = double(fileBytes) / (1024.0 * 1024.0);
    state.counters["loaded"] = loaded;
}
BENCHMARK(openLibraryAtTheBound)
    ->ArgName("case")
    ->Arg(int(BoundCase::largestSaved))
    ->Arg(int(BoundCase::sealedAtReadLimit))
    ->Arg(int(BoundCase::junkAtReadLimit))
    ->Arg(int(BoundCase::overReadLimit))
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
