// Why a reader refused a file: each reader names the reason where it returns its error code, the
// screen shows the code's own message, and the host prints the reasons, each with the host file
// it was found in, when the run ends ("scan.tif: TIFF with 16 bits a sample is not read").
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Records the reason (a printf format and its values) for the picture file open now, and answers
// `code`: a reader's error return is `return refuse(result_file_error, "...")`.
[[gnu::format(printf, 2, 3)]] int16_t refuse(int16_t code, const char* format, ...);

// The same for a file that is not of the reader's format (result_not_valid): when the file's
// first bytes are those of a format the readers do not know (PNG, JPEG, WebP, ...), or of
// another one they read, the reason names that format; otherwise it is `format`'s text.
[[gnu::format(printf, 1, 2)]] int16_t refuse_not_valid(const char* format, ...);

// The reason of the last refusal since the last forget_refusal, "" when there was none.
const char* refusal_reason();
// A new file is about to be read: its refusal has no reason yet.
void forget_refusal();

// The refusals of the run, one line each ("HOST FILE: REASON"), in their order, each once.
std::vector<std::string> refusal_notes();

// The state as at start-up: no reason, no notes.
void reset_refusals();
