#pragma once

namespace vimo {

// Whether the application starts when the user logs in.
enum class LoginItemStatus { notRegistered, enabled, requiresApproval, notFound };

// The application's own login item. registerApp() and unregisterApp() throw vimo::Error when the
// change could not be made; status() never fails.
class LoginItemService {
public:
    virtual ~LoginItemService() = default;
    virtual LoginItemStatus status() const = 0;
    virtual void registerApp() = 0;
    virtual void unregisterApp() = 0;
};

} // namespace vimo
