/*
 * Keeps the last file's format row, GIF at first, and its extension text.
 */
#include "shell/format.h"

int16_t format_index = format_gif;
char format_ext[4] = {};

void reset_format() {
    format_index = format_gif;
    format_ext[0] = 0;
}
