#pragma once

#include "remote/remote_controls.h"

#include <QObject>

namespace vimo {

// What the on-screen display shows. A field notifies only when it is written with a different
// value; a level that is not a number always counts as a change.
class VolumeHUDModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(HUDKind kind READ kind NOTIFY kindChanged)
    Q_PROPERTY(double volume READ volume NOTIFY volumeChanged)
    Q_PROPERTY(bool muted READ muted NOTIFY mutedChanged)
public:
    using QObject::QObject;

    HUDKind kind() const { return m_kind; }
    // The level to show for every kind, stored as given; drawing holds it to 0...1.
    double volume() const { return m_volume; }
    // Only volume changes set it; the other kinds pass false.
    bool muted() const { return m_muted; }

    void setKind(HUDKind kind);
    void setVolume(double volume);
    void setMuted(bool muted);

Q_SIGNALS:
    void kindChanged();
    void volumeChanged();
    void mutedChanged();

private:
    HUDKind m_kind = HUDKind::volume;
    double m_volume = 0;
    bool m_muted = false;
};

} // namespace vimo
