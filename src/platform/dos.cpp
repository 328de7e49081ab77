// PLACEHOLDER: replaced by DOS.
#include "platform/dos.h"
namespace pc::dos { void reset(const machine_setup&) {} void set_console_echo(std::function<void(char)>) {} }
