/*
 * Row buffer storage: null until allocated, with room for 4096 bytes at first.
 */
#include "shell/line_buffer.h"

uint8_t* line_buffer = nullptr;
uint32_t line_room = line_buffer_size;
