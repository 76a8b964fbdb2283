#pragma once

#include "platform/keychain/keychain.h"

#include <QList>
#include <QMap>
#include <QPair>

namespace vimo::test {

// Items in memory, keyed by service and account. failAdds and failReads stand for a locked or
// broken store.
class InMemoryKeychain final : public Keychain {
public:
    bool failAdds = false;
    bool failReads = false;
    int deleteCount = 0;

    bool deleteItem(const KeychainQuery& query) override
    {
        ++deleteCount;
        return m_items.remove(key(query)) > 0;
    }
    bool addItem(const KeychainQuery& query, const QByteArray& secret) override
    {
        if (failAdds)
            return false;
        m_items.insert(key(query), secret);
        return true;
    }
    std::optional<QByteArray> copyData(const KeychainQuery& query) override
    {
        const auto it = m_items.constFind(key(query));
        if (failReads || it == m_items.constEnd())
            return std::nullopt;
        return *it;
    }

    qsizetype itemCount() const { return m_items.size(); }

private:
    static QPair<QString, QString> key(const KeychainQuery& query) { return {query.service, query.account}; }

    QMap<QPair<QString, QString>, QByteArray> m_items;
};

} // namespace vimo::test
