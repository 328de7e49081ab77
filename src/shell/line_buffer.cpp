/*
 * Holds the pointer to the row buffer, null until start-up allocates it.
 */
#include "shell/line_buffer.h"

uint8_t* line_buffer = nullptr;
