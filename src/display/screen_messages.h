// The messages shown on the screen: a result code's message and a line of text, on the text
// screen or drawn over a graphics screen, and the status line.
#pragma once

#include <cstdint>

// Shows the message of the code: on the last text row of a graphics screen in the bright text
// colour, otherwise with show_status.  Always 0.
int16_t show_error(int16_t code, const char* name);

// Text at a text row and column: on the text screen with put_text, on a graphics screen drawn
// in `colour` over the dark text colour.
void put_message(uint8_t row, uint8_t column, uint8_t colour, const char* text);
// A status line: a DOS line with /r, otherwise row 22 of the text screen in the info colour.
void show_status(const char* text);
