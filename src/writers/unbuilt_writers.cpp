// The writers of the formats this program cannot write yet.  Each says so over the picture and
// writes nothing: no dialog is run and no file is created.

#include "writers/writers.h"

#include "shell/messages.h"

namespace {

// 0 after the report, as a writer returns after reporting its own failure.
int16_t cannot_write(const char* name) {
    refuse_save(name);
    return 0;
}

} // namespace

int16_t write_colorix(char* name) {
    return cannot_write(name);
}
