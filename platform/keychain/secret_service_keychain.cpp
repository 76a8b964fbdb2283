#include "platform/keychain/secret_service_keychain.h"

#include <QDBusArgument>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>

namespace vimo {
namespace {

using Attributes = QMap<QString, QString>;

const QString kServiceName = QStringLiteral("org.freedesktop.secrets");
const QString kServicePath = QStringLiteral("/org/freedesktop/secrets");
const QString kDefaultCollectionPath = QStringLiteral("/org/freedesktop/secrets/aliases/default");
const QString kServiceInterface = QStringLiteral("org.freedesktop.Secret.Service");
const QString kCollectionInterface = QStringLiteral("org.freedesktop.Secret.Collection");
const QString kItemInterface = QStringLiteral("org.freedesktop.Secret.Item");
const QString kSessionInterface = QStringLiteral("org.freedesktop.Secret.Session");
const QString kPromptInterface = QStringLiteral("org.freedesktop.Secret.Prompt");
const QString kNoPrompt = QStringLiteral("/");

void registerTypes()
{
    static const bool registered = [] {
        qDBusRegisterMetaType<Attributes>();
        return true;
    }();
    Q_UNUSED(registered);
}

// The item class, service and account; nothing else identifies an item.
Attributes attributesOf(const KeychainQuery& query)
{
    return {
        {QStringLiteral("xdg:schema"), QStringLiteral("org.freedesktop.Secret.Generic")},
        {QStringLiteral("service"), query.service},
        {QStringLiteral("account"), query.account},
    };
}

bool isReply(const QDBusMessage& reply, int minimumArguments)
{
    return reply.type() == QDBusMessage::ReplyMessage && reply.arguments().size() >= minimumArguments;
}

QString pathArgument(const QDBusMessage& reply, int index)
{
    return qvariant_cast<QDBusObjectPath>(reply.arguments().at(index)).path();
}

QStringList pathList(const QVariant& value)
{
    QStringList paths;
    if (value.metaType() == QMetaType::fromType<QList<QDBusObjectPath>>()) {
        for (const QDBusObjectPath& path : value.value<QList<QDBusObjectPath>>())
            paths.append(path.path());
        return paths;
    }
    const auto argument = qvariant_cast<QDBusArgument>(value);
    argument.beginArray();
    while (!argument.atEnd()) {
        QDBusObjectPath path;
        argument >> path;
        paths.append(path.path());
    }
    argument.endArray();
    return paths;
}

} // namespace

// A "plain" transfer session: the secret travels over the user's own session bus only.
class SecretServiceKeychain::Session {
public:
    explicit Session(const SecretServiceKeychain& keychain) : m_keychain(keychain)
    {
        const QDBusMessage reply = keychain.call(kServicePath, kServiceInterface, QStringLiteral("OpenSession"),
            {QStringLiteral("plain"), QVariant::fromValue(QDBusVariant(QString()))});
        if (isReply(reply, 2))
            m_path = pathArgument(reply, 1);
    }
    ~Session()
    {
        if (!m_path.isEmpty())
            m_keychain.call(m_path, kSessionInterface, QStringLiteral("Close"), {});
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    bool isOpen() const { return !m_path.isEmpty(); }
    QDBusObjectPath path() const { return QDBusObjectPath(m_path); }

private:
    const SecretServiceKeychain& m_keychain;
    QString m_path;
};

SecretServiceKeychain::SecretServiceKeychain(QDBusConnection bus) : m_bus(std::move(bus))
{
    registerTypes();
}

bool SecretServiceKeychain::isReachable(const QDBusConnection& bus)
{
    if (!bus.isConnected())
        return false;
    const SecretServiceKeychain keychain(bus);
    if (!Session(keychain).isOpen())
        return false;
    const QDBusMessage alias
        = keychain.call(kServicePath, kServiceInterface, QStringLiteral("ReadAlias"), {QStringLiteral("default")});
    return isReply(alias, 1) && pathArgument(alias, 0) != kNoPrompt;
}

bool SecretServiceKeychain::deleteItem(const KeychainQuery& query)
{
    const QStringList items = unlockedItems(query);
    bool deleted = false;
    for (const QString& item : items) {
        const QDBusMessage reply = call(item, kItemInterface, QStringLiteral("Delete"), {});
        if (isReply(reply, 1) && acceptPrompt(pathArgument(reply, 0)))
            deleted = true;
    }
    return deleted;
}

bool SecretServiceKeychain::addItem(const KeychainQuery& query, const QByteArray& secret)
{
    const Session session(*this);
    if (!session.isOpen())
        return false;
    QVariantMap properties;
    properties.insert(kItemInterface + QStringLiteral(".Attributes"), QVariant::fromValue(attributesOf(query)));
    QDBusArgument secretArgument;
    secretArgument.beginStructure();
    secretArgument << session.path() << QByteArray() << secret << QStringLiteral("application/octet-stream");
    secretArgument.endStructure();
    const QDBusMessage reply = call(kDefaultCollectionPath, kCollectionInterface, QStringLiteral("CreateItem"),
        {properties, QVariant::fromValue(secretArgument), true});
    if (!isReply(reply, 2))
        return false;
    const bool withoutPrompt = acceptPrompt(pathArgument(reply, 1));
    return withoutPrompt && pathArgument(reply, 0) != kNoPrompt;
}

std::optional<QByteArray> SecretServiceKeychain::copyData(const KeychainQuery& query)
{
    const QStringList items = unlockedItems(query);
    if (items.isEmpty())
        return std::nullopt;
    const Session session(*this);
    if (!session.isOpen())
        return std::nullopt;
    const QDBusMessage reply
        = call(items.first(), kItemInterface, QStringLiteral("GetSecret"), {QVariant::fromValue(session.path())});
    if (!isReply(reply, 1))
        return std::nullopt;
    const auto argument = qvariant_cast<QDBusArgument>(reply.arguments().at(0));
    QDBusObjectPath sessionPath;
    QByteArray parameters;
    QByteArray value;
    QString contentType;
    argument.beginStructure();
    argument >> sessionPath >> parameters >> value >> contentType;
    argument.endStructure();
    return value;
}

QDBusMessage SecretServiceKeychain::call(
    const QString& path, const QString& interface, const QString& method, const QVariantList& arguments) const
{
    QDBusMessage message = QDBusMessage::createMethodCall(kServiceName, path, interface, method);
    message.setArguments(arguments);
    // Never let the service start an interactive unlock on our behalf.
    message.setInteractiveAuthorizationAllowed(false);
    return m_bus.call(message, QDBus::Block, kCallTimeoutMs);
}

QStringList SecretServiceKeychain::unlockedItems(const KeychainQuery& query) const
{
    const QDBusMessage reply = call(
        kServicePath, kServiceInterface, QStringLiteral("SearchItems"), {QVariant::fromValue(attributesOf(query))});
    if (!isReply(reply, 2))
        return {};
    return pathList(reply.arguments().at(0));
}

// An operation that needs a prompt (a locked collection) is refused rather than shown; the
// prompt object is dismissed so that the service does not keep it waiting.
bool SecretServiceKeychain::acceptPrompt(const QString& promptPath) const
{
    if (promptPath == kNoPrompt)
        return true;
    call(promptPath, kPromptInterface, QStringLiteral("Dismiss"), {});
    return false;
}

} // namespace vimo
