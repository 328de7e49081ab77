// The picture writers: the message boxes that every prompt and message over a picture opens
// (save-under rectangles of the screen), the prompts read in them, the common course of a save
// (the output-name dialog, the work buffer, the notice, the report, buffered output into a file
// that replaces an existing one only once it is complete), the read-back of the picture on the
// screen, and one entry per output format.
#pragma once

#include "platform/byte_order.h"
#include <cstddef>
#include <cstdint>

// ---- Message boxes ------------------------------------------------------------------------------

constexpr int16_t box_slots = 10;

// A saved rectangle.  Its bounds are in bytes of a scan line (pixels in the 16-colour modes,
// pixels times bytes per pixel otherwise) and in scan lines, the right and bottom bounds just
// past the rectangle; on a text screen they are character cells.
struct box_slot {
    uint16_t segment = 0; // the DOS memory block that holds what the box covers
    int16_t used = 0;
    uint16_t left = 0;
    uint16_t top = 0;
    uint16_t right = 0;
    uint16_t bottom = 0;
};

extern box_slot boxes[box_slots];
extern int16_t open_boxes; // boxes open now

// The text row at which the boxes over a picture open: the viewing commands keep it below the
// part of the picture scrolled off the top of the screen.
extern int16_t box_row;

// Opens a box over text rows row .. last_row - 1 and text columns column .. last_column - 1
// (8 pixels per column, `display.char_height` scan lines per row), cut to the screen: the
// covered screen is saved in a DOS block.  Returns the handle 1-10, or 0 when every slot is in
// use, nothing of the rectangle lies on the screen or DOS has no room for it.
int16_t open_box(int16_t row, int16_t column, int16_t last_row, int16_t last_column);
// Puts back what the box covered and frees its slot; a handle that is not open is ignored.
void close_box(int16_t handle);
// close_box for handles 10 down to 1.
void close_all_boxes();
// A box one row high over the text, and the text in it: the handle, or 0 (no text drawn).
int16_t show_box(int16_t row, int16_t column, const char* text);

// The colour of text in boxes: on graphics screens the brightest colour of the picture on the
// darkest one (white on black in the modes of more than one byte per pixel), so that it is
// readable whatever the picture shows; on the text screen the menu's info colour.
uint8_t box_text_colour();
// Text at a text row and column in the box colour, cut at the right edge of the screen.
void box_text(int16_t row, int16_t column, const char* text);

// Opens a box from (row, column) to (row + 1, column + length of the prompt + 5), writes the
// prompt and reads keys until Y, N or ESC, echoing each key after the prompt.  The key in the
// low byte, the box handle in the high byte; the box stays open.
int16_t ask_yes_no(int16_t row, int16_t column, const char* prompt);
// Reads at most `maximum` characters into `destination` (which holds maximum + 1 bytes) at the
// text cursor, echoed in `colour`: Backspace erases the last one, extended keys are ignored.
// 0 on Enter (the text terminated), 27 on ESC.
int16_t read_line(char* destination, uint8_t colour, int16_t maximum);
// The prompt at text row `box_row` + row_offset, column 0, in the box colour, and the answer
// read after it with read_line: 0, or -1 after ESC.
int16_t prompt_line(const char* prompt, int16_t row_offset, int16_t maximum, char* destination);

// ---- The course of a save ---------------------------------------------------------------------

// The output base name the viewing commands hand to every writer, and the room for it.
constexpr size_t save_base_size = 50;
// Characters of a name typed in the output-name dialog.
constexpr int16_t typed_name_limit = 12;

struct save_record {
    uint8_t* work_buffer = nullptr; // output is collected here before it is written
    uint16_t work_size = 0;
    uint16_t output_file = 0; // the DOS handle of the file being written; 0 when none
    char message[96] = {};    // prompts and messages are composed here
    char format_label[40] = {};
    int16_t buffered_used = 0; // write_buffered has run since begin_save
    uint16_t fill = 0;         // bytes in the work buffer
};

extern save_record save;

// Marks the buffered output unused and takes the work buffer: the largest free near block, at
// most `limit` bytes when the limit is not 0.  0, or -5 (less than 5000 bytes free, or no
// block).  A conversion without a dialog starts with this alone.
int16_t take_work_buffer(uint16_t limit);
// take_work_buffer, then the output-name dialog.  0, 27 (cancelled: every box closed) or -5.
int16_t begin_save(char* name, const char* extension, uint16_t limit);
// The output-name dialog over the name buffer of `save_base_size` bytes: the name gets the
// extension, the user confirms the conversion and, when the file exists, may type a new name.
// 0 with the name to write in the buffer, or 27.
int16_t choose_output_name(char* name, const char* extension);
// The final message of a save over the picture: a complete file first takes its name (an
// existing file of that name is replaced only now); a failed one is deleted.  After a failure
// one key is read; after a success the boxes stay until the viewing commands' next key.
// Working resources are released last.
void report_save(int16_t result, const char* name);
// The end of the output file without a report: for a result of 0 or more the complete file
// takes its name (the result, or the failure of that: -3, -4); otherwise the file is deleted
// and the result returned.
int16_t settle_output(int16_t result);
// The complete output file takes its name as it is closed (an existing file of that name is
// replaced only now): 0, or -3 when it could not (a write failed; the name keeps what it held).
// report_save does this for the file of a save; a writer of two files does it for the first.
int16_t complete_output();
// "Packing data into " label " format", "Please stand by." for a second.
void packing_notice(const char* label);
// Creates the output file for `name` (the name keeps what it holds until the file is complete):
// 0, or -4.
int16_t create_output(const char* name);
// Appends `count` bytes to the work buffer, writing the buffer to the output file first when
// `flush` is set or the bytes would pass the usable limit (the smaller of `limit` and the
// buffer); a count larger than the buffer goes to the file directly.  The bytes written to the
// file by this call, or -3 after a short write.
int32_t write_buffered(const uint8_t* bytes, uint16_t count, int16_t flush, uint16_t limit);
// write_buffered of `count` bytes without a flush: 0, or -3 after a short write.
int16_t put_output(const void* bytes, uint16_t count, uint16_t limit);
// What is left in the work buffer to the output file: 0, or -3.
int16_t flush_output();
// A writer's own question at text row `box_row` + row_offset, column 0: 1 after Y, 0 after N,
// 27 after ESC (every box closed then).
int16_t ask_writer_question(int16_t row_offset, const char* prompt);
// Whether a file of palette indexes or of 24-bit colour is written: 1 (24-bit) on the screens of
// direct colours, 0 on the 16-colour ones; on the 256-colour screens the user's answer to the
// question (ask_writer_question).  1, 0 or 27.
int16_t ask_true_colour(int16_t row_offset, const char* prompt);

// ---- The picture on the screen read back ------------------------------------------------------

// Scan lines of video memory that boxes and read-backs may reach: the screen, and below it the
// lines a picture taller than the screen is scrolled through.
uint16_t video_rows();

// The part of the screen the picture occupies: its margins cut to the screen, and the width
// and rows shown that lie on it.
struct shown_area {
    uint16_t left;
    uint16_t top;
    uint16_t width;
    uint16_t rows;
};
shown_area picture_area();

// Makes `picture_info.source_desc` a row source over the picture on the screen (source kind
// 14): fetch_row then delivers its rows from `current_row` (the picture's top row) on, one row
// down each time, or up when the writer sets `row_step` to -1.  In the 16-colour modes the left
// edge goes down to a multiple of 8 and the width up to one, and a row is four planes of
// width / 8 bytes, plane 0 first, bit 7 of a byte the leftmost pixel; otherwise the bytes of
// the row's pixels.
void screen_source();
// screen_source over another part of the screen than the picture's (an EGA Paint file holds the
// whole screen).
void screen_source_over(const shown_area& a);
// The next row of the screen source in `line_buffer` as pixels of class `target`: palette
// indexes one byte each (class_index16 or class_index256: the indexes on the screen, also in the
// 16-colour modes), or colours of class_rgb15 or class_rgb24 in byte order `order`, palette
// indexes taking the colours the screen shows.  The bytes of the row, or the fetch's negative
// result.
int16_t next_screen_row(int16_t target, int16_t order);

// ---- The colours of the picture on the screen -------------------------------------------------

// The 256 colours (768 bytes of red, green, blue of 8 bits) of the picture: the working palette,
// its first 16 colours made from the EGA palette registers when the mode holds its colours
// only there.
void screen_colours(uint8_t* destination);
// The EGA colour (rgbRGB, 0-63) nearest to a colour of 8-bit red, green and blue: the least sum
// of the squared differences of the components, the lowest value on a tie.
uint8_t nearest_ega(const uint8_t* colour);
// The 16 EGA palette register values of the picture: as held, or, when the palette is held in
// the DAC, the nearest EGA colour of each of the first 16 colours.
void ega_register_values(uint8_t* destination);

// ---- The LZW encoder of the GIF writer ---------------------------------------------------------

// The string table of its 4096 codes is one block of this size.
constexpr uint16_t lzw_table_bytes = 20500;

// Starts the code stream in the work buffer behind what it holds: the length byte of the first
// sub-block, the table set up for `code_size` (2-8) and the clear code.  `tables` is the
// block of `lzw_table_bytes`.  0, or -3 after a failed write.
int16_t lzw_start(uint8_t* tables, uint8_t code_size);
// The next `count` pixels of the stream (rows run on into one another).  0, or -3.
int16_t lzw_pixels(const uint8_t* pixels, uint16_t count);
// The last code, the end code, the last byte and the length of the last sub-block; the bytes go
// on into the work buffer.  0, or -3.
int16_t lzw_finish();

// ---- The writers -------------------------------------------------------------------------------

// The start of a save of palette indexes: working resources are released, and on a screen of
// direct colours (more than one byte a pixel), which has no palette indexes, the save is
// refused: "This mode not supported." and the report's "Press Enter to continue", nothing asked
// and no file made.  True when refused.
bool refuse_direct_colours(const char* name);
// A save refused before anything is asked: the result's message and the report's "Press Enter
// to continue"; no file is made.
void refuse_save(int16_t result, const char* name);
// Whether the picture shows no pixel on the screen (no column or no row of it): such a picture
// is not saved, by any writer ("Image and screen sizes conflict in " name).
bool picture_area_empty();

// Each takes the name buffer (`save_base`) and returns 0, 27 or a negative result code, as its
// format's course of a save gives it.
int16_t write_gif(char* name, int16_t interlace, int16_t order);
int16_t write_bmp(char* name);
int16_t write_pcx(char* name);
// The start-up's conversion of the picture on the screen (/s): no dialog, no questions.
int16_t write_pcx_direct(char* name);
int16_t write_tiff(char* name);
int16_t write_targa(char* name);
// Sets the Targa reader's hook `write_targa_copy` to the expansion of a packed file.
void register_targa_expansion();
int16_t write_lbm(char* name);
int16_t write_cut(char* name);
int16_t write_pictor(char* name);
int16_t write_colorix(char* name);

// The row orders of write_gif.
constexpr int16_t order_plain = 0;
constexpr int16_t order_ccw = 1;
constexpr int16_t order_cw = 2;
constexpr int16_t order_upside_down = 3;
constexpr int16_t order_mirror = 4;

// The box table as at start-up: no box open (their DOS blocks go with the machine's memory).
void reset_boxes();
// The boxes and the save state as at start-up, and the writers' hooks set.
void reset_writers();
