#pragma once

#include "tests/support/private_bus.h"

#include <QDBusMessage>
#include <QString>
#include <QVariantList>

namespace vimo::test {

// A Secret Service of the tests' own on a private bus: start it with
// bus.startService("/usr/bin/python3", {kFakeSecretService[, "--locked"]}, "org.freedesktop.secrets").
inline const QString kFakeSecretService = QStringLiteral(VIMO_TEST_SUPPORT_DIR "/fake_secret_service.py");

// What the fake counted: prompts shown, prompts dismissed, items held.
inline QVariantList fakeSecretServiceCounts(PrivateBus& bus)
{
    const QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.secrets"),
        QStringLiteral("/org/freedesktop/secrets"), QStringLiteral("org.vimolink.SecretsTest"),
        QStringLiteral("Counts"));
    return bus.connection().call(call).arguments();
}

} // namespace vimo::test
