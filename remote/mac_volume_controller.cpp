#include "remote/mac_volume_controller.h"

#include "platform/audio/output_volume.h"
#include "remote/unit_level.h"

namespace vimo {

std::optional<float> MacVolumeController::volume() const
{
    return m_output.volume();
}

std::optional<bool> MacVolumeController::isMuted() const
{
    return m_output.isMuted();
}

bool MacVolumeController::setVolume(float level) const
{
    return m_output.setVolume(float(unitLevel(level)));
}

bool MacVolumeController::setMuted(bool muted) const
{
    return m_output.setMuted(muted);
}

} // namespace vimo
