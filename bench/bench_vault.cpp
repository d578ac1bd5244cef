// Sealing and opening a 20 MiB imported document, beside the machine's raw AES-256-GCM speed.
// Run by hand: build/default/bench/bench_vault (bytes_per_second is the figure to compare).
#include "vault/KeychainStore.h"
#include "vault/LocalEncryptedStore.h"
#include "vault/SealedBox.h"

#include <QHash>
#include <QMutex>
#include <QTemporaryDir>
#include <QUuid>

#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <memory>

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

} // namespace

BENCHMARK_MAIN();
