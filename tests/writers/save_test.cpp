// The course of a save: the output-name dialog and its name rules, the work buffer, buffered
// output, the report, and the file that replaces an existing one only when it is complete.
#include "screen_fixture.h"
#include "support/temporary_folder.h"

#include "readers/targa_expand.h"
#include "shell/messages.h"
#include "shell/options.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;
using namespace screen_fixture;

// A file that can't be opened gives an empty string, not an error, so a missing file shows up as a
// failed comparison with the expected contents.
std::string host_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The unnamed stream is destroyed at the end of the statement, so the text is written out and the
// file closed before the next line of a test runs. Existing contents are replaced.
void host_write(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// The dialog over the text screen, its current directory a folder of its own with a
// subdirectory SUB as the picture directory.
class SaveDialog : public testing::Test {
  protected:
    // The picture directory is given with its closing backslash, because the dialog puts it
    // directly in front of a typed name: "new" becomes SUB\NEW.GIF.
    void SetUp() override {
        fs::create_directory(folder / "sub");
        start_machine(mode_fixture::shipped_mode_block(), "shipped", folder.string());
        copy_text(entry.picture_dir, sizeof entry.picture_dir, "SUB\\");
        clear_text(0x07);
        script_keys({}); // a wait for a key the test did not type fails it
    }
    // This runs even when a failed ASSERT has ended the test early, so no handler stays behind for
    // the next test.
    void TearDown() override { pc::set_idle_handler({}); }

    // The name buffer after the dialog, and its result.
    int16_t dialog(const char* start, const char* extension = "GIF") {
        // The dialog edits the buffer in place, so the start name is copied into the member, where
        // the test reads the outcome after the call.
        copy_text(name, sizeof name, start);
        return choose_output_name(name, extension);
    }

    // The files of the folder and of SUB, lower case as the host has them.
    std::vector<std::string> files() {
        std::vector<std::string> names;
        for (const auto& e : fs::recursive_directory_iterator(folder))
            if (e.is_regular_file()) names.push_back(fs::relative(e.path(), folder).string());
        // A directory iterator promises no order; sorted names can be compared with a fixed list.
        std::sort(names.begin(), names.end());
        return names;
    }

    test_support::temporary_folder folder{"zw"};
    char name[save_base_size] = {};
};

TEST_F(SaveDialog, TheNameTakesTheExtensionAndTheAnswerDecides) {
    struct name_case {
        const char* what;
        const char* start;
        std::vector<key> keys;
        // 0 goes on with the save and 27, the ASCII code of ESC, is a cancel; an answer of 'n'
        // gives 27 as well.
        int16_t result;
        // Null for a cancelled dialog, whose buffer is not checked.
        const char* name;
    };
    // None of these output files exists, so the conversion question is the only one and a single
    // key ends each dialog.
    const name_case cases[] = {
        {"an extension is replaced", "SUB\\PIC.BMP", {{'y', 0x15}}, 0, "SUB\\PIC.GIF"},
        {"no extension", "SUB\\PIC", {{'y', 0x15}}, 0, "SUB\\PIC.GIF"},
        {"a longer extension is kept whole",
         "SUB\\PIC.JPEG",
         {{'Y', 0x15}},
         0,
         "SUB\\PIC.JPEG.GIF"},
        {"a dot in a directory is no extension", "SUB.D\\PIC", {{'y', 0x15}}, 0, "SUB.D\\PIC.GIF"},
        {"anything but Y cancels", "SUB\\PIC.BMP", {{'n', 0x31}}, 27, nullptr},
        {"ESC cancels", "SUB\\PIC.BMP", {esc}, 27, nullptr},
    };
    for (const name_case& c : cases) {
        SCOPED_TRACE(c.what);
        reset_writers();
        // The keys have to be waiting before the call, since the dialog reads them while it runs
        // and the empty script from SetUp fails a wait for more.
        for (key k : c.keys)
            ASSERT_TRUE(pc::keyboard::push(k.ascii, k.scan));
        EXPECT_EQ(dialog(c.start), c.result);
        // The dialog returns with its boxes still open, on a cancel too, so the question can be
        // read here. It must be read before close_all_boxes().
        EXPECT_EQ(text_at(0, 0, 31), "Do you want to convert to GIF? ");
        if (c.name) {
            EXPECT_STREQ(name, c.name);
        }
        close_all_boxes();
    }
}

TEST_F(SaveDialog, AnExistingFileIsKeptReplacedOrRenamed) {
    // The host file is in lower case and the dialog's name is SUB\PIC.GIF; the dialog must find it
    // all the same.
    host_write(folder / "sub" / "pic.gif", "old");
    struct exists_case {
        const char* what;
        std::vector<key> keys;
        std::string typed;
        // With 0 a typed name without a directory goes to the picture directory; with 1 it stays
        // as typed, apart from upper case and the extension.
        int16_t default_dir;
        int16_t result;
        const char* name;
    };
    // The first key answers the conversion question and the second "Change name?". An 'n' there
    // accepts the existing name and returns 0, where an 'n' to the first question would cancel.
    const exists_case cases[] = {
        {"N keeps the name", {{'y', 0}, {'n', 0}}, "", 0, 0, "SUB\\PIC.GIF"},
        {"ESC cancels", {{'y', 0}, esc}, "", 0, 27, nullptr},
        {"a new name in the picture directory", {{'y', 0}, {'y', 0}}, "new", 0, 0, "SUB\\NEW.GIF"},
        {"a typed extension is kept", {{'y', 0}, {'y', 0}}, "other.pcx", 0, 0, "SUB\\OTHER.PCX"},
        {"with /d the name as typed", {{'y', 0}, {'y', 0}}, "new", 1, 0, "NEW.GIF"},
    };
    for (const exists_case& c : cases) {
        SCOPED_TRACE(c.what);
        reset_writers();
        clear_text(0x07);
        options.default_dir = c.default_dir;
        for (key k : c.keys)
            ASSERT_TRUE(pc::keyboard::push(k.ascii, k.scan));
        // Only the cases that answer Y twice reach the name prompt; the typed text and its Enter
        // are queued behind the two answers.
        if (!c.typed.empty()) {
            type_text(c.typed);
            type({enter});
        }
        EXPECT_EQ(dialog("SUB\\PIC.BMP"), c.result);
        EXPECT_EQ(text_at(1, 0, 34), "SUB\\PIC.GIF exists. Change name?  ");
        if (c.name) {
            EXPECT_STREQ(name, c.name);
        }
        if (!c.typed.empty()) {
            EXPECT_EQ(text_at(2, 0, 15), "New filename ? ");
        }
        close_all_boxes();
    }

    // A typed name that exists too is asked about again; ESC in the name ends the dialog.
    reset_writers();
    // The last case left this at 1. Typed "PIC" would then become PIC.GIF outside SUB, which does
    // not exist, and the second "Change name?" would not come.
    options.default_dir = 0;
    type({{'y', 0}, {'y', 0}});
    type_text("PIC");
    // Enter ends the name, which becomes SUB\PIC.GIF again; 'y' answers the repeated question and
    // ESC leaves the second name prompt.
    type({enter, {'y', 0}, esc});
    EXPECT_EQ(dialog("SUB\\PIC.BMP"), 27);
}

TEST_F(SaveDialog, ANameTooLongForTheBufferIsRefusedAndAskedAgain) {
    // 46 characters and ".GIF" do not fit the 49 the buffer holds.
    std::string long_name = "SUB\\" + std::string(42, 'A');
    // One answer is enough: the refusal leads straight to the name prompt, with no "Change name?"
    // between them.
    type({{'y', 0}});
    type_text("SHORT");
    type({enter});
    EXPECT_EQ(dialog(long_name.c_str()), 0);
    EXPECT_STREQ(name, "SUB\\SHORT.GIF");
    EXPECT_EQ(text_at(1, 0, 17), "Filespec too long");

    // A picture directory that leaves no room for 12 typed characters.
    reset_writers();
    // The directory has 4 + 40 + 1 = 45 characters; with the 12 of ABCDEFGH.PCX that makes 57,
    // past the 49 that fit.
    std::string directory = "SUB\\" + std::string(40, 'D') + "\\";
    copy_text(entry.picture_dir, sizeof entry.picture_dir, directory.c_str());
    host_write(folder / "sub" / "pic.gif", "old");
    // Both questions get a 'y', as SUB\PIC.GIF exists. The name is refused after Enter, and ESC
    // answers the prompt that comes again.
    script_keys({{'y', 0},
                 {'y', 0},
                 {'A', 0},
                 {'B', 0},
                 {'C', 0},
                 {'D', 0},
                 {'E', 0},
                 {'F', 0},
                 {'G', 0},
                 {'H', 0},
                 {'.', 0},
                 {'P', 0},
                 {'C', 0},
                 {'X', 0},
                 enter,
                 esc});
    EXPECT_EQ(dialog("SUB\\PIC"), 27);
    EXPECT_EQ(text_at(1, 0, 17), "Filespec too long");
    EXPECT_STREQ(name, "SUB\\PIC.GIF") << "the buffer keeps the last name that fitted";
}

TEST_F(SaveDialog, TheTargaExpansionNeverTakesTheNameOfItsInput) {
    host_write(folder / "sub" / "pic.tga", "the packed picture");
    targa_expand.request = 1;
    // Both "PIC" and "pic.tga" turn into SUB\PIC.TGA, the input itself, and are refused. There is
    // one 'y' only: in this mode the existing file brings no "Change name?" but the name prompt at
    // once.
    script_keys({{'y', 0},
                 {'P', 0},
                 {'I', 0},
                 {'C', 0},
                 enter,
                 {'p', 0},
                 {'i', 0},
                 {'c', 0},
                 {'.', 0},
                 {'t', 0},
                 {'g', 0},
                 {'a', 0},
                 enter,
                 {'C', 0},
                 {'O', 0},
                 {'P', 0},
                 {'Y', 0},
                 enter});
    EXPECT_EQ(dialog("SUB\\PIC.TGA", "TGA"), 0);
    EXPECT_STREQ(name, "SUB\\COPY.TGA");
    EXPECT_EQ(text_at(1, 0, 38), "SUB\\PIC.TGA exists. Must be different.");
    // The request is global and would change the dialog in later tests. A failed EXPECT does not
    // end the test, so this line is still reached.
    targa_expand.request = 0;
}

TEST_F(SaveDialog, BeginSaveNeeds5000BytesAndKeepsToTheLimit) {
    type({{'y', 0}});
    copy_text(name, sizeof name, "PIC");
    ASSERT_EQ(begin_save(name, "GIF", 10010), 0);
    EXPECT_EQ(save.work_size, 10010);
    ASSERT_NE(save.work_buffer, nullptr);

    // Cancelled: 27 and every box closed.
    type({{'n', 0}});
    // Unlike choose_output_name(), begin_save() closes the question's box itself when the answer
    // is a cancel.
    EXPECT_EQ(begin_save(name, "GIF", 10010), 27);
    EXPECT_EQ(open_boxes, 0);

    // Less than 5000 bytes free: -5 and no question.
    release_work(work_all);
    std::vector<void*> hogs;
    // Each pass asks for all but 4000 of the free bytes, at least 1000 at a time, until fewer than
    // the required 5000 are left.
    while (near_free_memory() >= 5000)
        hogs.push_back(get_memory(uint16_t(near_free_memory() - 4000)));
    // No key is typed for this call, so a question would show up as a failed wait.
    EXPECT_EQ(begin_save(name, "GIF", 10010), -5);
    EXPECT_EQ(open_boxes, 0);
    for (void* h : hogs)
        free_memory(h);
}

TEST_F(SaveDialog, WriteBufferedCollectsUpToTheSmallerLimit) {
    type({{'y', 0}});
    copy_text(name, sizeof name, "OUT");
    ASSERT_EQ(begin_save(name, "BIN", 1000), 0);
    ASSERT_EQ(create_output(name), 0);
    // The multiplier 13 is odd, so the pattern below repeats only after 256 bytes. None of the
    // counts written is a multiple of 256, so a lost run shows in the bytes behind it.
    uint8_t* bytes = static_cast<uint8_t*>(get_memory(3000));
    for (int i = 0; i < 3000; ++i)
        bytes[i] = uint8_t(i * 13);
    // The writer's limit of 32000 is past the 1000-byte buffer: 1000 holds.
    EXPECT_EQ(write_buffered(bytes, 600, 0, 32000), 0);
    EXPECT_EQ(write_buffered(bytes + 600, 300, 0, 32000), 0);
    EXPECT_EQ(write_buffered(bytes + 900, 200, 0, 32000), 900) << "the buffer went first";
    // A count larger than the buffer goes straight to the file after what is buffered.
    EXPECT_EQ(write_buffered(bytes + 1100, 1500, 0, 32000), 1700);
    // A lower limit of the writer's own: more than it goes straight to the file too.
    EXPECT_EQ(write_buffered(bytes + 2600, 300, 0, 250), 300);
    EXPECT_EQ(write_buffered(bytes + 2900, 100, 0, 250), 0);
    // The third argument flushes: with no new bytes, the 100 still buffered go out. The file has
    // then received 900 + 1700 + 300 + 100 = 3000.
    EXPECT_EQ(write_buffered(nullptr, 0, 1, 250), 100);
    // The file is read back only after the report, which releases it. No key is typed, since the
    // report of a success shows its prompt without waiting for one.
    report_save(0, name);
    std::string written = host_text(folder / "out.bin");
    ASSERT_EQ(written.size(), 3000u);
    for (int i = 0; i < 3000; ++i)
        ASSERT_EQ(uint8_t(written[size_t(i)]), uint8_t(i * 13)) << i;
    EXPECT_EQ(text_at(0, 0, 21), "File saved as OUT.BIN");
    EXPECT_EQ(text_at(1, 0, 23), "Press Enter to continue");
    EXPECT_TRUE(menu_flags.dir_changed);
    EXPECT_EQ(save.output_file, 0) << "the report released the file";
    free_memory(bytes);
}

// The writer's side of a save in a few lines: the dialog, the file and `size` bytes written.
int16_t save_bytes(char* name, uint32_t size) {
    int16_t result = begin_save(name, "BIN", 4000);
    if (result == 0) result = create_output(name);
    for (uint32_t done = 0; result == 0 && done < size; done += 100) {
        std::memset(line_buffer, 'n', 100);
        if (write_buffered(line_buffer, 100, 0, 4000) < 0) result = result_file_error;
    }
    // What the buffer still holds goes out here; a save of 300 bytes never fills the 4000, so this
    // call does all its writing.
    if (result == 0 && write_buffered(nullptr, 0, 1, 4000) < 0) result = result_file_error;
    report_save(result, name);
    return result;
}

TEST_F(SaveDialog, AFileReplacesTheOldOneOnlyWhenItIsComplete) {
    host_write(folder / "out.bin", "the old file");
    // N: the old file is overwritten, but a full disk leaves it whole and deletes the new one.
    {
        // The limit lasts for this block only, so the save after it finds room again.
        disk_limit full(5000);
        // The answers are Y to the conversion and N to the new name; Enter is for the failure
        // report, which waits for a key.
        type({{'y', 0}, {'n', 0}, enter});
        copy_text(name, sizeof name, "OUT");
        EXPECT_EQ(save_bytes(name, 20000), result_file_error);
    }
    EXPECT_EQ(text_at(0, 0, 30), "File error, disk probably full");
    EXPECT_EQ(text_at(1, 0, 23), "Press Enter to continue");
    EXPECT_FALSE(pc::keyboard::key_waiting()) << "the report read a key";
    EXPECT_EQ(host_text(folder / "out.bin"), "the old file");
    EXPECT_EQ(files(), std::vector<std::string>({"out.bin"})) << "no partial file left";

    // The save that succeeds replaces it.
    reset_writers();
    clear_text(0x07);
    type({{'y', 0}, {'n', 0}});
    copy_text(name, sizeof name, "OUT");
    EXPECT_EQ(save_bytes(name, 20000), 0);
    EXPECT_EQ(host_text(folder / "out.bin"), std::string(20000, 'n'));
    EXPECT_EQ(files(), std::vector<std::string>({"out.bin"}));

    // A read-only file is not written over: DOS does not create the file over it.
    reset_writers();
    clear_text(0x07);
    fs::permissions(folder / "out.bin", fs::perms::owner_read);
    type({{'y', 0}, {'n', 0}, enter});
    copy_text(name, sizeof name, "OUT");
    // create_output() fails, so the write loop and the flush are skipped and the report gets its
    // code unchanged.
    EXPECT_EQ(save_bytes(name, 300), result_no_output);
    EXPECT_EQ(text_at(0, 0, 18), "Can't open OUT.BIN");
    EXPECT_EQ(host_text(folder / "out.bin"), std::string(20000, 'n'));
    EXPECT_EQ(files(), std::vector<std::string>({"out.bin"}));
    fs::permissions(folder / "out.bin", fs::perms::owner_all);

    // A save cancelled at the first question leaves nothing and says nothing.
    reset_writers();
    clear_text(0x07);
    type({{'n', 0}});
    copy_text(name, sizeof name, "NEW");
    EXPECT_EQ(save_bytes(name, 100), 27);
    EXPECT_EQ(files(), std::vector<std::string>({"out.bin"}));
    EXPECT_EQ(text_at(0, 0, 40), std::string(40, ' '));
    EXPECT_EQ(open_boxes, 0);
}

// The bits of every row let the owner write, as a read-only file would be refused.
TEST_F(SaveDialog, AReplacedFileKeepsItsHostNameAndPermissionBits) {
    struct row {
        const char* host;
        fs::perms bits;
    };
    using p = fs::perms;
    for (const row& r : {row{"OUT.BIN", p::owner_read | p::owner_write},
                         row{"Out.Bin", p::owner_all | p::group_read},
                         row{"out.bin", p::owner_read | p::owner_write | p::others_read}}) {
        // The rows' names differ in case only. On a host that tells case apart the previous row's
        // file would stay beside the new one, and both would answer to OUT.BIN.
        for (const std::string& old : files())
            fs::remove(folder / old);
        host_write(folder / r.host, "the old file");
        fs::permissions(folder / r.host, r.bits);
        reset_writers();
        type({{'y', 0}, {'n', 0}});
        copy_text(name, sizeof name, "OUT");
        EXPECT_EQ(save_bytes(name, 300), 0) << r.host;
        EXPECT_EQ(files(), std::vector<std::string>({r.host})) << r.host;
        EXPECT_EQ(host_text(folder / r.host), std::string(300, 'n')) << r.host;
        EXPECT_EQ(fs::status(folder / r.host).permissions(), r.bits) << r.host;
    }
}

TEST_F(SaveDialog, ReportSaveSaysWhatHappened) {
    struct report_case {
        int16_t result;
        const char* first;
        bool key_read;
    };
    // The code -7 has no text of its own: its first line is empty, but the prompt is shown and the
    // key read. The code 27 shows nothing and leaves the key alone.
    const report_case cases[] = {
        {-5, "Not enough memory", true},
        {-4, "Can't open SUB\\PIC.GIF", true},
        {-3, "File error, disk probably full", true},
        {-7, "", true},
        {27, nullptr, false},
    };
    for (const report_case& c : cases) {
        SCOPED_TRACE(c.result);
        reset_writers();
        clear_text(0x07);
        // One key is put in for each case; whether it is still waiting afterwards tells if the
        // report read it.
        type({{'x', 0}});
        report_save(c.result, "SUB\\PIC.GIF");
        EXPECT_EQ(pc::keyboard::key_waiting(), !c.key_read);
        if (pc::keyboard::key_waiting()) pc::keyboard::read_key();
        if (!c.first) {
            EXPECT_EQ(open_boxes, 0) << "nothing at all";
            EXPECT_EQ(text_at(1, 0, 23), std::string(23, ' '));
            continue;
        }
        std::string first = c.first;
        // One column more than the text is compared, so a longer message fails; for the empty text
        // this checks that the first column is blank.
        EXPECT_EQ(text_at(0, 0, int(first.size()) + 1), first + " ");
        EXPECT_EQ(text_at(1, 0, 23), "Press Enter to continue");
    }
}

TEST_F(SaveDialog, PackingNoticeShowsForASecondAndGoes) {
    // This is the question with its answer, left open as the dialog leaves it; the notice has to
    // take it away too, which the 32 blanks at the end check.
    show_box(0, 0, "Do you want to convert to GIF? Y");
    uint64_t start = pc::clock_microseconds();
    std::string shown;
    // This handler replaces the one from SetUp. It keeps the screen as the first wait finds it and
    // moves the clock on at each wait, which lets the notice's second pass.
    pc::set_idle_handler([&](pc::wait_kind) {
        if (shown.empty()) shown = text_at(0, 0, 28) + "|" + text_at(1, 0, 16);
        pc::clock_advance(10000);
    });
    packing_notice("GIF");
    // The handler refers to locals of this test, so it is removed before they go out of scope.
    pc::set_idle_handler({});
    EXPECT_EQ(shown, "Packing data into GIF format|Please stand by.");
    EXPECT_GE(pc::clock_microseconds() - start, 1000000u);
    EXPECT_LT(pc::clock_microseconds() - start, 1200000u);
    EXPECT_EQ(open_boxes, 0);
    EXPECT_EQ(text_at(0, 0, 32), std::string(32, ' '));
}

} // namespace
