#pragma once

#include "platform/core/enum_strings.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace vimo {

// The first frame of every connection, from the peer, in plaintext.
struct RemoteHello {
    enum class Mode { session, pair };

    qint64 version = 1;
    Mode mode = Mode::session;
    QString deviceID;
    QString deviceName;
    QByteArray nonce;

    bool operator==(const RemoteHello&) const = default;
};

// The server's plaintext answer to a hello.
struct RemoteHelloReply {
    bool accepted = false;
    QByteArray nonce;
    QString hostID;
    QString hostName;
    std::optional<QString> reason;

    bool operator==(const RemoteHelloReply&) const = default;
};

// The plaintext of every sealed box, both ways; each kind uses only some of the optional keys.
struct RemoteMessage {
    enum class Kind {
        queryState,
        setVolume,
        setMuted,
        setBrightness,
        setKeyboard,
        media,
        pointer,
        requestInputAccess,
        state,
        pairConfirm,
        pairKey,
        error,
    };

    Kind kind = Kind::queryState;
    std::optional<double> volume;
    std::optional<bool> muted;
    std::optional<QByteArray> key;
    std::optional<QString> text;
    std::optional<double> brightness;
    std::optional<double> keyboard;
    std::optional<bool> inputReady;
    std::optional<QString> note;
    std::optional<QString> name;
    std::optional<double> dx;
    std::optional<double> dy;

    bool operator==(const RemoteMessage&) const = default;
};

template <> struct EnumStrings<RemoteHello::Mode> {
    static constexpr std::array table{
        std::pair{RemoteHello::Mode::session, std::string_view{"session"}},
        std::pair{RemoteHello::Mode::pair, std::string_view{"pair"}},
    };
};

template <> struct EnumStrings<RemoteMessage::Kind> {
    using Kind = RemoteMessage::Kind;
    static constexpr std::array table{
        std::pair{Kind::queryState, std::string_view{"queryState"}},
        std::pair{Kind::setVolume, std::string_view{"setVolume"}},
        std::pair{Kind::setMuted, std::string_view{"setMuted"}},
        std::pair{Kind::setBrightness, std::string_view{"setBrightness"}},
        std::pair{Kind::setKeyboard, std::string_view{"setKeyboard"}},
        std::pair{Kind::media, std::string_view{"media"}},
        std::pair{Kind::pointer, std::string_view{"pointer"}},
        std::pair{Kind::requestInputAccess, std::string_view{"requestInputAccess"}},
        std::pair{Kind::state, std::string_view{"state"}},
        std::pair{Kind::pairConfirm, std::string_view{"pairConfirm"}},
        std::pair{Kind::pairKey, std::string_view{"pairKey"}},
        std::pair{Kind::error, std::string_view{"error"}},
    };
};

// Compact UTF-8 JSON. Absent optionals are left out; a number that JSON cannot hold (NaN, an
// infinity) makes writing throw vimo::Error.
QByteArray encodeRemoteHello(const RemoteHello& hello);
QByteArray encodeRemoteHelloReply(const RemoteHelloReply& reply);
QByteArray encodeRemoteMessage(const RemoteMessage& message);

// Reading is all or nothing: text that is not valid Unicode, a missing required key, a value of
// the wrong type, an unlisted case or Base64 that is not canonical throws vimo::Error. Unknown
// keys are ignored and null counts as absent for an optional key.
RemoteHello decodeRemoteHello(const QByteArray& json);
RemoteHelloReply decodeRemoteHelloReply(const QByteArray& json);
RemoteMessage decodeRemoteMessage(const QByteArray& json);

} // namespace vimo
