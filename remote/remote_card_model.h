#pragma once

#include "remote/paired_device.h"
#include "remote/status_lamp.h"
#include "ui_kit/look_settings.h"
#include "ui_kit/vimo_theme.h"

#include <QList>
#include <QSet>
#include <QString>

#include <optional>
#include <vector>

namespace vimo {

class InputAccess;
class RemoteControlState;
class UserDefaultsDomains;

// Everything the remote-control card shows, read at one moment: the server's state, the two
// system answers (sandbox, trust) and the look settings.
struct RemoteCardInputs {
    bool isListening = false;
    std::optional<QString> pairingCode;
    std::optional<TimePoint> pairingExpiresAt;
    bool pairingAttemptsSpent = false;
    QList<PairedDevice> pairedDevices;
    QSet<QString> connectedDeviceIDs;
    std::vector<StatusLamp> lamps;
    bool isSandboxed = false;
    bool inputReady = false;
    std::optional<QString> permissionHint;
    VimoPalette palette = VimoPalette::vimo;
    std::optional<QString> cardStyleRaw;

    // Asks the server, the input access and the standard defaults now.
    static RemoteCardInputs read(
        const RemoteControlState& remote, const InputAccess& input, UserDefaultsDomains& domains);

    bool operator==(const RemoteCardInputs&) const = default;
};

// One phone row of the front face.
struct PairedPhoneRow {
    QString id;
    QString name; // outside text: draw as one plain line
    bool connected = false;

    bool operator==(const PairedPhoneRow&) const = default;
};

// What the two faces of the remote-control card draw, derived from one reading.
class RemoteCardModel {
public:
    static constexpr qreal kCardHeight = 248;

    explicit RemoteCardModel(RemoteCardInputs inputs) : m_inputs(std::move(inputs)) { }

    const RemoteCardInputs& inputs() const { return m_inputs; }

    // A stored text that names no style gives glass.
    CardStyle cardStyle() const;
    VimoTheme::StatusStyle accent() const;
    // The phone colour of the palette, also in vimo (never the blue token).
    DynamicColor phoneTint() const;

    bool isFlipped() const;
    // Mac control allowed: not sandboxed and trusted.
    bool allowed() const { return m_inputs.inputReady; }
    int visibleRowLimit() const { return allowed() ? 2 : 1; }
    bool pairingEnabled() const { return m_inputs.isListening; }

    // Front face.
    const std::vector<StatusLamp>& lamps() const { return m_inputs.lamps; }
    // While control is allowed, the "access" lamp's tooltip also says how to take it back.
    QString lampTooltip(const StatusLamp& lamp) const;
    // The first paired phone, in stored order, that is connected.
    std::optional<QString> connectedName() const;
    std::optional<QString> connectedLine() const;
    // The line under the title: that the last pairing window stopped after too many attempts
    // (until a new one opens), else the connected phone.
    struct HeaderLine {
        QString text;
        bool warns = false;
        bool operator==(const HeaderLine&) const = default;
    };
    std::optional<HeaderLine> headerLine() const;
    bool showsPairButton() const { return m_inputs.pairedDevices.isEmpty(); }
    qreal pairButtonSize() const { return allowed() ? 96 : 72; }
    QList<PairedPhoneRow> rows() const;
    // "+N" for the phones beyond the visible rows; none when all show.
    std::optional<QString> moreText() const;
    bool showsAccessibilityRow() const { return !allowed(); }
    QString permissionHint() const { return m_inputs.permissionHint.value_or(QString()); }
    // The prompt button and its help sentence: pointless inside a sandbox.
    bool showsAccessibilityButton() const { return !m_inputs.isSandboxed; }
    static QString allowControlHelp();

    // Back face; empty while no code is open.
    std::optional<QString> displayedCode() const;
    std::optional<QString> pairingLinkText() const;
    std::optional<QString> countdownText(TimePoint now) const;

    // An 8-character code as "ABCD-EFGH"; any other length unchanged.
    static QString displayCode(const QString& code);
    // Whole seconds left, truncated toward zero; 0 when past or not a number.
    static qint64 secondsLeft(TimePoint expiresAt, TimePoint now);

private:
    RemoteCardInputs m_inputs;
};

} // namespace vimo
