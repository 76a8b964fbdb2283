#include "platform/appearance/portal_appearance.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QEvent>
#include <QGuiApplication>
#include <QPalette>

namespace vimo {
namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString kNamespace = QStringLiteral("org.freedesktop.appearance");
const QString kKey = QStringLiteral("color-scheme");
// Start-up must not wait on a portal that is slow to activate; the fallback holds meanwhile.
constexpr int kReadTimeoutMs = 3'000;

std::optional<ColorScheme> preferenceFrom(QVariant value)
{
    // Read answers with the value wrapped in one variant more than its signature says.
    for (int depth = 0; depth < 4 && value.metaType() == QMetaType::fromType<QDBusVariant>(); ++depth)
        value = value.value<QDBusVariant>().variant();
    if (value.metaType() != QMetaType::fromType<uint>() && value.metaType() != QMetaType::fromType<int>())
        return std::nullopt;
    switch (value.toLongLong()) {
    case 1: return ColorScheme::dark;
    case 2: return ColorScheme::light;
    default: return std::nullopt; // 0: no preference
    }
}

} // namespace

ColorScheme paletteColorScheme()
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return ColorScheme::light;
    const QPalette palette = QGuiApplication::palette();
    return palette.color(QPalette::Window).lightness() < palette.color(QPalette::WindowText).lightness()
        ? ColorScheme::dark
        : ColorScheme::light;
}

PortalAppearance::PortalAppearance(QDBusConnection sessionBus, Fallback fallback, QObject* parent)
    : Appearance(parent),
      m_bus(std::move(sessionBus)),
      m_fallback(fallback ? std::move(fallback) : Fallback(paletteColorScheme)),
      m_reported(m_fallback())
{
    if (QCoreApplication* application = QCoreApplication::instance())
        application->installEventFilter(this);
    if (!m_bus.isConnected())
        return;

    // The slot's argument types are looked up by name when connecting; until something has used
    // QDBusVariant that name is unknown, and the connection would fail without a word.
    qRegisterMetaType<QDBusVariant>();
    // Bound to the portal's name, so no other peer on the bus can flip the look.
    m_bus.connect(kService, kPath, kInterface, QStringLiteral("SettingChanged"), this,
        SLOT(onSettingChanged(QString, QString, QDBusVariant)));

    QDBusMessage read = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Read"));
    read << kNamespace << kKey;
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(read, kReadTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
        call->deleteLater();
        const QDBusMessage reply = call->reply();
        // A change signalled meanwhile is newer than this answer; no answer leaves the fallback.
        if (m_changeSeen || reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return;
        setPreference(preferenceFrom(reply.arguments().constFirst()));
    });
}

ColorScheme PortalAppearance::colorScheme() const
{
    return m_preference ? *m_preference : m_fallback();
}

bool PortalAppearance::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::ApplicationPaletteChange && watched == QCoreApplication::instance())
        notifyIfChanged();
    return Appearance::eventFilter(watched, event);
}

void PortalAppearance::onSettingChanged(const QString& settingsNamespace, const QString& key, const QDBusVariant& value)
{
    if (settingsNamespace != kNamespace || key != kKey)
        return;
    m_changeSeen = true;
    setPreference(preferenceFrom(QVariant::fromValue(value)));
}

void PortalAppearance::setPreference(std::optional<ColorScheme> preference)
{
    m_preference = preference;
    notifyIfChanged();
}

void PortalAppearance::notifyIfChanged()
{
    const ColorScheme now = colorScheme();
    if (now == m_reported)
        return;
    m_reported = now;
    Q_EMIT colorSchemeChanged();
}

} // namespace vimo
