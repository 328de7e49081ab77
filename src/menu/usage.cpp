/*
 * Paints a list of help lines on the text screen and then either ends the program or hands back to
 * the caller. The list carries no count: the string table and the drawing loop agree only on the
 * empty string that closes it.
 */
#include "menu/usage.h"

#include "display/mode_table.h"
#include "shell/handlers.h"
#include "shell/messages.h"

#include <cstdint>

// A 23rd line would land on row 24, where show_usage writes its prompt. The closing empty string
// must stay last, and a blank line inside the text would need at least one space.
const char* const usage_text[] = {
    "ZELK has 3 modes of operation from the DOS command line:",
    "   Menu:           zelk [[path\\]filespec] [options]",
    "   Single File:    zelk [path\\]filename[.ext] [options]",
    "   Slideshow:      zelk /@[path\\]slidefile[.ext]",
    "The Menu mode is selected if you just enter ZELK.  The entries inside [] are",
    "optional, and path specifies drive/directory. The default extensions are GIF",
    "for a single file (can include wildcards),  and SLD for  the  slidefile.",
    "Slidefile is an ASCII command file for the Slideshow, where the pictures are",
    "shown in the order listed and you can spec delay, resolution,  and animation",
    "for each picture. ESC ends the slideshow, and Spacebar pauses.",
    "Options: the following can be entered in any order with a space between them.",
    "   /a specs auto resulution.     /b beeps after decoding the image.",
    "   /d saves to default directory.      /e uses 16 color (EGA) mode.",
    "   /h lists hidden files in Menu; great for R or X rated pictures.",
    "   /l doesn't set the video mode for a Single File; great for multi images.",
    "   /mN locks ZELK in resolution mode N; see CONFIG.DOC for details on N.",
    "   /o doesn't check for EGA/VGA. /p inhibits swapping GIF bkgnd color.",
    "   /r returns to calling program leaving picture on the screen.",
    "   /w waits for a keypress between images in a multi-image GIF.",
    "   /xN & /yM spec a left and top (x & y) margin for pictures.",
    "   /v tells ZELK to ignore VESA information.",
    "   /z inhibits printing the filename as a picture is displayed.",
    "",
};

void show_usage(const char* const* lines, int flag) {
    uint8_t attribute = mode_block.menu_attr;
    // Masking with 70h keeps the background colour bits and drops foreground and blink: 1Fh
    // becomes 10h.
    clear_text(uint8_t(attribute & 0x70));
    // The test reads the first character of the current string, so an empty list draws nothing.
    for (uint8_t row = 2; **lines; ++lines, ++row)
        put_text(row, 0, attribute, *lines);
    if (flag == 1) {
        set_cursor(23, 70);
        leave_program(0);
    }
    put_text(24, 22, attribute, "Press any key to return");
}
