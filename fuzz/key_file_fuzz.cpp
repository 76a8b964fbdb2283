// The paired phones' key file, kept where no Secret Service answers: the whole input is its bytes.
// An item the file lists (what moves into a Secret Service once one answers) must be the key the file
// gives for it, where it gives one; storing a phone's key must keep every other item as it was, read back as
// stored, and leave the file to the user alone; a file that does not read must be moved aside byte
// for byte, never overwritten; and a deleted key must be gone with the others kept.
#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_scratch.h"
#include "platform/keychain/file_keychain.h"
#include "remote/peer_keys.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace {

using namespace vimo;
using fuzz::check;
using fuzz::scratchFolder;
using Items = std::vector<std::pair<KeychainQuery, QByteArray>>;

const QString kAccount = peerKeyAccount(QStringLiteral("FUZZ-PHONE"));
const QByteArray kKey(32, '\x5a');

Items without(Items items, const KeychainQuery& query)
{
    std::erase_if(items, [&](const auto& item) { return item.first == query; });
    return items;
}

bool sameItems(Items left, Items right)
{
    const auto order = [](const auto& a, const auto& b) {
        return std::pair(a.first.service, a.first.account) < std::pair(b.first.service, b.first.account);
    };
    std::sort(left.begin(), left.end(), order);
    std::sort(right.begin(), right.end(), order);
    return left == right;
}

// The files beside the key file: what a file that did not read was moved to.
QStringList movedAside(const QString& directory)
{
    return QDir(directory).entryList(
        {QString::fromLatin1(FileKeychain::kFileName) + QStringLiteral(".unreadable-*")}, QDir::Files | QDir::Hidden);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    return fuzz::startWithScratchFolder(argc, argv, fuzz::QtObjects::announced);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString directory = scratchFolder().filePath(QStringLiteral("keychain"));
    QDir(directory).removeRecursively();
    check(QDir().mkpath(directory));
    FileKeychain keychain(directory);
    {
        QFile file(keychain.filePath());
        check(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
    }

    // What would move into a Secret Service is what the file gives for each item. (A secret that is
    // not strict Base64 is listed, read leniently, though the file gives no key for it.)
    const Items listed = keychain.allItems();
    for (const auto& [query, secret] : listed) {
        const auto given = keychain.copyData(query);
        check(!given || *given == secret);
    }

    const KeychainQuery query = keychainQuery(kAccount);
    check(storePeerKey(keychain, kKey, kAccount));
    check(loadPeerKey(keychain, kAccount) == kKey);
    const Items stored = keychain.allItems();
    const QStringList aside = movedAside(directory);
    if (aside.isEmpty()) {
        // The file read: every other item is kept as it was.
        check(sameItems(without(stored, query), without(listed, query)));
    } else {
        // It did not: it is kept aside as it was, and the new file holds the new key alone.
        check(aside.size() == 1 && listed.empty());
        QFile kept(QDir(directory).filePath(aside.front()));
        check(kept.open(QIODevice::ReadOnly) && kept.readAll() == bytes);
        check(sameItems(stored, {{query, kKey}}));
    }
    // Keys stay the user's own.
    check(QFileInfo(keychain.filePath()).permissions()
        == (QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser));

    deletePeerKey(keychain, kAccount);
    check(!keychain.copyData(query));
    check(sameItems(keychain.allItems(), without(stored, query)));
    return 0;
}
