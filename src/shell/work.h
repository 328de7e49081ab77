// The working resources a showing or a writer leaves behind, released by bit mask.  The shell
// holds the open picture file itself; the subsystems that own the other resources (the
// display's picture frame in conventional memory, the readers' input buffer, the LZW tables,
// the GIF comment store and saved area, the menu's file list) register a release routine for their
// bit, which frees the resource when it is held and clears its reference.
#pragma once

#include <cstdint>

constexpr uint8_t work_input_buffer = 0x01;
constexpr uint8_t work_save = 0x02; // the work buffer and an unfinished output file of a save
constexpr uint8_t work_lzw_tables = 0x04;
constexpr uint8_t work_gif_comment = 0x08;
constexpr uint8_t work_file_list = 0x10;
constexpr uint8_t work_picture_file = 0x20;
constexpr uint8_t work_picture_file_too = 0x40; // the same handle: either bit closes it
constexpr uint8_t work_frame = 0x80;            // the picture frame and the GIF saved area
constexpr uint8_t work_all = 0xFF;

// Set while a reader waits between the images of a file for the viewing commands (a GIF with
// /w): its file, buffers and tables must outlive the commands and the saves they run, so
// release_work then releases only what a save holds.
extern int16_t reader_paused;

// The open picture file; 0 when none is open.
extern uint16_t picture_file;

using release_routine = void (*)();

// Adds a release routine for one bit of the mask (registering the same routine again for the
// same bit changes nothing).  There is room for sixteen.
void register_release(uint8_t bit, release_routine release);

// For each bit of the mask, in the order 01h, 02h, 04h, 08h, 10h, 20h, 40h, 80h, releases the
// resources of that bit that are held.  The picture frame (`display.frame_segment`) is freed
// only when it lies below A000h; its reference then goes back to the screen.
void release_work(uint8_t mask);

// As at start-up: no picture file open.  The registered routines stay.
void reset_work();
