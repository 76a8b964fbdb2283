#pragma once

#include "platform/appearance/appearance.h"

#include <QDBusConnection>
#include <QDBusVariant>

#include <functional>
#include <optional>

namespace vimo {

// The light or dark look of the palette of the running GUI application; light without one.
ColorScheme paletteColorScheme();

// The desktop's preference as the settings portal publishes it ("color-scheme" in the namespace
// "org.freedesktop.appearance"): 1 prefers dark, 2 prefers light. Without a portal, or while it
// states no preference, the fallback decides. The first answer is asked for without blocking, so
// until it arrives the fallback decides too.
class PortalAppearance final : public Appearance {
    Q_OBJECT
public:
    using Fallback = std::function<ColorScheme()>;

    explicit PortalAppearance(
        QDBusConnection sessionBus, Fallback fallback = paletteColorScheme, QObject* parent = nullptr);

    ColorScheme colorScheme() const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private Q_SLOTS:
    void onSettingChanged(const QString& settingsNamespace, const QString& key, const QDBusVariant& value);

private:
    void setPreference(std::optional<ColorScheme> preference);
    void notifyIfChanged();

    QDBusConnection m_bus;
    Fallback m_fallback;
    std::optional<ColorScheme> m_preference;
    bool m_changeSeen = false;
    ColorScheme m_reported;
};

} // namespace vimo
