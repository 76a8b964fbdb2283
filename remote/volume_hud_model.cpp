#include "remote/volume_hud_model.h"

#include <cmath>

namespace vimo {

void VolumeHUDModel::setKind(HUDKind kind)
{
    if (kind == m_kind)
        return;
    m_kind = kind;
    Q_EMIT kindChanged();
}

void VolumeHUDModel::setVolume(double volume)
{
    if (volume == m_volume) // never true for NaN
        return;
    m_volume = volume;
    Q_EMIT volumeChanged();
}

void VolumeHUDModel::setMuted(bool muted)
{
    if (muted == m_muted)
        return;
    m_muted = muted;
    Q_EMIT mutedChanged();
}

} // namespace vimo
