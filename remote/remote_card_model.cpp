#include "remote/remote_card_model.h"

#include "model/look_keys.h"
#include "platform/defaults/user_defaults.h"
#include "platform/input_trust/input_consent_file.h"
#include "platform/text/localized.h"
#include "remote/input_access.h"
#include "remote/remote_control_state.h"
#include "remote/remote_protocol.h"
#include "ui_kit/device_styles.h"

#include <QDir>

#include <cmath>
#include <limits>

namespace vimo {

RemoteCardInputs RemoteCardInputs::read(
    const RemoteControlState& remote, const InputAccess& input, UserDefaultsDomains& domains)
{
    RemoteCardInputs inputs;
    inputs.palette = currentPalette(domains);
    inputs.cardStyleRaw = domains.standard().string(QLatin1String(kCardStyleKey));
    inputs.isListening = remote.isListening();
    inputs.pairingCode = remote.pairingCode();
    inputs.pairingExpiresAt = remote.pairingExpiresAt();
    inputs.pairingAttemptsSpent = remote.pairingAttemptsSpent();
    inputs.pairedDevices = remote.pairedDevices();
    inputs.connectedDeviceIDs = remote.connectedDeviceIDs();
    inputs.lamps = remote.statusLamps(inputs.palette);
    inputs.isSandboxed = input.isSandboxed();
    inputs.inputReady = input.inputReady();
    inputs.permissionHint = inputPermissionHint(inputs.isSandboxed, inputs.inputReady);
    return inputs;
}

CardStyle RemoteCardModel::cardStyle() const
{
    if (!m_inputs.cardStyleRaw)
        return CardStyle::glass;
    return enumFromString<CardStyle>(*m_inputs.cardStyleRaw).value_or(CardStyle::glass);
}

VimoTheme::StatusStyle RemoteCardModel::accent() const
{
    return VimoTheme::accent(m_inputs.palette);
}

DynamicColor RemoteCardModel::phoneTint() const
{
    return VimoTheme::paletteStyle(DeviceType::iPhone, m_inputs.palette)
        .value_or(VimoTheme::defaultStyle(DeviceType::iPhone, m_inputs.palette))
        .base;
}

bool RemoteCardModel::isFlipped() const
{
    return m_inputs.pairingCode && m_inputs.pairingExpiresAt;
}

QString RemoteCardModel::allowControlHelp()
{
    // The button opens the application's own consent dialog, raised again by a second click.
    return localized(u"No dialog in sight? Click the button again to bring it forward, then choose Allow — it can take "
                     u"a moment for this card to show the change.");
}

QString RemoteCardModel::lampTooltip(const StatusLamp& lamp) const
{
    const QString tooltip = localized(u"%@: %@", {lamp.title, lamp.state});
    if (lamp.id != u"access" || !allowed())
        return tooltip;
    return tooltip + u'\n'
        + localized(
            u"To take this back, delete the file %@.", {QDir::toNativeSeparators(InputConsentFile::defaultPath())});
}

std::optional<QString> RemoteCardModel::connectedName() const
{
    for (const PairedDevice& phone : m_inputs.pairedDevices) {
        if (m_inputs.connectedDeviceIDs.contains(phone.id))
            return phone.name;
    }
    return std::nullopt;
}

std::optional<QString> RemoteCardModel::connectedLine() const
{
    if (const std::optional<QString> name = connectedName())
        return localized(u"Connected: %@", {*name});
    return std::nullopt;
}

std::optional<RemoteCardModel::HeaderLine> RemoteCardModel::headerLine() const
{
    if (m_inputs.pairingAttemptsSpent)
        return HeaderLine{localized(u"Pairing stopped after too many attempts"), true};
    if (const std::optional<QString> line = connectedLine())
        return HeaderLine{*line, false};
    return std::nullopt;
}

QList<PairedPhoneRow> RemoteCardModel::rows() const
{
    QList<PairedPhoneRow> rows;
    for (const PairedDevice& phone : m_inputs.pairedDevices) {
        if (rows.size() == visibleRowLimit())
            break;
        rows.append({phone.id, phone.name, m_inputs.connectedDeviceIDs.contains(phone.id)});
    }
    return rows;
}

std::optional<QString> RemoteCardModel::moreText() const
{
    const qsizetype hidden = m_inputs.pairedDevices.size() - visibleRowLimit();
    if (hidden <= 0)
        return std::nullopt;
    return localized(u"+%lld", {qint64(hidden)});
}

std::optional<QString> RemoteCardModel::displayedCode() const
{
    if (!isFlipped())
        return std::nullopt;
    return displayCode(*m_inputs.pairingCode);
}

std::optional<QString> RemoteCardModel::pairingLinkText() const
{
    if (!isFlipped())
        return std::nullopt;
    return pairingLink(*m_inputs.pairingCode);
}

std::optional<QString> RemoteCardModel::countdownText(TimePoint now) const
{
    if (!isFlipped())
        return std::nullopt;
    return localized(u"Enter on iPhone · %llds", {secondsLeft(*m_inputs.pairingExpiresAt, now)});
}

QString RemoteCardModel::displayCode(const QString& code)
{
    if (code.size() != 8)
        return code;
    return code.left(4) + u'-' + code.right(4);
}

qint64 RemoteCardModel::secondsLeft(TimePoint expiresAt, TimePoint now)
{
    const double left = std::trunc(expiresAt - now);
    if (!(left > 0))
        return 0;
    // An expiry absurdly far away still gives a number a text can hold.
    if (left >= double(std::numeric_limits<qint64>::max()))
        return std::numeric_limits<qint64>::max();
    return qint64(left);
}

} // namespace vimo
