#pragma once

#include "platform/core/error.h"
#include "platform/login_item/login_item_service.h"

#include <QStringList>

namespace vimo::test {

// A login item whose calls are recorded; a call can be made to fail.
class FakeLoginItemService final : public LoginItemService {
public:
    LoginItemStatus current = LoginItemStatus::notRegistered;
    bool failRegister = false;
    bool failUnregister = false;
    QStringList calls;
    mutable int statusReads = 0;

    LoginItemStatus status() const override
    {
        ++statusReads;
        return current;
    }
    void registerApp() override
    {
        calls << QStringLiteral("register");
        if (failRegister)
            throw Error(QStringLiteral("Operation not permitted"));
        current = LoginItemStatus::enabled;
    }
    void unregisterApp() override
    {
        calls << QStringLiteral("unregister");
        if (failUnregister)
            throw Error(QStringLiteral("Operation not permitted"));
        current = LoginItemStatus::notRegistered;
    }
};

} // namespace vimo::test
