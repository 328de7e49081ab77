// The viewer's global settings: filled from the command line at start-up and changed later by
// the menu keys and the viewing commands.
#pragma once

#include <cstdint>

struct options_record {
    int16_t auto_res = 0;      // /a: pick the smallest mode that holds the picture
    int16_t beep = 0;          // /b: a BEL after each decoded picture
    int16_t default_dir = 0;   // /d: written files go to the default directory
    int16_t ega_only = 0;      // /e: 16-colour modes only
    int16_t show_hidden = 0;   // /h: the file menu lists hidden files
    int16_t lock_res = 0;      // /m: resolution locked to the selected indexes
    int16_t color256 = 0;      // 1: the 256-colour list, 0: the 16-colour list
    int16_t index16 = 0;       // selected entry of the 16-colour list
    int16_t index256 = 0;      // selected entry of the 256-colour list
    int16_t hicolor = 0;       // 0 auto, 1 256, 2 32K, 3 64K, 4 24 bit
    int16_t check_adapter = 1; // /o clears it: check for an EGA or VGA at start-up
    int16_t no_bg_swap = 0;    // /p: keep the GIF background colour where it is
    int16_t return_mode = 0;   // /r: return to the caller with the picture on the screen
    int16_t no_state_file = 0; // /rn: with /r, no state file
    int16_t wait_images = 0;   // /w: wait for a key between the images of a GIF
    int16_t x_margin = 0;      // /xN
    int16_t x_margin_set = 0;
    int16_t y_margin = 0; // /yM
    int16_t y_margin_set = 0;
    int16_t ignore_vesa = 0; // /v
    int16_t hide_name = 0;   // /z
    int16_t full_frame = 0;  // /f: with /r, the whole screen is the picture
    int16_t resize = 0;      // /g: scale pictures to the screen
    int16_t save_pcx = 0;    // /s name
    char pcx_name[20] = {};
    int16_t keep_screen = 0; // /c and /l: draw over the present screen
    int16_t slide_show = 0;  // a slide show runs
    int16_t slide_delay = 5; // seconds
};

extern options_record options;

void reset_options();
