/*
 * Holds the shared expansion request and the writer hook, null until set.
 */
#include "readers/targa_expand.h"

targa_expand_record targa_expand;
int16_t (*write_targa_copy)() = nullptr;

void reset_targa_expand() {
    // Clears the record only; `write_targa_copy` stays set.
    targa_expand = targa_expand_record{};
}
