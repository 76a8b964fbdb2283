#include "platform/brightness/sysfs_brightness_devices.h"

#include "platform/files/file_descriptor.h"

#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDir>
#include <QFile>

#include <QCoroDBus>

#include <algorithm>
#include <array>
#include <cmath>

#include <fcntl.h>
#include <unistd.h>

namespace vimo {
namespace {

const QString kLogind = QStringLiteral("org.freedesktop.login1");
const QString kOwnSession = QStringLiteral("/org/freedesktop/login1/session/auto");
const QString kSessionInterface = QStringLiteral("org.freedesktop.login1.Session");

// A phone's state query reads the level each time: one open, one read, one close, and no more
// (a buffered file would look at the file twice and read it twice). An attribute is at most a
// few digits; a longer text is no number.
std::optional<qint64> readNumber(const QString& path)
{
    const files::FileDescriptor file(::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (file.get() < 0)
        return std::nullopt;
    std::array<char, 64> text{};
    const ssize_t length = ::read(file.get(), text.data(), text.size());
    if (length <= 0 || std::size_t(length) == text.size())
        return std::nullopt;
    bool ok = false;
    const qint64 value = QByteArray::fromRawData(text.data(), length).trimmed().toLongLong(&ok);
    return ok ? std::optional(value) : std::nullopt;
}

// One device of the backlight or leds class, named as logind wants it: subsystem and sysname.
class SysfsLevel {
public:
    SysfsLevel(QString directory, QString subsystem, QDBusConnection bus, int timeoutMs)
        : m_directory(std::move(directory)),
          m_subsystem(std::move(subsystem)),
          m_bus(std::move(bus)),
          m_timeoutMs(timeoutMs)
    {
    }

    std::optional<float> level() const
    {
        const auto maximum = readMaximum();
        const auto current = readNumber(m_directory + QStringLiteral("/brightness"));
        if (!maximum || !current)
            return std::nullopt;
        // A driver may report a level outside its own range; the panel is then at that end.
        return float(std::clamp(double(*current) / double(*maximum), 0.0, 1.0));
    }

    // Awaits logind's answer; nothing of the device is touched after the wait, so the device may
    // go away meanwhile.
    [[nodiscard]] QCoro::Task<bool> setLevel(float level) const
    {
        const auto maximum = readMaximum();
        if (!maximum)
            co_return false;
        const double held = level > 0 ? std::min(double(level), 1.0) : 0.0;
        QDBusMessage call
            = QDBusMessage::createMethodCall(kLogind, kOwnSession, kSessionInterface, QStringLiteral("SetBrightness"));
        call << m_subsystem << QFileInfo(m_directory).fileName() << uint(std::lround(held * double(*maximum)));
        const QDBusPendingCall pending = m_bus.asyncCall(call, m_timeoutMs);
        const QDBusMessage reply = co_await pending;
        co_return reply.type() == QDBusMessage::ReplyMessage;
    }

private:
    // A maximum of 0 (or below) is a failed read: there is no range to take a fraction of. The
    // driver fixes the range when the device appears, so the first good read stands.
    std::optional<qint64> readMaximum() const
    {
        if (!m_maximum) {
            const auto maximum = readNumber(m_directory + QStringLiteral("/max_brightness"));
            if (maximum && *maximum > 0)
                m_maximum = maximum;
        }
        return m_maximum;
    }

    QString m_directory;
    QString m_subsystem;
    QDBusConnection m_bus;
    int m_timeoutMs;
    mutable std::optional<qint64> m_maximum;
};

class SysfsDisplayBrightness final : public DisplayBrightness {
public:
    explicit SysfsDisplayBrightness(SysfsLevel device) : m_device(std::move(device)) { }
    std::optional<float> brightness(DisplayID) override { return m_device.level(); }
    [[nodiscard]] QCoro::Task<bool> setBrightness(DisplayID, float level) override { return m_device.setLevel(level); }

private:
    SysfsLevel m_device;
};

class SysfsKeyboardBacklight final : public KeyboardBacklight {
public:
    explicit SysfsKeyboardBacklight(SysfsLevel device) : m_device(std::move(device)) { }
    std::optional<float> brightness() override { return m_device.level(); }
    [[nodiscard]] QCoro::Task<bool> setBrightness(float level) override { return m_device.setLevel(level); }

private:
    SysfsLevel m_device;
};

QStringList deviceDirectories(const QString& classDirectory, const QStringList& nameFilters = {})
{
    QStringList found;
    const QDir directory(classDirectory);
    for (const QString& name :
        directory.entryList(nameFilters, QDir::Dirs | QDir::NoDotAndDotDot | QDir::System, QDir::Name))
        found << directory.filePath(name);
    return found;
}

} // namespace

SysfsBrightnessDevices::SysfsBrightnessDevices(QDBusConnection systemBus, QString classRoot, int writeTimeoutMs)
    : m_bus(std::move(systemBus)), m_classRoot(std::move(classRoot)), m_writeTimeoutMs(writeTimeoutMs)
{
}

std::unique_ptr<DisplayBrightness> SysfsBrightnessDevices::openDisplayBrightness()
{
    // The firmware's interface drives the panel best; a raw one may not follow a linear scale.
    const QStringList devices = deviceDirectories(m_classRoot + QStringLiteral("/backlight"));
    for (const char* type : {"firmware", "platform", "raw"}) {
        for (const QString& device : devices) {
            QFile typeFile(device + QStringLiteral("/type"));
            if (typeFile.open(QIODevice::ReadOnly) && typeFile.read(64).trimmed() == type)
                return std::make_unique<SysfsDisplayBrightness>(
                    SysfsLevel(device, QStringLiteral("backlight"), m_bus, m_writeTimeoutMs));
        }
    }
    return nullptr;
}

std::unique_ptr<KeyboardBacklight> SysfsBrightnessDevices::openKeyboardBacklight()
{
    const QStringList devices
        = deviceDirectories(m_classRoot + QStringLiteral("/leds"), {QStringLiteral("*kbd_backlight*")});
    if (devices.isEmpty())
        return nullptr;
    return std::make_unique<SysfsKeyboardBacklight>(
        SysfsLevel(devices.constFirst(), QStringLiteral("leds"), m_bus, m_writeTimeoutMs));
}

} // namespace vimo
