// The IFF reader (the extensions "LB?" and "IF?"): Deluxe Paint's interleaved bit-plane pictures
// ("ILBM", 1 to 8 planes) and chunky 256-colour pictures ("PBM "), plain or packed with ByteRun1.
// The header pass reads the form and bitmap headers and scans the start of the file for the
// colour map and the body; the decode pass unpacks the body row by row, turns bit planes into a
// byte a pixel and puts each row.  A hold-and-modify picture (HAM6, HAM8: the CAMG chunk's HAM
// flag) is a true-colour row source: its rows are made 24-bit colour and shown through the
// true-colour rows, quantized on the palette screens.
#pragma once

#include <cstdint>

// The reader of the format table: pass 0 the header pass (the palette kind 0 or 1, or -2
// without "FORM", -3 for a short header or no body in the scanned part, -5 without memory for
// the scan, -7 for a plane count the reader cannot show, or a hold-and-modify picture of other
// than 6 or 8 planes); pass 1 the decode pass to
// `destination` (the last poll's result, 27 after ESC, -3 when the body ends inside a row, -5
// without memory for a row).
int16_t read_iff(int16_t pass, uint16_t destination, int16_t to_memory);

// The reader's state as at start-up.
void reset_iff();
