// The viewer's calls to DOS (int 21h), with the buffers and names placed where DOS can reach
// them: names go through the scratch area of the data segment, data buffers are near blocks
// (pc::near_alloc) or far blocks of the DOS arena.
#pragma once

#include "platform/interrupts.h"

#include <cstddef>
#include <cstdint>

// The far address of a byte of the data segment (a near block), or of a DOS block elsewhere in
// conventional memory (its paragraph and an offset under 16); any other pointer is a fault of
// the program.
pc::far_ptr far_of(const void* near_pointer);
// Whether `count` bytes from `block` lie in conventional memory, where DOS reads and writes
// reach them.
bool dos_reaches(const void* block, size_t count);

// Memory: the near heap and the DOS arena.
void* get_memory(uint16_t bytes); // nullptr when there is no room
void free_memory(void* block);    // ignores nullptr
uint16_t near_free_memory();      // the largest near block that can be had
int16_t dos_allocate(uint16_t paragraphs, uint16_t& segment); // 0, or the DOS error
void dos_free(uint16_t segment);
uint16_t dos_largest_block(); // paragraphs

// Files: handles are 0 on failure, as the viewer's callers expect.
uint16_t open_file(const char* name, int mode); // mode 0: read; 1: create or truncate
bool close_file(uint16_t handle); // false when DOS reports a failure (data not written)
int32_t read_file(uint16_t handle, pc::far_ptr buffer, uint16_t count);  // bytes, or -1
int32_t write_file(uint16_t handle, pc::far_ptr buffer, uint16_t count); // bytes, or -1
int32_t read_file(uint16_t handle, void* near_buffer, uint16_t count);
int32_t write_file(uint16_t handle, const void* near_buffer, uint16_t count);
// Moves the file pointer (origin 0 start, 1 current, 2 end); the new position, or -1.
int32_t seek_file(uint16_t handle, int32_t offset, int origin);
bool delete_file(const char* name);
bool rename_file(const char* old_name, const char* new_name);

// Directory search: the disk transfer area as DOS fills it.
struct find_record {
    uint8_t reserved[21];
    uint8_t attribute;
    uint16_t time;
    uint16_t date;
    uint32_t size;
    char name[13];
} __attribute__((packed));
static_assert(sizeof(find_record) == 43);

constexpr uint8_t attr_read_only = 0x01;
constexpr uint8_t attr_hidden = 0x02;
constexpr uint8_t attr_system = 0x04;
constexpr uint8_t attr_directory = 0x10;
constexpr uint8_t attr_archive = 0x20;

// The disk transfer area (functions 2Fh and 1Ah).
pc::far_ptr get_dta();
void set_dta(pc::far_ptr area);
// The first match of `spec` into `record` (any record: the search runs in a DTA of the
// program's scratch area), and the next match of the search the record holds.
bool find_first(const char* spec, uint8_t attributes, find_record* record);
bool find_next(find_record* record);

// Drives (0 = A) and directories.
uint8_t current_drive();
void select_drive(uint8_t drive);
// The current directory of a drive (0 = default, 1 = A) without drive and leading backslash;
// false with the DOS error in `error` when the drive cannot answer.
bool current_directory(uint8_t drive, char* out64, uint16_t* error = nullptr);
bool change_directory(const char* path);

// Interrupt vectors: functions 35h and 25h.
pc::far_ptr dos_get_vector(uint8_t number);
void dos_set_vector(uint8_t number, pc::far_ptr target);

// Console and process.
void dos_put_char(char c);        // function 02h
void dos_print(const char* text); // function 09h: the text is terminated by "$"
[[noreturn]] void end_process(uint8_t status);
// Waits `milliseconds` on the BIOS tick count (int 1Ah), idling the while.
void wait_milliseconds(uint16_t milliseconds);
// The program's full path as DOS passed it after the environment.
void program_path(char* out, uint16_t size);
// The value of a variable of the program's environment ("COMSPEC"); false when it is not set or
// does not fit `size`.
bool environment_value(const char* name, char* out, uint16_t size);
// Runs `program` (EXEC, 4B00h) with the command tail `tail` (at most 126 characters) and this
// program's environment: the child's return code (4Dh), or -1 when it could not be started.
int16_t run_program(const char* program, const char* tail);
