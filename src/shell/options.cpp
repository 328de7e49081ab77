/*
 * Holds the global options and restores their defaults in one assignment.
 */
#include "shell/options.h"

options_record options;

void reset_options() {
    options = options_record{};
}
