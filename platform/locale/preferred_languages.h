#pragma once

#include <QStringList>

namespace vimo {

// The user's preferred languages, most preferred first ("ru-RU", "en-US").
class PreferredLanguages {
public:
    virtual ~PreferredLanguages() = default;
    virtual QStringList languages() const = 0;
};

class SystemPreferredLanguages final : public PreferredLanguages {
public:
    QStringList languages() const override;
};

} // namespace vimo
