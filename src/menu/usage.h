// The help display: a list of text lines on the cleared 80 x 25 text screen.
#pragma once

// The 22 lines of the usage screen (/?), ended by an empty entry.
extern const char* const usage_text[];

// Fills the text screen with blanks in the background of `menu_attr` and writes the lines
// (ended by an empty entry) from row 2 on in `menu_attr`.  flag 1: the cursor goes to row 23,
// column 70 and the program ends; flag 0: "Press any key to return" on row 24 and the routine
// returns (the caller waits for the key).
void show_usage(const char* const* lines, int flag);
