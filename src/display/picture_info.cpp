/*
 * Holds the one picture description; a reset drops its pointers without freeing them.
 */
#include "display/picture_info.h"

picture_info_record picture_info;

void reset_picture_info() {
    picture_info = picture_info_record{};
}
