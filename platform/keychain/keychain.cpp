#include "platform/keychain/keychain.h"

#include "platform/console/console.h"
#include "platform/keychain/file_keychain.h"
#include "platform/keychain/secret_service_keychain.h"

namespace vimo {

std::unique_ptr<Keychain> openKeychain(const QDBusConnection& sessionBus, const QString& fallbackDirectory)
{
    if (SecretServiceKeychain::isReachable(sessionBus))
        return std::make_unique<SecretServiceKeychain>(sessionBus);
    auto keychain = std::make_unique<FileKeychain>(fallbackDirectory);
    console::warning("sync", QStringLiteral("No Secret Service is reachable: paired-phone keys are kept unencrypted in ")
                                 + keychain->filePath());
    return keychain;
}

} // namespace vimo
