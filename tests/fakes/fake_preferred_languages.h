#pragma once

#include "platform/locale/preferred_languages.h"

namespace vimo::test {

class FakePreferredLanguages final : public PreferredLanguages {
public:
    QStringList list{QStringLiteral("en-US")};
    QStringList languages() const override { return list; }
};

} // namespace vimo::test
