/*
 * Holds the shared expansion state; a reset restores its zero defaults, dropping any pending
 * request.
 */
#include "viewing/targa_expand.h"

targa_expand_record targa_expand;

void reset_targa_expand() {
    targa_expand = targa_expand_record{};
}
