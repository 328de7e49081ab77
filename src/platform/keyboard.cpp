// PLACEHOLDER: replaced by the keyboard.
#include "platform/keyboard.h"
namespace pc::keyboard { void reset() {} bool push(uint8_t, uint8_t) { return false; } bool key_waiting() { return false; } uint16_t read_key() { return 0; } }
