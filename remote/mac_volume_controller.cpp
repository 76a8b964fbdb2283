#include "remote/mac_volume_controller.h"

#include "platform/audio/output_volume.h"
#include "remote/unit_level.h"

namespace vimo {

std::optional<float> MacVolumeController::volume()
{
    return m_output.volume();
}

std::optional<bool> MacVolumeController::isMuted()
{
    return m_output.isMuted();
}

OutputReading MacVolumeController::read()
{
    return m_output.read();
}

bool MacVolumeController::setVolume(float level)
{
    return m_output.setVolume(float(unitLevel(level)));
}

bool MacVolumeController::setMuted(bool muted)
{
    return m_output.setMuted(muted);
}

} // namespace vimo
