/*
 * Checks the sealed box format from outside, through seal, sealWithNonce, open and openInPlace.
 * Published vectors fix the exact bytes, nonce then ciphertext then tag, and the other tests use
 * random keys to check round trips, fresh nonces and the refusal of altered, short or wrongly
 * keyed boxes. Most tests stand alone, but the unopenable boxes share one key, which their data
 * function leaves in a member for the rows to use.
 */
#include "vault/SealedBox.h"
#include "vault/SecureStoreError.h"

#include <QTest>

using namespace orvu;

namespace {
// The result of fromBytes is dereferenced unchecked, so the hex must decode to a key it accepts;
// the vectors pass 64 digits, which is 32 bytes.
SymmetricKey keyFromHex(const char *hex)
{
    return *SymmetricKey::fromBytes(QByteArray::fromHex(hex));
}
} // namespace

class SealedBoxTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // AES-256 cases 13 to 15 of the published GCM test vectors (McGrew and Viega, as
    // published by NIST): 256-bit key, 96-bit IV, no associated data, 128-bit tag.
    void knownAnswers_data()
    {
        // The columns hold hex text, not raw bytes, and in lower case because toHex() produces
        // lower case for the comparison.
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QByteArray>("nonce");
        QTest::addColumn<QByteArray>("plaintext");
        QTest::addColumn<QByteArray>("ciphertext");
        QTest::addColumn<QByteArray>("tag");

        const QByteArray zeroKey = QByteArray(64, '0');
        QTest::newRow("case 13, empty") << zeroKey << QByteArray(24, '0') << QByteArray() << QByteArray()
                                        << QByteArray("530f8afbc74536b9a963b4f1c4cb738b");
        QTest::newRow("case 14, one block")
            << zeroKey << QByteArray(24, '0') << QByteArray(32, '0') << QByteArray("cea7403d4d606b6e074ec5d3baf39d18")
            << QByteArray("d0d1c8a799996bf0265b98b5d48ab919");
        QTest::newRow("case 15, four blocks")
            << QByteArray("feffe9928665731c6d6a8f9467308308feffe9928665731c6d6a8f9467308308")
            << QByteArray("cafebabefacedbaddecaf888")
            << QByteArray("d9313225f88406e5a55909c5aff5269a86a7a9531534f7da2e4c303d8a318a72"
                          "1c3c0c95956809532fcf0e2449a6b525b16aedf5aa0de657ba637b391aafd255")
            << QByteArray("522dc1f099567d07f47f37a32a84427d643a8cdcbfe5c0c97598a2bd2555d1aa"
                          "8cb08e48590dbb3da7b08b1056828838c5f61e6393ba7a0abcc9f662898015ad")
            << QByteArray("b094dac5d93471bdec1a502270e3cc6c");
    }

    void knownAnswers()
    {
        QFETCH(QByteArray, key);
        QFETCH(QByteArray, nonce);
        QFETCH(QByteArray, plaintext);
        QFETCH(QByteArray, ciphertext);
        QFETCH(QByteArray, tag);
        const SymmetricKey symmetricKey = keyFromHex(key.constData());
        const QByteArray plain = QByteArray::fromHex(plaintext);

        const QByteArray box = sealedbox::sealWithNonce(plain, symmetricKey, QByteArray::fromHex(nonce));
        // Pins the layout as well as the cipher: in case 14 the 24 + 32 + 32 hex digits make a box
        // of 44 bytes.
        QCOMPARE(box.toHex(), nonce + ciphertext + tag);
        QCOMPARE(sealedbox::open(box, symmetricKey), plain);
        QByteArray inPlace = box;
        QVERIFY(sealedbox::openInPlace(inPlace, symmetricKey));
        QCOMPARE(inPlace, plain);
    }

    void everyAlteredByteIsRefused()
    {
        const SymmetricKey key = SymmetricKey::random();
        const QByteArray box = sealedbox::seal("lab results", key);
        // 11 bytes of text plus a 12-byte nonce and a 16-byte tag give 39, so the loop alters
        // nonce (0 to 11), ciphertext (12 to 22) and tag (23 to 38).
        QCOMPARE(box.size(), 11 + 28);
        for (qsizetype i = 0; i < box.size(); ++i) {
            QByteArray altered = box;
            altered[i] = char(altered[i] ^ 0x01);
            // open must come before openInPlace, which empties the box when it refuses it.
            QVERIFY2(!sealedbox::open(altered, key).has_value(), qPrintable(QStringLiteral("byte %1").arg(i)));
            QVERIFY(!sealedbox::openInPlace(altered, key));
            QVERIFY(altered.isEmpty()); // no unauthenticated plaintext is left behind
        }
    }

    void freshNonceEveryTime()
    {
        const SymmetricKey key = SymmetricKey::random();
        const QByteArray first = sealedbox::seal("same bytes", key);
        const QByteArray second = sealedbox::seal("same bytes", key);
        QVERIFY(first != second);
        // Compares the nonces themselves, the first 12 bytes of each box.
        QVERIFY(first.left(12) != second.left(12));
        QCOMPARE(sealedbox::open(first, key), QByteArray("same bytes"));
        QCOMPARE(sealedbox::open(second, key), QByteArray("same bytes"));
    }

    void emptyPlaintextGivesMinimalBox()
    {
        const SymmetricKey key = SymmetricKey::random();
        const QByteArray box = sealedbox::seal({}, key);
        QCOMPARE(box.size(), 28);
        const auto opened = sealedbox::open(box, key);
        // Success with no bytes must stay distinct from refusal, which is nullopt.
        QVERIFY(opened.has_value());
        QVERIFY(opened->isEmpty());
    }

    void unopenableBoxes_data()
    {
        QTest::addColumn<QByteArray>("box");
        QTest::addColumn<bool>("otherKey");
        const SymmetricKey key = SymmetricKey::random();
        const QByteArray good = sealedbox::seal("x", key);
        QTest::newRow("empty") << QByteArray() << false;
        QTest::newRow("27 bytes") << QByteArray(27, '\0') << false;
        QTest::newRow("28 zero bytes") << QByteArray(28, '\0') << false;
        // The box for "x" is 29 bytes, so this one still has the minimum 28 and a length check
        // alone would not refuse it.
        QTest::newRow("truncated tag") << good.left(good.size() - 1) << false;
        QTest::newRow("other key") << good << true;
        // Qt Test runs this function before the rows, so they can reuse the key; with another key
        // the truncated box would be refused for the wrong reason.
        m_key = key;
    }

    void unopenableBoxes()
    {
        QFETCH(QByteArray, box);
        QFETCH(bool, otherKey);
        const SymmetricKey key = otherKey ? SymmetricKey::random() : *m_key;
        QCOMPARE(sealedbox::open(box, key), std::nullopt);
        QVERIFY(!sealedbox::openInPlace(box, key));
    }

    void nonceMustBeTwelveBytes()
    {
        const SymmetricKey key = SymmetricKey::random();
        // GCM itself allows other nonce lengths; the box has room for exactly 12 bytes.
        QVERIFY_THROWS_EXCEPTION(SecureStoreError, sealedbox::sealWithNonce("x", key, QByteArray(16, 'n')));
    }

private:
    std::optional<SymmetricKey> m_key;
};

QTEST_GUILESS_MAIN(SealedBoxTest)
#include "tst_sealedbox.moc"
