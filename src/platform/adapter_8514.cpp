// PLACEHOLDER: replaced by the 8514/A interface.
#include "platform/adapter_8514.h"
namespace pc::adapter_8514 {
namespace { std::vector<uint8_t> fb; std::array<uint8_t, 768> pal{}; }
void reset(bool) {}
bool is_open() { return false; }
const std::vector<uint8_t>& frame() { return fb; }
const std::array<uint8_t, 768>& palette() { return pal; }
}
