// The command line: file names and patterns against the files of the current directory, the
// switches, the pre-scan, the length limit, /? and the check of the program file.
#include "shell_fixture.h"

#include "run/program_check.h"

#include <elf.h>
#include <functional>

namespace {

using namespace shell_test;

// Table-driven tests run argument lists through the parser and compare the returned mode and the
// shared records `options`, `entry` and `console` with what each case expects. Cases that share
// one test call start_machine first, because those records are global and a value left by one case
// would reach the next. The program-file tests work differently: they build an image in memory,
// write it to the test's folder and ask program_file_intact for a verdict. The last tests put the
// display state and mode lists in place before calling scan_modes, which leaves its choice in
// `options` and its measurements in `mode_scan`.
struct path_case {
    const char* title;
    std::vector<std::string> args;
    std::vector<const char*> files; // host files made first; a name ending in "/" is a folder
    int16_t run_mode;
    const char* current_path; // "@" stands for the current directory with its backslash
    const char* picture_dir;
};

// Replaces each "@" in an expected path by the current directory, which is known only once the
// machine has started. "C:PICS\" holds no "@" and comes back unchanged.
std::string expand(const char* text, const std::string& current) {
    std::string out;
    for (const char* c = text; *c; ++c)
        out += *c == '@' ? current : std::string(1, *c);
    return out;
}

// Adds nothing to ShellTest but the name of the suite. GoogleTest makes a new fixture object for
// each TEST_F, but not for each pass of a loop inside one, so the loops must restart the machine
// themselves.
class ParseArgs : public ShellTest {};

TEST_F(ParseArgs, FileArgumentsChooseTheRunModeAndThePaths) {
    const path_case cases[] = {
        {"no arguments: the menu on every file", {}, {}, mode_menu, "*.*", "@"},
        {"CAT with CAT.GIF: the single file", {"cat"}, {"cat.gif"}, mode_file, "CAT.GIF", "C:"},
        {"CAT without a file: the menu on the folder CAT",
         {"cat"},
         {},
         mode_menu,
         "C:CAT\\*.*",
         "C:CAT\\"},
        {"a full name",
         {"pics\\dog.gif"},
         {"pics/", "pics/dog.gif"},
         mode_file,
         "PICS\\DOG.GIF",
         "C:PICS\\"},
        {"a pattern that begins with * is the menu even when files match",
         {"*.gif"},
         {"cat.gif"},
         mode_menu,
         "C:*.GIF",
         "C:"},
        {"a matching pattern with * further on is the menu",
         {"c*.gif"},
         {"cat.gif"},
         mode_menu,
         "C*.GIF",
         "C:"},
        {"a matching pattern with ? and no * is the menu",
         {"c?t.gif"},
         {"cat.gif"},
         mode_menu,
         "C?T.GIF",
         "C:"},
        {"PICS followed by a lone *",
         {"pics\\*"},
         {"pics/", "pics/a.gif"},
         mode_menu,
         "C:PICS\\*.*",
         "C:PICS\\"},
        {"the slide switch then a file: the file wins",
         {"/@show", "cat"},
         {"cat.gif"},
         mode_file,
         "CAT.GIF",
         "C:"},
        {"a file then the slide switch: the slide show",
         {"cat", "/@show"},
         {"cat.gif"},
         mode_slides,
         "SHOW",
         "C:"},
        {"/r makes any run the single file", {"/r"}, {}, mode_file, "*.*", "@"},
    };
    for (const path_case& c : cases) {
        SCOPED_TRACE(c.title);
        for (const char* name : c.files) {
            std::string n = name;
            // The trailing slash is the only sign of a folder, so a name may not be empty here,
            // and "pics/" must stand before "pics/dog.gif" in the list for the folder to exist
            // when the file is written.
            if (n.back() == '/')
                fs::create_directories(folder / n);
            else
                write_host_file(folder / n, {'G', 'I', 'F'});
        }
        start_machine();
        std::string current = current_dir();
        // The mode is checked twice, as the result of the parse and as the value kept in `entry`,
        // so that the two cannot drift apart.
        EXPECT_EQ(parsed(c.args), c.run_mode);
        EXPECT_EQ(entry.run_mode, c.run_mode);
        EXPECT_EQ(std::string(entry.current_path), expand(c.current_path, current));
        EXPECT_EQ(std::string(entry.picture_dir), expand(c.picture_dir, current));
        // The next case must not see these files: CAT is the single file in one case and a folder
        // for the menu in the next, and only the presence of cat.gif differs. When "pics/" has
        // gone with its contents, removing "pics/dog.gif" finds nothing, which remove_all does not
        // treat as an error.
        for (const char* name : c.files)
            fs::remove_all(folder / name);
    }
}

struct switch_case {
    const char* title;
    std::vector<std::string> args;
    // Takes no arguments and reads the global `options`, so it has to run after its own case is
    // parsed and before the machine is started again.
    std::function<void()> check;
};

TEST_F(ParseArgs, SwitchesSetTheirOptions) {
    const switch_case cases[] = {
        {"/m5 locks 256-colour entry 4",
         {"/m5"},
         [] {
             EXPECT_EQ(options.lock_res, 1);
             EXPECT_EQ(options.color256, 1);
             EXPECT_EQ(options.hicolor, 1);
             // The entry counts from 0 while the switch counts from 1, so 5 gives 5 - 1 = 4.
             EXPECT_EQ(options.index256, 4);
         }},
        {"/m12 locks 16-colour entry 1 and clears color256",
         {"/m12"},
         [] {
             EXPECT_EQ(options.lock_res, 1);
             EXPECT_EQ(options.color256, 0);
             // The expected values fit blocks of ten numbers: 12 - 11 = 1 here, in the 16-colour
             // list. The 256-colour index stays 0 because this switch chooses from the other list.
             EXPECT_EQ(options.index16, 1);
             EXPECT_EQ(options.index256, 0);
         }},
        {"/m33: 64K colours at the resolution of 256-colour entry 2",
         {"/m33"},
         [] {
             EXPECT_EQ(options.lock_res, 1);
             EXPECT_EQ(options.color256, 1);
             EXPECT_EQ(options.hicolor, 3);
             // 33 - 31 = 2: the high-colour numbers reuse the index of the 256-colour list, and
             // `hicolor` tells the colour depth apart.
             EXPECT_EQ(options.index256, 2);
         }},
        {"/m50: 24 bits at entry 9",
         {"/M50"},
         [] {
             EXPECT_EQ(options.hicolor, 4);
             // 50 - 41 = 9, the tenth entry and the highest number accepted; the next case shows
             // that 51 changes nothing.
             EXPECT_EQ(options.index256, 9);
         }},
        {"/m0 and /m51 are ignored",
         {"/m0", "/m51"},
         [] {
             EXPECT_EQ(options.lock_res, 0);
             EXPECT_EQ(options.index256, 0);
         }},
        {"/x without a number gives a set margin of 0",
         {"/x"},
         [] {
             // The separate "set" flag is what distinguishes a margin of 0 that was asked for from
             // no margin given, since x_margin is 0 here too.
             EXPECT_EQ(options.x_margin_set, 1);
             EXPECT_EQ(options.x_margin, 0);
             EXPECT_EQ(options.y_margin_set, 0);
         }},
        {"/x25 /y7",
         {"/x25", "/y7"},
         [] {
             EXPECT_EQ(options.x_margin, 25);
             EXPECT_EQ(options.y_margin, 7);
             EXPECT_EQ(options.y_margin_set, 1);
         }},
        {"the one-letter flags",
         {"/a", "/b", "/d", "/e", "/f", "/g", "/h", "/p", "/w", "/z"},
         [] {
             for (int16_t flag :
                  {options.auto_res, options.beep, options.default_dir, options.ega_only,
                   options.full_frame, options.resize, options.show_hidden, options.no_bg_swap,
                   options.wait_images, options.hide_name})
                 EXPECT_EQ(flag, 1);
             EXPECT_EQ(options.return_mode, 0);
         }},
        {"/rn: return without the state file",
         {"/rn"},
         [] {
             EXPECT_EQ(options.return_mode, 1);
             EXPECT_EQ(options.no_state_file, 1);
         }},
        {"/r alone keeps the state file",
         {"/r"},
         [] {
             EXPECT_EQ(options.return_mode, 1);
             EXPECT_EQ(options.no_state_file, 0);
         }},
        {"/V and /O are the pre-scan's, unknown letters are ignored",
         {"/v", "/o", "/q", "/k"},
         [] {
             EXPECT_EQ(options.ignore_vesa, 0);
             // A 1 means that the adapter is still checked: the flag starts at 1 and /O clears it
             // in the pre-scan, so the parser must leave it alone.
             EXPECT_EQ(options.check_adapter, 1);
         }},
    };
    for (const switch_case& c : cases) {
        SCOPED_TRACE(c.title);
        // Needed before each case: the /m0 case expects lock_res to be 0, although the /m33 case
        // before it has set it to 1.
        start_machine();
        parsed(c.args);
        c.check();
    }
}

// Two passes with opposite outcomes show that each text acts on its own flag: /V and /L in the
// first, /O and /C in the second. Both /L and /C set mouse_range.
TEST_F(ParseArgs, PreScanTakesOnlyTheExactTexts) {
    std::vector<std::string> args = {"ZELK", "/v", "/ox", "/L"};
    std::vector<char*> argv;
    // argv points into the strings of `args`, so upper_case_args changes those strings in place,
    // and `args` must not be altered while argv is in use.
    for (std::string& a : args)
        argv.push_back(a.data());
    upper_case_args(int(argv.size()), argv.data());
    EXPECT_EQ(args[1], "/V");
    pre_scan(int(argv.size()), argv.data());
    EXPECT_EQ(options.ignore_vesa, 1);
    EXPECT_EQ(options.check_adapter, 1); // "/OX" is not "/O"
    EXPECT_EQ(entry.mouse_range, 1);

    start_machine();
    args = {"ZELK", "/O", "/C"};
    // The pointers taken before the assignment to `args` may no longer be valid, so the list is
    // built again. This time the texts are already in capitals, as the pre-scan expects them, and
    // upper_case_args is not called.
    argv.clear();
    for (std::string& a : args)
        argv.push_back(a.data());
    pre_scan(int(argv.size()), argv.data());
    EXPECT_EQ(options.check_adapter, 0);
    EXPECT_EQ(options.ignore_vesa, 0);
    EXPECT_EQ(entry.mouse_range, 1);
}

TEST_F(ParseArgs, TheMouseRangeFlagStaysOnlyForTheSingleFile) {
    write_host_file(folder / "cat.gif", {'G'});
    entry.mouse_range = 1;
    parsed({"cat"});
    EXPECT_EQ(entry.mouse_range, 1);
    // Set again by hand so that the second parse starts from 1 as well: "dog" matches no file and
    // leads to the menu, and the flag must drop to 0.
    entry.mouse_range = 1;
    parsed({"dog"});
    EXPECT_EQ(entry.mouse_range, 0);
}

TEST_F(ParseArgs, HiddenFilesCountForTheSingleFile) {
    write_host_file(folder / ".cat.gif", {'G'}); // hidden for DOS
    // The file is found although /h was not given, so a name typed in full reaches a hidden file
    // and the run is not turned into the menu.
    EXPECT_EQ(parsed({"cat"}), mode_file);
}

TEST_F(ParseArgs, APathLongerThan48CharactersEndsWith255) {
    std::string dirs = "ABCDEFGH\\ABCDEFGH\\ABCDEFGH\\ABCDEFGH\\ABCDEFGH\\"; // 45
    // Five folders of 8 letters and a backslash make 45 characters; "ABC" brings them to 48, the
    // last length accepted, and "ABCD" below to 49. An empty result from parse means that the
    // program goes on, a number is its exit code.
    EXPECT_FALSE(parse({dirs + "ABC"}).has_value()) << "48 characters are allowed";
    EXPECT_EQ(console, "");

    start_machine();
    EXPECT_EQ(parse({dirs + "ABCD"}), std::optional<int>(255));
    EXPECT_EQ(console, "Filespec too long\r\n");
}

TEST_F(ParseArgs, APcxNameLongerThanItsFieldEndsWith255) {
    std::string name = "C:\\PICTURES\\OUT.PCX"; // 19 characters fill the field
    EXPECT_FALSE(parse({"/s", name}).has_value());
    EXPECT_STREQ(options.pcx_name, name.c_str());
    EXPECT_EQ(console, "");

    start_machine();
    // One letter more makes 20 characters, which no longer fit beside the closing NUL, so the run
    // ends before a cut name could be used.
    EXPECT_EQ(parse({"/s", "C:\\PICTURES\\OUT1.PCX"}), std::optional<int>(255));
    EXPECT_EQ(console, "Filespec too long\r\n");
}

TEST_F(ParseArgs, QuestionMarkShowsTheUsageAndEnds) {
    EXPECT_EQ(parse({"/b", "/?", "cat"}), std::optional<int>(0));
    EXPECT_EQ(options.beep, 1);
    // A text row takes 160 bytes, 80 cells of a character and its attribute, so row 2 starts at
    // byte 320 and the attribute of its first cell is at 321.
    uint32_t row2 = pc::linear(0xB800, 2 * 160);
    EXPECT_EQ(pc::peek8(row2), 'Z');
    EXPECT_EQ(pc::peek8(row2 + 1), mode_block.menu_attr);
    EXPECT_EQ(pc::peek8(pc::linear(0xB800, 0)), ' ');
    // The mask 0x70 keeps the background colour of the menu attribute and drops the foreground,
    // brightness and blink bits; this is the attribute of a blank cell.
    EXPECT_EQ(pc::peek8(pc::linear(0xB800, 1)), mode_block.menu_attr & 0x70);
    EXPECT_EQ(std::string(entry.current_path), "*.*") << "arguments after /? are not parsed";
}

// ---- the check of the program file ------------------------------------------------------------

std::vector<uint8_t> board_table(const char* description, const char* chipset) {
    // As the configurator writes it: everything after the marker zeroed, then the board.
    std::vector<uint8_t> t = shipped_table();
    // The marker must survive, since the search looks for it. The zeros also supply the NUL and
    // the padding after both names, because the copies below take strlen bytes without the NUL.
    std::fill(t.begin() + marker_size, t.end(), 0);
    std::memcpy(t.data() + offsetof(mode_block_record, description), description,
                std::strlen(description));
    std::memcpy(t.data() + offsetof(mode_block_record, chipset), chipset, std::strlen(chipset));
    t[offsetof(mode_block_record, video_mem)] = 16;
    mode_entry e{1, 1, 0x13, 0, 0, 0, 320, 200, 256, 320, 0, 64, 1, 0, 1, 0, 0};
    std::memcpy(t.data() + offsetof(mode_block_record, modes256), &e, sizeof e);
    t[offsetof(mode_block_record, menu_attr)] = 0x70;
    return t;
}

struct check_case {
    const char* title;
    std::vector<std::vector<uint8_t>> tables;
    // The offset of the first table in the image; a second one follows 5000 bytes after the first
    // ends.
    size_t lead;
    bool intact;
};

TEST_F(ParseArgs, TheProgramFileCheck) {
    std::vector<uint8_t> no_nul = board_table("Board", "S3");
    std::fill_n(no_nul.begin() + offsetof(mode_block_record, description), description_size, 'A');
    std::vector<uint8_t> after_nul = board_table("Board", "S3");
    // "S3" has its NUL at offset 2, so offset 5 lies in the padding, which has to be zero.
    after_nul[offsetof(mode_block_record, chipset) + 5] = 'X';
    std::vector<uint8_t> reserved = board_table("Board", "S3");
    reserved[offsetof(mode_block_record, check_low)] = 1;
    std::vector<uint8_t> reserved_high = board_table("Board", "S3");
    reserved_high[offsetof(mode_block_record, check_high)] = 0xFF;

    const check_case cases[] = {
        {"the shipped table", {shipped_table()}, 3000, true},
        {"a table the configurator wrote", {board_table("Paradise 1MB", "PARADISE")}, 3000, true},
        {"the marker across two pieces of the search",
         {shipped_table()},
         program_check_piece - 7,
         true},
        {"a second table in the second piece",
         {shipped_table(), board_table("Board", "S3")},
         program_check_piece - 2000,
         false},
        {"the table at the very start", {shipped_table()}, 0, true},
        {"no table", {}, 3000, false},
        {"two tables", {shipped_table(), board_table("Board", "S3")}, 3000, false},
        {"a description without its NUL", {no_nul}, 3000, false},
        {"bytes after the chipset's NUL", {after_nul}, 3000, false},
        {"byte 868 set", {reserved}, 3000, false},
        {"byte 870 set", {reserved_high}, 3000, false},
    };
    for (const check_case& c : cases) {
        SCOPED_TRACE(c.title);
        write_host_file(folder / "prog.exe", program_image(c.tables, c.lead));
        EXPECT_EQ(program_file_intact("PROG.EXE"), c.intact);
    }
    // Without a DOS block for the search the file goes through line_buffer.
    uint16_t all = 0;
    // Taking the largest free block leaves the check without memory for its search buffer, which
    // forces the path through line_buffer. The block is released below, before the remaining
    // cases.
    ASSERT_EQ(dos_allocate(dos_largest_block(), all), 0);
    write_host_file(folder / "prog.exe", program_image({shipped_table()}, line_buffer_size - 7));
    EXPECT_TRUE(program_file_intact("PROG.EXE")) << "the marker across two pieces of line_buffer";
    write_host_file(folder / "prog.exe",
                    program_image({shipped_table(), board_table("Board", "S3")}, 5000));
    EXPECT_FALSE(program_file_intact("PROG.EXE")) << "two tables, found through line_buffer";
    dos_free(all);
    std::vector<uint8_t> cut = program_image({shipped_table()});
    // The table starts at 3000 and is 871 bytes long, so only its first 500 bytes are in the file:
    // the marker is found but the record cannot be read whole.
    cut.resize(3000 + 500);
    write_host_file(folder / "prog.exe", cut);
    EXPECT_FALSE(program_file_intact("PROG.EXE")) << "a table cut short by the end of the file";
    EXPECT_FALSE(program_file_intact("NONE.EXE"));
}

TEST_F(ParseArgs, TheProgramFileCheckFindsTheMarkerAtEveryPlace) {
    // Every place of the marker in the search's steps of 64 bytes, and in the last bytes of a
    // piece, which the search takes one at a time; beside it a near copy of the marker that
    // differs in one letter but shares the first and the last.
    std::vector<size_t> leads;
    for (size_t lead = 0; lead < 160; ++lead)
        leads.push_back(lead);
    for (size_t lead = program_check_piece - 160; lead < program_check_piece; ++lead)
        leads.push_back(lead);
    std::vector<uint8_t> near_copy = shipped_table();
    near_copy.resize(marker_size);
    near_copy[7] ^= 0x20;
    for (size_t lead : leads) {
        SCOPED_TRACE(lead);
        std::vector<uint8_t> one = program_image({shipped_table()}, lead);
        // The near copy starts 100 to 163 bytes before the end of the image. If the search took it
        // for a marker, the file would seem to hold two tables and the check would fail.
        std::copy(near_copy.begin(), near_copy.end(), one.end() - ptrdiff_t(100 + lead % 64));
        write_host_file(folder / "prog.exe", one);
        EXPECT_TRUE(program_file_intact("PROG.EXE"));
        write_host_file(folder / "prog.exe",
                        program_image({shipped_table(), board_table("Board", "S3")}, lead));
        EXPECT_FALSE(program_file_intact("PROG.EXE"));
    }
}

// An ELF program: its header, one loadable segment of the file's first `loaded` bytes, `body`,
// and the section headers of `sections` (each its flags and the file range it has).
struct elf_section {
    uint64_t flags;
    size_t begin;
    size_t end;
};

// Lays out the file as header, program header, body and section headers, so the body starts at 64
// + 56 = 120. The segment's file offset stays 0, which makes `loaded` count from the start of the
// file, headers included. Section ranges are file offsets too, with `end` exclusive.
std::vector<uint8_t> elf_image(size_t loaded, const std::vector<elf_section>& sections,
                               const std::vector<uint8_t>& body) {
    Elf64_Ehdr header{};
    std::memcpy(header.e_ident, ELFMAG, SELFMAG);
    header.e_ident[EI_CLASS] = ELFCLASS64;
    header.e_phoff = sizeof header;
    header.e_phentsize = sizeof(Elf64_Phdr);
    header.e_phnum = 1;
    header.e_shoff = sizeof header + sizeof(Elf64_Phdr) + body.size();
    header.e_shentsize = sizeof(Elf64_Shdr);
    header.e_shnum = uint16_t(sections.size());
    Elf64_Phdr segment{};
    segment.p_type = PT_LOAD;
    segment.p_filesz = loaded;
    std::vector<uint8_t> image(header.e_shoff + sections.size() * sizeof(Elf64_Shdr));
    std::memcpy(image.data(), &header, sizeof header);
    std::memcpy(image.data() + sizeof header, &segment, sizeof segment);
    std::copy(body.begin(), body.end(), image.begin() + ptrdiff_t(sizeof header + sizeof segment));
    uint8_t* at = image.data() + header.e_shoff;
    for (const elf_section& s : sections) {
        Elf64_Shdr section{};
        section.sh_type = SHT_PROGBITS;
        section.sh_flags = s.flags;
        section.sh_offset = s.begin;
        section.sh_size = s.end - s.begin;
        // Copied byte by byte because the section headers follow a body of any length and may not
        // be aligned for Elf64_Shdr.
        std::memcpy(at, &section, sizeof section);
        at += sizeof section;
    }
    return image;
}

TEST_F(ParseArgs, TheCheckOfAnElfProgramPassesOverTheSectionsNotLoaded) {
    // program_image puts the first table at 3000 and the second at 3000 + 871 + 5000.
    const std::vector<uint8_t> one = program_image({shipped_table()});
    const std::vector<uint8_t> two = program_image({shipped_table(), board_table("Board", "S3")});
    const size_t first = 64 + 56 + 3000;
    const size_t second = first + 871 + 5000;
    // The first table lies at 3120 to 3990 and the second starts at 8991, so 4120 loaded bytes
    // cover the first table whole and none of the second.
    const size_t loaded = first + 1000;
    struct elf_case {
        const char* title;
        size_t loaded; // the bytes of the loadable segment
        std::vector<elf_section> sections;
        // Only a reference, so `one` and `two` must outlive the cases; it saves a copy of the
        // image for each case.
        const std::vector<uint8_t>& body;
        bool intact;
    };
    // A range is passed over only if its section lacks SHF_ALLOC and keeps clear of the loaded
    // bytes. The section from 3110 to 9891 overlaps the segment's 4120 bytes: trimming it there
    // would leave one table and a pass, but the case expects a failure. In the last case the
    // marker is loaded but only 100 of the table's 871 bytes are, so the table does not count as
    // whole.
    const elf_case cases[] = {
        {"one table, loaded", loaded, {{SHF_ALLOC, 0, loaded}}, one, true},
        {"a second table in a section not loaded",
         loaded,
         {{SHF_ALLOC, 0, loaded}, {0, second - 10, second + 900}},
         two,
         true},
        {"a second marker cut by the start of a section not loaded",
         loaded,
         {{0, second + 8, second + 900}},
         two,
         true},
        {"a second table in a loaded section",
         loaded,
         {{SHF_ALLOC, second - 10, second + 900}},
         two,
         false},
        {"a second table outside every section", loaded, {{0, loaded, second - 10}}, two, false},
        {"a section not loaded that claims loaded bytes",
         loaded,
         {{0, first - 10, second + 900}},
         two,
         false},
        {"the only table in a section not loaded", 64, {{0, first - 10, first + 900}}, one, false},
        {"the table reaching into a section not loaded",
         first + 100,
         {{0, first + 100, first + 900}},
         one,
         false},
    };
    for (const elf_case& c : cases) {
        SCOPED_TRACE(c.title);
        write_host_file(folder / "prog.exe", elf_image(c.loaded, c.sections, c.body));
        EXPECT_EQ(program_file_intact("PROG.EXE"), c.intact);
    }
    // Section headers of another size: the file is searched whole.
    std::vector<uint8_t> odd = elf_image(loaded, {{0, second - 10, second + 900}}, two);
    // Changes the low byte of the entry size from 64 to 32. The sections are those of the second
    // case, which passes, so the failure comes from the second table being counted again.
    odd[offsetof(Elf64_Ehdr, e_shentsize)] = 32;
    write_host_file(folder / "prog.exe", odd);
    EXPECT_FALSE(program_file_intact("PROG.EXE"));
}

TEST_F(ParseArgs, AProgramFileThatFailsItsCheckEndsWith255) {
    // Two copies of the table make the check fail even though each is good by itself; parse must
    // then stop with 255 before any argument matters.
    write_host_file(program_file, program_image({shipped_table(), shipped_table()}));
    EXPECT_EQ(parse({}), std::optional<int>(255));
    EXPECT_NE(console.find("Program file damaged: "), std::string::npos) << console;
}

// ---- the scan of the mode lists ---------------------------------------------------------------

TEST_F(ParseArgs, ScanModesSelectsTheLastEntryOfAtMost480Lines) {
    display.vga_present = 1;
    scan_modes();
    EXPECT_EQ(options.color256, 1);
    // The selection and the measurements differ on purpose: entry 3 is the last one within 480
    // lines, while largest256_h still reports the 768 lines of a taller mode.
    EXPECT_EQ(options.index256, 3);
    EXPECT_EQ(options.index16, 1);
    EXPECT_EQ(mode_scan.largest256_h, 768);
    EXPECT_EQ(mode_scan.largest256_w, 1024);
    EXPECT_EQ(mode_scan.largest16_h, 768);
    EXPECT_EQ(mode_scan.tall256, 1);
    EXPECT_EQ(mode_scan.tall16, 1);
}

TEST_F(ParseArgs, ScanModesWithTheResolutionLockedOrWithoutAVga) {
    display.vga_present = 1;
    options.lock_res = 1;
    options.index256 = 4;
    scan_modes();
    EXPECT_EQ(options.color256, 0) << "a locked resolution keeps color256 as /m left it";
    EXPECT_EQ(options.index256, 4);
    // Locking holds back only the selection; the list is still measured to its end.
    EXPECT_EQ(mode_scan.largest256_h, 768);

    start_machine();
    display.vga_present = 0;
    scan_modes();
    EXPECT_EQ(options.color256, 0);
    // Without a VGA the index is still chosen, but color256 stays 0, so the 256-colour list is not
    // put to use.
    EXPECT_EQ(options.index256, 3);
}

TEST_F(ParseArgs, ScanModesOverListsWithoutShortModesOrWithTenEntries) {
    display.vga_present = 1;
    std::memset(mode_block.modes256, 0, sizeof mode_block.modes256);
    for (int i = 0; i < 10; ++i) {
        // Each slot copies a valid entry and changes only its height, giving 400, 420 and so on to
        // 580. Slot 4 has 400 + 20 * 4 = 480 lines, the last within the limit, and slot 9 has 580.
        // With no zeroed entry among the ten, the scan must take in the last slot and stop there
        // by count.
        mode_block.modes16[i] = mode_block.modes16[1];
        mode_block.modes16[i].height = uint16_t(400 + 20 * i);
    }
    scan_modes();
    EXPECT_EQ(options.color256, 0) << "no 256-colour entries";
    EXPECT_EQ(mode_scan.largest256_h, 0);
    EXPECT_EQ(mode_scan.tall256, 0);
    EXPECT_EQ(options.index16, 4) << "480 lines is slot 4";
    EXPECT_EQ(mode_scan.largest16_h, 580) << "the tenth entry counts";
}

} // namespace
