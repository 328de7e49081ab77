// EXEC of the command interpreter: its COPY command, done with host file calls and never by a
// host shell.
#include "dos_test_fixture.h"

#include "../disk_limit.h"

#include <unistd.h>

namespace dos_test {
namespace {

// Drives COMMAND.COM the way a DOS program does: run lays out the EXEC arguments in emulated
// memory, execute reduces the outcome to one number, and copy wraps a COPY command so that its
// output is discarded.
class CommandInterpreter : public DosMachine {
  protected:
    // EXEC (4B00h) of `program` with the command tail `tail`.
    pc::regs run(std::string_view program, std::string_view tail) {
        put_text(name_offset, program);
        uint32_t tail_at = pc::linear(data_segment, buffer_offset);
        // A command tail is a length byte, the text and a carriage return that the length leaves
        // out: "/c DIR" is stored as 6, six characters, 0Dh. The length has one byte, so a tail
        // must stay below 256 characters.
        pc::poke8(tail_at, uint8_t(tail.size()));
        pc::write_block(tail_at + 1, tail.data(), tail.size());
        pc::poke8(tail_at + 1 + uint32_t(tail.size()), 0x0D);
        uint32_t block = pc::linear(data_segment, block_offset);
        // The zeroed block leaves the environment word 0, which means the caller's environment,
        // and both FCB pointers empty. The far pointer to the tail follows at offset 2, offset
        // word first.
        pc::fill_block(block, 0, 14);
        pc::poke16(block + 2, buffer_offset);
        pc::poke16(block + 4, data_segment);
        pc::regs r;
        r.ax = 0x4B00;
        r.ds = data_segment;
        r.dx = name_offset;
        r.es = data_segment;
        r.bx = block_offset;
        return call(r);
    }

    // Reading the code also clears it, so a second call gives 0. All of AX is returned, so a
    // result of 1 also says that AH, the kind of termination, is 0 for a normal end.
    static uint16_t return_code() {
        pc::regs code;
        code.set_ah(0x4D);
        return call(code).ax;
    }

    // The return code of the program from 4Dh, or minus the EXEC error.
    int execute(std::string_view program, std::string_view tail) {
        pc::regs r = run(program, tail);
        // The sign tells the two failures apart: -2 means that EXEC did not find the program, 1
        // that the interpreter ran and its command failed.
        return r.carry() ? -int(r.ax) : return_code();
    }

    int copy(std::string_view command) {
        return execute("C:\\COMMAND.COM", "/c " + std::string(command) + " > NUL");
    }

    // The files a shell would have made had it seen the names.
    static std::vector<fs::path> shell_marks(const fs::path& folder) {
        std::vector<fs::path> marks;
        for (const char* mark : {"zelk_pwned_1", "zelk_pwned_2", "zelk_pwned_3", "zelk_pwned_4"})
            marks.push_back(folder / mark);
        return marks;
    }
};

TEST_F(CommandInterpreter, CopyTakesNamesWithShellMetacharactersLiterally) {
    fs::create_directories(drive / "dest");
    struct row {
        const char* host;
        const char* dos;
    };
    // Names that do not fit 8.3 are reached by alias: the space is dropped, ";" becomes "_", and
    // six characters are kept before "~1". "$(id).gif" and "it's.gif" fit and just change case.
    const row rows[] = {
        {"$(touch zelk_pwned_1).gif", "$(TOUC~1.GIF"},
        {";touch zelk_pwned_2;.gif", "_TOUCH~1.GIF"},
        {"`touch zelk_pwned_3`.gif", "`TOUCH~1.GIF"},
        {"$(id).gif", "$(ID).GIF"},
        {"it's.gif", "IT'S.GIF"},
    };
    // Each file holds its own host name, so a copy made from the wrong source shows up in the
    // content check.
    for (const row& r : rows)
        write_host(drive / r.host, std::string("picture ") + r.host);
    for (const row& r : rows) {
        EXPECT_EQ(copy(std::string("COPY C:\\") + r.dos + " C:\\DEST"), 0) << r.dos;
        EXPECT_EQ(dos_content(std::string("C:\\DEST\\") + r.dos), std::string("picture ") + r.host)
            << r.dos;
    }
    EXPECT_TRUE(fs::exists(drive / "dest" / "$(id).gif"));
    // A name DOS holds with "$(" and ")" in it, handed over as it stands.
    write_host(drive / "$(touc~2.gif", "plain");
    EXPECT_EQ(copy("COPY $(TOUC~2.GIF DEST\\$(TOUCH.GIF"), 0);
    EXPECT_EQ(read_host(drive / "dest" / "$(touch.gif"), "plain");

    char* cwd = getcwd(nullptr, 0);
    std::vector<fs::path> places{drive, drive / "dest", base, fs::path(cwd),
                                 fs::temp_directory_path()};
    // The buffer came from getcwd's own allocation. It can be freed here because the path in the
    // list has copied the text.
    std::free(cwd);
    for (const fs::path& place : places)
        for (const fs::path& mark : shell_marks(place))
            EXPECT_FALSE(fs::exists(mark)) << mark;
    EXPECT_TRUE(console.empty()); // all output went to NUL
}

TEST_F(CommandInterpreter, CopyToAFileNameOrWithoutRedirection) {
    write_host(drive / "cat.gif", "meow");
    fs::create_directories(other / "pics");
    EXPECT_EQ(copy("copy cat.gif d:\\pics\\kitten.gif"), 0);
    EXPECT_EQ(read_host(other / "pics" / "kitten.gif"), "meow");
    // Run without "> NUL", so the console holds the message of this copy alone. The trailing
    // backslash names a folder, and the copy keeps the source's name.
    EXPECT_EQ(execute("C:\\COMMAND.COM", "/C COPY C:\\CAT.GIF D:\\PICS\\"), 0);
    EXPECT_EQ(read_host(other / "pics" / "cat.gif"), "meow");
    EXPECT_EQ(console, "        1 file(s) copied\r\n");
    // The copy keeps the source's date and time.
    EXPECT_EQ(find_all("D:\\PICS\\CAT.GIF", 0).at(0).date, find_all("C:\\CAT.GIF", 0).at(0).date);
    EXPECT_EQ(find_all("D:\\PICS\\CAT.GIF", 0).at(0).time, find_all("C:\\CAT.GIF", 0).at(0).time);
}

TEST_F(CommandInterpreter, ACopyThatCannotBeMadeReturns1) {
    write_host(drive / "cat.gif", "meow");
    write_host(outside / "secret.txt", "secret");
    fs::create_directory_symlink(outside, drive / "link");
    EXPECT_EQ(copy("COPY C:\\MISSING.GIF C:\\"), 1);
    EXPECT_EQ(copy("COPY C:\\CAT.GIF C:\\NOWHERE\\"), 1);
    EXPECT_EQ(copy("COPY C:\\CAT.GIF C:\\"), 1); // onto itself
    EXPECT_EQ(copy("COPY C:\\CAT.GIF C:\\LINK"), 1);
    // ".." at the root stays at the root, so this looks for an OUTSIDE folder within C:, where
    // there is none.
    EXPECT_EQ(copy("COPY C:\\CAT.GIF C:\\..\\OUTSIDE\\X.GIF"), 1);
    EXPECT_EQ(copy("COPY C:\\LINK\\SECRET.TXT C:\\"), 1);
    EXPECT_EQ(copy("COPY A:\\CAT.GIF C:\\"), 1); // the floppy drive is not ready
    // Still intact after the copy onto itself, which must be refused before the target is
    // truncated.
    EXPECT_EQ(read_host(drive / "cat.gif"), "meow");
    EXPECT_FALSE(fs::exists(drive / "secret.txt"));
    EXPECT_EQ(std::distance(fs::directory_iterator(outside), fs::directory_iterator()), 1);
    EXPECT_TRUE(console.empty());
}

TEST_F(CommandInterpreter, ACopyOverAFileReplacesItOnlyWhenComplete) {
    write_host(drive / "big.gif", std::string(20000, 'b'));
    fs::create_directories(other / "pics");
    write_host(other / "pics" / "Big.Gif", "the old copy");
    const fs::perms bits = fs::perms::owner_read | fs::perms::owner_write;
    fs::permissions(other / "pics" / "Big.Gif", bits);
    auto names = [&] {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(other / "pics"))
            out.push_back(e.path().filename().string());
        return out;
    };
    {
        test_support::disk_limit full(5000);
        EXPECT_EQ(execute("C:\\COMMAND.COM", "/C COPY C:\\BIG.GIF D:\\PICS"), 1);
    }
    EXPECT_NE(console.find("Insufficient disk space"), std::string::npos) << console;
    EXPECT_EQ(read_host(other / "pics" / "Big.Gif"), "the old copy");
    // Comparing the whole listing also catches a second file under another spelling, such as
    // "big.gif" beside "Big.Gif".
    EXPECT_EQ(names(), std::vector<std::string>{"Big.Gif"}) << "no temporary left";
    // The copy that succeeds takes the old file's host name and permission bits.
    EXPECT_EQ(copy("COPY C:\\BIG.GIF D:\\PICS"), 0);
    EXPECT_EQ(read_host(other / "pics" / "Big.Gif"), std::string(20000, 'b'));
    EXPECT_EQ(names(), std::vector<std::string>{"Big.Gif"});
    EXPECT_EQ(fs::status(other / "pics" / "Big.Gif").permissions(), bits);
}

TEST_F(CommandInterpreter, ACommandLineItDoesNotUnderstandReturns1) {
    for (const char* tail : {"/c DIR", "/c COPY A.GIF+B.GIF C.GIF", "COPY A.GIF B.GIF",
                             "/c COPY A.GIF B.GIF > OUT.TXT", "/c COPY A.GIF B.GIF | MORE", "",
                             "/c rm -rf / ; COPY A.GIF B.GIF"}) {
        // Output accumulates in the console, and the comparison below is exact.
        console.clear();
        EXPECT_EQ(execute("C:\\COMMAND.COM", tail), 1) << tail;
        EXPECT_EQ(console, "Bad command or file name\r\n") << tail;
    }
    EXPECT_FALSE(fs::exists(drive / "out.txt"));
    // The return code is handed out once.
    ASSERT_FALSE(run("C:\\COMMAND.COM", "/c DIR").carry());
    EXPECT_EQ(return_code(), 1);
    EXPECT_EQ(return_code(), 0);
}

TEST_F(CommandInterpreter, OnlyTheCommandInterpreterCanBeExecuted) {
    write_host(drive / "other.exe", "MZ");
    // The file exists, so -2 (file not found) comes from the program's name and not from a missing
    // file.
    EXPECT_EQ(execute("C:\\OTHER.EXE", "/c COPY A B"), -2);
    EXPECT_EQ(execute("C:\\DOS\\COMMAND.COM", "/c COPY A B"), -2);
    // EXEC accepts the relative name. The 1 is the failed copy, as there is no file A.
    EXPECT_EQ(execute("command.com", "/c COPY A B"), 1); // from C:\ it is the same program
}

} // namespace
} // namespace dos_test
