#include "remote/remote_protocol.h"

#include "platform/crypto/random_source.h"
#include "tests/fakes/fake_random_source.h"

#include <gtest/gtest.h>

#include <QMap>
#include <QSet>

namespace vimo {
namespace {

QByteArray hex(const char* text)
{
    return QByteArray::fromHex(text);
}

QByteArray counting(quint8 first, quint8 count)
{
    QByteArray bytes;
    for (quint8 i = 0; i < count; ++i)
        bytes.append(char(first + i));
    return bytes;
}

// The vectors were computed with an independent implementation; a peer built from the wire
// description alone derives and seals exactly these bytes.
struct FixedVectors : ::testing::Test {
    const QByteArray peerNonce = counting(0x00, 16);
    const QByteArray serverNonce = counting(0x10, 16);
    const QByteArray salt = saltData(peerNonce, serverNonce);
    const QByteArray pairingKey = hex("9a572155c6d0675a9d9aa2a1ca265105cd827cac37a76ba65ae31f5eaec251a0");
    const QByteArray sessionKey = hex("fbf042156284f6e67705e374c14463f3ccbcf51b54a9a968ea752435268be180");
};

TEST_F(FixedVectors, DeriveThePairingAndSessionKeys)
{
    EXPECT_EQ(salt, counting(0x00, 32));
    EXPECT_EQ(deriveRemoteKey(QByteArrayLiteral("ABCD2345"), salt, kPairingInfo).toHex(), pairingKey.toHex());
    const QByteArray deviceKey(32, char(0x42));
    EXPECT_EQ(deriveRemoteKey(deviceKey, salt, kSessionInfo).toHex(), sessionKey.toHex());
    // A peer may send an empty nonce: the salt is then the server's 16 bytes alone.
    EXPECT_EQ(deriveRemoteKey(deviceKey, saltData({}, serverNonce), kSessionInfo).toHex(),
        QByteArray("8775f46afbe1e2e638b35a30a9e088aa03ddfbba12242d03b3d7d1f85fbf6912"));
}

TEST_F(FixedVectors, SealAndOpenUnderCounterNonces)
{
    const QByteArray pairConfirm = QByteArrayLiteral("{\"kind\":\"pairConfirm\"}");
    const QByteArray pairBox
        = hex("0100000000000000000000001c2f9433efd337c745a9b9a6f5d9626e56d0eebe053b6a05d53a5ebeb96d5937adc706775aaf");
    ASSERT_EQ(pairBox.size(), 50);
    EXPECT_EQ(
        sealRemoteBox(pairingKey, counterNonce(0, NonceDirection::toServer), pairConfirm).toHex(), pairBox.toHex());
    EXPECT_EQ(openRemoteBox(pairingKey, counterNonce(0, NonceDirection::toServer), pairBox), pairConfirm);

    const QByteArray queryState = QByteArrayLiteral("{\"kind\":\"queryState\"}");
    const QByteArray queryBox
        = hex("010000000000000000000001597558a23ca659f7c1ce23ee62e94fb1008c4a0f475aa6814e95a7da43323bc7cc5b4f844b");
    ASSERT_EQ(queryBox.size(), 49);
    EXPECT_EQ(
        sealRemoteBox(sessionKey, counterNonce(1, NonceDirection::toServer), queryState).toHex(), queryBox.toHex());
    EXPECT_EQ(openRemoteBox(sessionKey, counterNonce(1, NonceDirection::toServer), queryBox), queryState);

    // The server's own first answer, sealed toward the peer.
    const QByteArray state = QByteArrayLiteral("{\"kind\":\"state\",\"volume\":0.5}");
    const QByteArray stateBox = hex("02000000000000000000000000fd202765a7c928a77cf7fe9afd5005cd3f91262953c25fedf7f6afd2"
                                    "dfec9b897a35cb7af35f93b0f222a813");
    ASSERT_EQ(stateBox.size(), 57);
    EXPECT_EQ(sealRemoteBox(sessionKey, counterNonce(0, NonceDirection::toPeer), state).toHex(), stateBox.toHex());
    EXPECT_EQ(openRemoteBox(sessionKey, counterNonce(0, NonceDirection::toPeer), stateBox), state);
}

TEST_F(FixedVectors, OpenRefusesEveryBoxButTheExpectedOne)
{
    const QByteArray plaintext = QByteArrayLiteral("{\"kind\":\"queryState\"}");
    const QByteArray expected = counterNonce(3, NonceDirection::toServer);
    const QByteArray box = sealRemoteBox(sessionKey, expected, plaintext);
    QByteArray tamperedTag = box;
    tamperedTag[tamperedTag.size() - 1] = char(tamperedTag.back() ^ 1);
    QByteArray tamperedText = box;
    tamperedText[kBoxNonceSize] = char(tamperedText[kBoxNonceSize] ^ 1);

    const struct {
        const char* name;
        QByteArray key;
        QByteArray expectedNonce;
        QByteArray box;
    } refused[] = {
        {"repeated counter", sessionKey, counterNonce(4, NonceDirection::toServer), box},
        {"skipped counter", sessionKey, counterNonce(2, NonceDirection::toServer), box},
        {"other direction", sessionKey, counterNonce(3, NonceDirection::toPeer), box},
        {"other connection's key", pairingKey, expected, box},
        {"tampered tag", sessionKey, expected, tamperedTag},
        {"tampered ciphertext", sessionKey, expected, tamperedText},
        {"shorter than nonce and tag", sessionKey, expected, box.left(27)},
        {"empty", sessionKey, expected, {}},
        {"key of the wrong size", sessionKey.left(16), expected, box},
    };
    for (const auto& c : refused)
        EXPECT_FALSE(openRemoteBox(c.key, c.expectedNonce, c.box)) << c.name;

    // The empty plaintext is the shortest box there is: nonce and tag alone.
    const QByteArray emptyBox = sealRemoteBox(sessionKey, expected, {});
    EXPECT_EQ(emptyBox.size(), 28);
    EXPECT_EQ(openRemoteBox(sessionKey, expected, emptyBox), QByteArray());
}

TEST(RemoteProtocol, SealingRefusesKeysAndNoncesOfTheWrongSize)
{
    EXPECT_THROW(sealRemoteBox(QByteArray(31, 'k'), counterNonce(0, NonceDirection::toPeer), "x"), Error);
    EXPECT_THROW(sealRemoteBox(QByteArray(32, 'k'), QByteArray(11, '\0'), "x"), Error);
}

TEST(RemoteProtocol, CounterNoncesMarkTheDirectionAndCountBigEndian)
{
    const struct {
        quint64 counter;
        NonceDirection direction;
        const char* nonce;
    } cases[] = {
        {0, NonceDirection::toServer, "010000000000000000000000"},
        {0, NonceDirection::toPeer, "020000000000000000000000"},
        {256, NonceDirection::toPeer, "020000000000000000000100"},
        {0x0102030405060708, NonceDirection::toServer, "010000000102030405060708"},
        {~quint64(0), NonceDirection::toPeer, "02000000ffffffffffffffff"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(counterNonce(c.counter, c.direction).toHex(), QByteArray(c.nonce)) << c.counter;
}

TEST(RemoteProtocol, FramesCarryABigEndianLengthAndNothingElse)
{
    EXPECT_EQ(lengthPrefixedFrame({}).toHex(), QByteArray("00000000"));
    EXPECT_EQ(lengthPrefixedFrame("abc").toHex(), QByteArray("00000003616263"));
    const QByteArray large(65'536, 'x');
    const QByteArray frame = lengthPrefixedFrame(large);
    EXPECT_EQ(frame.left(4).toHex(), QByteArray("00010000"));
    EXPECT_EQ(frame.mid(4), large);
}

TEST(RemoteProtocol, PairingCodesUseEveryLetterOfTheAlphabetAndNoLookalikes)
{
    test::FakeRandomSource random;
    // 256 draws of every byte value reach each of the 32 letters 8 times.
    for (int value = 0; value < 256; ++value)
        random.script.append(char(value));
    QMap<QChar, int> seen;
    for (int i = 0; i < 32; ++i) {
        const QString code = makePairingCode(random);
        ASSERT_EQ(code.size(), 8);
        for (const QChar c : code)
            ++seen[c];
        const QString link = pairingLink(code);
        EXPECT_EQ(link, QStringLiteral("vimolink://pair?c=") + code);
    }
    EXPECT_EQ(seen.size(), 32);
    for (auto it = seen.cbegin(); it != seen.cend(); ++it) {
        EXPECT_EQ(it.value(), 8) << int(it.key().unicode());
        EXPECT_FALSE(QStringLiteral("IO01").contains(it.key()));
        EXPECT_TRUE(it.key().isUpper() || it.key().isDigit());
    }
}

TEST(RemoteProtocol, RandomnessFailsClosed)
{
    test::FakeRandomSource random;
    random.fails = true;
    EXPECT_THROW(randomBytes(random, 16), Error);
    EXPECT_THROW(makePairingCode(random), Error);

    // A source that hands out fewer bytes than asked for is a failure too, never padding.
    struct ShortSource final : RandomSource {
        QByteArray bytes(qsizetype count) override { return QByteArray(count - 1, 'x'); }
    } shortSource;
    EXPECT_THROW(randomBytes(shortSource, 16), Error);
}

TEST(RemoteProtocol, SystemRandomBytesAreFreshAndOfTheAskedLength)
{
    SystemRandomSource random;
    QSet<QByteArray> nonces;
    for (int i = 0; i < 64; ++i) {
        const QByteArray nonce = randomBytes(random, kServerNonceSize);
        ASSERT_EQ(nonce.size(), 16);
        nonces.insert(nonce);
    }
    EXPECT_EQ(nonces.size(), 64);
    EXPECT_EQ(randomBytes(random, kDeviceKeySize).size(), 32);
    EXPECT_TRUE(randomBytes(random, 0).isEmpty());
}

} // namespace
} // namespace vimo
