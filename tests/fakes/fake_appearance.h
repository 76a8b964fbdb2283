#pragma once

#include "platform/appearance/appearance.h"

namespace vimo::test {

class FakeAppearance final : public Appearance {
    Q_OBJECT
public:
    explicit FakeAppearance(ColorScheme scheme = ColorScheme::light) : m_scheme(scheme) { }

    ColorScheme colorScheme() const override { return m_scheme; }

    void set(ColorScheme scheme)
    {
        if (scheme == m_scheme)
            return;
        m_scheme = scheme;
        Q_EMIT colorSchemeChanged();
    }

private:
    ColorScheme m_scheme;
};

} // namespace vimo::test
