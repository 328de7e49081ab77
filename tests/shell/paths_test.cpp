// Splitting typed paths into directory and pattern, and their extensions.
#include "shell/paths.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Paths, SplitPath) {
    struct {
        const char* typed;
        const char* directory;
        const char* pattern;
    } cases[] = {
        {"C:\\PICS\\*.GIF", "C:\\PICS\\", "*.GIF"},
        {"PICS\\CAT", "PICS\\", "CAT"},
        {"B:X.GIF", "B:\\", "X.GIF"}, // a lone drive gets its backslash
        {"B:", "B:\\", "*.*"},
        {"PICS\\", "PICS\\", "*.*"},
        {"\\", "\\", "*.*"},
        {"CAT.GIF", "", "CAT.GIF"},
        {"", "", "*.*"},
        {"A:\\B:C", "A:\\", "B:C"}, // the last backslash wins over a later colon
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        path_parts s = split_path(c.typed);
        EXPECT_STREQ(s.directory, c.directory);
        EXPECT_STREQ(s.pattern, c.pattern);
        EXPECT_EQ(std::string(s.path), std::string(c.directory) + c.pattern);
    }
    std::string long_path(300, 'A');
    EXPECT_EQ(std::string(split_path(long_path.c_str()).path).size(), path_text_size - 1);
}

TEST(Paths, ExtOf) {
    struct {
        const char* path;
        const char* ext; // nullptr: none
    } cases[] = {
        {"CAT.GIF", "GIF"},
        {"C:\\PICS\\CAT.TIFF", nullptr},
        {"CAT", nullptr},
        {"A.B.PCX", "PCX"},
        {"CAT.", ""},
        {"PIC.X", "X"},
        {"C:\\A.DIR\\CAT", nullptr},
        {"C:\\X.G\\CAT", nullptr}, // a short dotted directory is no extension either
        {"B:.GIF", "GIF"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const char* ext = ext_of(c.path);
        if (!c.ext)
            EXPECT_EQ(ext, nullptr);
        else
            EXPECT_STREQ(ext, c.ext);
    }
}

} // namespace
