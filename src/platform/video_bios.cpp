// PLACEHOLDER: replaced by the video BIOS.
#include "platform/video_bios.h"
namespace pc::video_bios { void reset(adapter_kind, const board_description&) {} }
