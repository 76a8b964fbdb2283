#include "model/accessory_type_overrides.h"

#include "platform/defaults/user_defaults.h"

namespace vimo {
namespace {

QString storeKey()
{
    return QString::fromLatin1(AccessoryTypeOverrides::kKey);
}

AccessoryTypeOverrideMap parse(const QString& text)
{
    AccessoryTypeOverrideMap entries;
    for (const QString& piece : text.split(u';', Qt::SkipEmptyParts)) {
        const qsizetype equals = piece.indexOf(u'=');
        if (equals <= 0 || equals == piece.size() - 1)
            continue;
        entries.insert_or_assign(piece.left(equals), piece.mid(equals + 1));
    }
    return entries;
}

QString format(const AccessoryTypeOverrideMap& entries)
{
    QStringList pieces;
    pieces.reserve(qsizetype(entries.size()));
    for (const auto& [id, value] : entries)
        pieces.append(id + u'=' + value);
    return pieces.join(u';');
}

} // namespace

AccessoryTypeOverrides::AccessoryTypeOverrides(UserDefaultsDomains& domains) : m_domains(domains)
{
}

AccessoryTypeOverrideMap AccessoryTypeOverrides::loadAccessoryTypeOverrides() const
{
    const UserDefaults* shared = m_domains.appGroup();
    if (!shared)
        return {};
    return parse(shared->string(storeKey()).value_or(QString()));
}

std::optional<AccessoryType> AccessoryTypeOverrides::accessoryTypeOverride(const QString& deviceID) const
{
    return vimo::accessoryTypeOverride(loadAccessoryTypeOverrides(), deviceID);
}

void AccessoryTypeOverrides::setAccessoryTypeOverride(std::optional<AccessoryType> type, const QString& deviceID)
{
    if (!canStoreInList(deviceID, u";=,"))
        return;
    AccessoryTypeOverrideMap entries = loadAccessoryTypeOverrides();
    if (type)
        entries.insert_or_assign(deviceID, toString(*type));
    else
        entries.erase(deviceID);
    if (UserDefaults* shared = m_domains.appGroup())
        shared->setValue(storeKey(), format(entries));
}

std::optional<AccessoryType> accessoryTypeOverride(const AccessoryTypeOverrideMap& entries, const QString& deviceID)
{
    const auto entry = entries.find(deviceID);
    if (entry == entries.end())
        return std::nullopt;
    return enumFromString<AccessoryType>(entry->second);
}

} // namespace vimo
