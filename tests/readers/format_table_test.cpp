// The choice of the reader from a file name: two characters of the extension, in table order,
// case-sensitive; IFF and FRA recorded as LBM and GIF; names without a usable extension keep the
// previous format.
#include "readers/format_table.h"
#include "shell/format.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct pick_case {
    const char* name;
    int16_t index; // the format index afterwards, starting from Targa (7)
    const char* ext;
};

TEST(FormatTable, PickByTwoCharacters) {
    const pick_case cases[] = {
        {"CAT.GIF", 0, "GIF"},       {"PICTURE.PIX", 1, "PIX"},
        {"A.CUT", 2, "CUT"},         {"A.PCC", 3, "PCC"},
        {"FOO.SCZ", 4, "SCZ"},       {"A.LBM", 5, "LBM"},
        {"A.MAC", 6, "MAC"},         {"A.TGA", 7, "TGA"},
        {"A.IFF", 5, "IFF"},         {"A.FRA", 0, "FRA"},
        {"A.BIF", 10, "BIF"},        {"A.BMP", 11, "BMP"},
        {"A.TIF", 12, "TIF"},        {"A.HRZ", 13, "HRZ"},
        {"FOO.TIFF", 7, ""},         {"NODOT", 7, ""},
        {"PIC.XYZ", 7, "XYZ"},       {"low.gif", 7, "gif"},
        {"DIR.X\\FILE.GI", 0, "GI"}, {"A.G", 7, "G"},
    };
    for (const pick_case& c : cases) {
        SCOPED_TRACE(c.name);
        reset_format();
        format_index = format_targa;
        pick_format(c.name);
        EXPECT_EQ(format_index, c.index);
        EXPECT_EQ(std::string(format_ext), c.ext);
    }
}

TEST(FormatTable, TableOrder) {
    reset_format_table();
    const char* texts[] = {"GIF", "PIC", "CUT", "PCX", "SCx", "LBM", "MAC",
                           "TGA", "IFF", "FRA", "BIF", "BMP", "TIF", "HRZ"};
    for (size_t i = 0; i < format_count; ++i)
        EXPECT_STREQ(format_table[i].ext, texts[i]);
}

} // namespace
