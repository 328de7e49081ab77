// The three indexed units of the VGA whose extended indexes a chipset may claim.
#pragma once

#include <cstdint>

namespace pc::svga {

enum class register_unit : uint8_t { sequencer, graphics, crtc };

} // namespace pc::svga
