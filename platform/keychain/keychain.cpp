#include "platform/keychain/keychain.h"

#include "platform/console/console.h"
#include "platform/keychain/file_keychain.h"
#include "platform/keychain/secret_service_keychain.h"

namespace vimo {

namespace {

// An item leaves the file only once the service holds it.
void moveFileItems(FileKeychain& file, Keychain& service)
{
    for (const auto& [query, secret] : file.allItems()) {
        if (service.addItem(query, secret))
            file.deleteItem(query);
    }
}

} // namespace

std::unique_ptr<Keychain> openKeychain(const QDBusConnection& sessionBus, const QString& fallbackDirectory)
{
    if (SecretServiceKeychain::isReachable(sessionBus)) {
        auto service = std::make_unique<SecretServiceKeychain>(sessionBus);
        FileKeychain file(fallbackDirectory);
        moveFileItems(file, *service);
        return service;
    }
    auto keychain = std::make_unique<FileKeychain>(fallbackDirectory);
    console::warning("sync",
        QStringLiteral("No Secret Service is reachable: paired-phone keys are kept unencrypted in ")
            + keychain->filePath());
    return keychain;
}

} // namespace vimo
