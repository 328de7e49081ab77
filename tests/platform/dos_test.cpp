// Int 21h: handles and files, folders and drives, the floppy drives' critical error, memory
// blocks, the process, and the console.
#include "dos_test_fixture.h"

#include "../disk_limit.h"

#include "platform/clock.h"
#include "platform/machine.h"

namespace dos_test {
namespace {

// Drives the DOS services as a guest program would: a test fills a register set, issues the call,
// then compares the returned registers, guest memory and the host folder behind the drive. Names
// and data pass through fixed offsets in one data segment, so a later call can overwrite what an
// earlier one left there. Failures come back as DOS error numbers, negated by the helpers that
// otherwise return a handle. Two derived fixtures extend the common one: the first records
// critical-error calls and chooses their answer, the second starts the complete machine on top of
// the DOS setup.
pc::regs with_handle(uint8_t function, int handle) {
    pc::regs r;
    r.set_ah(function);
    r.bx = uint16_t(handle);
    return r;
}

// ---- files and handles --------------------------------------------------------------------------

// CX bytes from the file pointer of the handle, as a string (empty on an error).
std::string read_some(int handle, uint16_t count) {
    pc::regs r = with_handle(0x3F, handle);
    r.cx = count;
    r.ds = data_segment;
    r.dx = buffer_offset;
    r = call(r);
    // An error and the end of the file both give an empty string, so a caller that must tell them
    // apart has to look at the carry flag itself.
    if (r.carry()) return {};
    // AX is the number of bytes really read, which may be less than CX: 100 bytes asked for at
    // 39990 of a 40000-byte file give 10.
    std::string part(r.ax, '\0');
    pc::read_block(pc::linear(data_segment, buffer_offset), part.data(), part.size());
    return part;
}

// AL stays 0, so the position counts from the start of the file, with its high word in CX and its
// low word in DX. The assertion leaves just this helper when it fails; the calling test runs on.
void seek_to(int handle, uint32_t position) {
    pc::regs seek = with_handle(0x42, handle);
    seek.cx = uint16_t(position >> 16);
    seek.dx = uint16_t(position);
    ASSERT_FALSE(call(seek).carry());
}

TEST_F(DosMachine, AFileIsWrittenSoughtReadCutAndStampedThroughItsHandle) {
    int handle = create_file("DATA.BIN");
    ASSERT_EQ(handle, 5); // 0-4 are the standard handles
    EXPECT_EQ(write_file(handle, "0123456789"), 10);

    pc::regs seek = with_handle(0x42, handle);
    seek.set_al(2);
    seek.cx = 0xFFFF; // -4 from the end
    seek.dx = 0xFFFC;
    seek = call(seek);
    ASSERT_FALSE(seek.carry());
    // DX:AX is the new position from the start of the file: 10 bytes less 4 is 6, and the read
    // that follows begins there.
    EXPECT_EQ(seek.dx << 16 | seek.ax, 6);
    EXPECT_EQ(read_all(handle), "6789");
    // The registers are built afresh because the previous answer overwrote AX and DX.
    seek = with_handle(0x42, handle);
    seek.set_al(0);
    seek.dx = 3;
    call(seek);
    EXPECT_EQ(write_file(handle, ""), 0); // CX = 0 cuts the file here
    close_file(handle);
    // The host file is read after the close, since a created file has its name from then on. The
    // pointer stood at 3 when the file was cut, so three bytes remain.
    EXPECT_EQ(read_host(drive / "data.bin"), "012");

    handle = open_file("DATA.BIN", 0);
    ASSERT_GE(handle, 0);
    pc::regs write = with_handle(0x40, handle);
    write.cx = 1;
    write.ds = data_segment;
    write.dx = buffer_offset;
    EXPECT_EQ(error_of(call(write)), 5); // opened for reading only
    pc::regs stamp = with_handle(0x57, handle);
    stamp.set_al(1);
    // The time packs hours from bit 11 and minutes from bit 5, with seconds halved below them:
    // 20480 + 960 = 21440. The date does the same with years since 1980 from bit 9 and months from
    // bit 5: 10240 + 64 + 29 = 10333.
    stamp.cx = 10 << 11 | 30 << 5;               // 10:30:00
    stamp.dx = (2000 - 1980) << 9 | 2 << 5 | 29; // 29 February 2000
    // carry_error is what error_of gives here for a call that succeeded; the numbers of DOS errors
    // stand for failures. Stamping works although the handle was opened for reading.
    ASSERT_EQ(error_of(call(stamp)), carry_error);
    close_file(handle);
    std::vector<found> entry = find_all("DATA.BIN", 0);
    ASSERT_EQ(entry.size(), 1u);
    EXPECT_EQ(entry[0].time, stamp.cx);
    EXPECT_EQ(entry[0].date, stamp.dx);
    EXPECT_EQ(entry[0].size, 3u);
}

// Reads in pieces of every size, across the blocks DOS reads ahead, backwards and past the end,
// give the file's bytes; a write or a truncation through another handle is seen at once.
TEST_F(DosMachine, ReadsGiveTheBytesTheFileHoldsNow) {
    std::string content(40000, '\0');
    // i * 7 alone repeats every 256 bytes; the i / 251 term shifts the pattern, so a block
    // delivered from the wrong offset does not match. Byte 0 is 0, while byte 256 is 1.
    for (size_t i = 0; i < content.size(); ++i)
        content[i] = char(i * 7 + i / 251);
    write_host(drive / "big.bin", content);
    int reader = open_file("BIG.BIN", 0);
    ASSERT_GE(reader, 0);

    struct piece {
        uint32_t at;
        uint16_t count;
    };
    // The pieces share one handle and their order matters: what one read leaves buffered is what
    // the next one meets. The piece at 16380 straddles offset 16384, and the one at 100 goes
    // backwards.
    for (piece p : {piece{0, 1},
                    {1, 3000},
                    {3001, 16000},
                    {16380, 10},
                    {39990, 100},
                    {40000, 5},
                    {45000, 5},
                    {100, 3071},
                    {20000, 3072},
                    // Reads of a sector buffer or more that the bytes read ahead do not hold
                    // come from the host straight; what follows them is read anew.
                    {2, 20000},
                    {20002, 100},
                    {19000, 1000},
                    {30000, 16384},
                    {0, 1},
                    {0, 16384},
                    {16384, 40000}}) {
        seek_to(reader, p.at);
        // substr throws when its start lies past the end, so 45000 is clamped to 40000 and the
        // expected string is empty. A count that runs past the end is shortened by substr itself.
        size_t from = std::min<size_t>(p.at, content.size());
        EXPECT_EQ(read_some(reader, p.count), content.substr(from, p.count)) << "at " << p.at;
    }

    int writer = open_file("BIG.BIN", 1);
    ASSERT_GE(writer, 0);
    seek_to(writer, 20100);
    EXPECT_EQ(write_file(writer, "changed"), 7);
    // The reader starts two bytes before the change and reads 2 + 7 + 2 bytes, so stale data on
    // either side of the seven changed ones would show.
    seek_to(reader, 20098);
    EXPECT_EQ(read_some(reader, 11),
              content.substr(20098, 2) + "changed" + content.substr(20107, 2));
    seek_to(reader, 20000);
    // This read is long enough to run from 20000 to the end of the file: 100 old bytes, 7 changed
    // ones and the 19893 after them.
    EXPECT_EQ(read_some(reader, 20000),
              content.substr(20000, 100) + "changed" + content.substr(20107));

    // A file created over it takes the name when it is closed, and a new opening reads it.
    int cutter = create_file("BIG.BIN");
    ASSERT_GE(cutter, 0);
    EXPECT_EQ(write_file(cutter, "short"), 5);
    // The reader was opened before the file was created anew, so it goes on seeing the old
    // content, including the change made through the writer.
    seek_to(reader, 20098);
    EXPECT_EQ(read_some(reader, 11),
              content.substr(20098, 2) + "changed" + content.substr(20107, 2));
    for (int handle : {reader, writer, cutter})
        close_file(handle);
    int again = open_file("BIG.BIN", 0);
    ASSERT_GE(again, 0);
    EXPECT_EQ(read_some(again, 10), "short");
    close_file(again);
}

// A file 3Ch creates takes its name only when it is closed after writes that all succeeded; until
// then the name keeps what it held, and a replaced file keeps its host name and permission bits.
TEST_F(DosMachine, ACreatedFileTakesItsNameOnlyWhenItIsComplete) {
    struct row {
        const char* what;
        bool old_file;  // "Old.Gif" is there before
        bool full_disk; // the writes fail
        bool deleted;   // 41h of the name before the close
        // The error 3Eh must answer with. It is 5 in the rows where the new bytes do not get the
        // name.
        uint16_t close_error;
        const char* after; // the file's bytes after the close; nullptr: no file
    };
    const row rows[] = {
        {"complete, over a file", true, false, false, carry_error, "the new bytes"},
        {"complete, a new name", false, false, false, carry_error, "the new bytes"},
        {"a full disk, over a file", true, true, false, 5, "old"},
        {"a full disk, a new name", false, true, false, 5, nullptr},
        {"deleted before the close, over a file", true, false, true, 5, "old"},
        {"deleted before the close, a new name", false, false, true, 5, nullptr},
    };
    // The mode is 0640, which differs from the 0644 a new file gets under the common umask of 022,
    // so bits that were not carried over would be noticed.
    const fs::perms bits = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
    for (const row& r : rows) {
        // The drive is emptied for each row because the whole listing is compared below, and a
        // leftover of the row before would fail it.
        fs::remove_all(drive);
        fs::create_directories(drive);
        if (r.old_file) {
            write_host(drive / "Old.Gif", "old");
            fs::permissions(drive / "Old.Gif", bits);
        }
        int handle = create_file("OLD.GIF");
        ASSERT_GE(handle, 0) << r.what;
        {
            // The guard lives in a block of its own so that it is gone before the close. With the
            // limit at 4, the 13-byte write comes back short with 4.
            test_support::disk_limit full(r.full_disk ? 4 : RLIM_INFINITY);
            EXPECT_EQ(write_file(handle, "the new bytes"), r.full_disk ? 4 : 13) << r.what;
        }
        EXPECT_EQ(read_host(drive / "Old.Gif"), r.old_file ? "old" : "") << r.what << ": not yet";
        // The deletion must succeed even in the last row, where the name has not yet appeared on
        // the host. In the row over a file it discards the new bytes, and the old file stays.
        if (r.deleted) {
            EXPECT_EQ(error_of(call(named(0x41, "OLD.GIF"))), carry_error) << r.what;
        }
        // The close is issued by hand because its error number is what the row checks.
        pc::regs close;
        close.set_ah(0x3E);
        close.bx = uint16_t(handle);
        EXPECT_EQ(error_of(call(close)), r.close_error) << r.what;
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(drive))
            names.push_back(e.path().filename().string());
        // A replaced file keeps the spelling it had on the host, while a new one gets its DOS name
        // in lower case.
        std::string host = r.old_file ? "Old.Gif" : "old.gif";
        EXPECT_EQ(names, r.after ? std::vector<std::string>{host} : std::vector<std::string>{})
            << r.what << ": the host name as it stood, and no temporary left";
        // A null pointer must not reach the comparison with a std::string below.
        if (!r.after) continue;
        EXPECT_EQ(read_host(drive / host), r.after) << r.what;
        if (r.old_file) {
            EXPECT_EQ(fs::status(drive / host).permissions(), bits) << r.what;
        }
    }
}

TEST_F(DosMachine, FileCallsFailWithTheErrorsDosGives) {
    fs::create_directories(drive / "pics");
    write_host(drive / "a.gif", "a");
    EXPECT_EQ(open_file("MISSING.GIF"), -2);
    // A missing folder on the way gives 3, while a missing last name in a folder that exists gives
    // 2. A file used as a folder counts as a missing path too.
    EXPECT_EQ(open_file("NOWHERE\\A.GIF"), -3);
    EXPECT_EQ(open_file("A.GIF\\B.GIF"), -3);
    EXPECT_EQ(open_file("PICS"), -5);
    EXPECT_EQ(open_file("A.GIF", 3), -0x0C);
    // Handle 12 lies within the table but is not open, and 200 lies beyond its twenty entries;
    // both give 6.
    EXPECT_EQ(error_of(call(with_handle(0x3E, 12))), 6);
    EXPECT_EQ(error_of(call(with_handle(0x3F, 200))), 6);
    EXPECT_EQ(error_of(call(named(0x41, "MISSING.GIF"))), 2);
    // Deleting a folder by 41h answers as if no such file existed, unlike opening it, which gives
    // 5.
    EXPECT_EQ(error_of(call(named(0x41, "PICS"))), 2);
    EXPECT_EQ(error_of(call(named(0x39, "PICS"))), 5);
    EXPECT_EQ(error_of(call(named(0x39, "NOWHERE\\NEW"))), 3);
    EXPECT_EQ(error_of(call(named(0x3B, "A.GIF"))), 3);
    pc::regs r;
    r.set_ah(0x6C); // not a function of this DOS
    EXPECT_EQ(error_of(call(r)), 1);
}

TEST_F(DosMachine, AProcessHasTwentyHandles) {
    write_host(drive / "a.gif", "a");
    std::vector<int> handles;
    // The loop ends at the first negative result, so it needs the handle table to fill up: 20
    // entries less the 5 standard ones leave 15.
    for (int handle = open_file("A.GIF"); handle >= 0; handle = open_file("A.GIF"))
        handles.push_back(handle);
    ASSERT_EQ(handles.size(), 15u); // 5 to 19
    EXPECT_EQ(handles.front(), 5);
    EXPECT_EQ(handles.back(), 19);
    EXPECT_EQ(open_file("A.GIF"), -4);
    EXPECT_EQ(create_file("NEW.GIF"), -4);
    // The create call must fail before it touches the host folder.
    EXPECT_FALSE(fs::exists(drive / "new.gif"));
    close_file(7);
    // The lowest free entry is handed out, so the one just closed comes back.
    EXPECT_EQ(open_file("A.GIF"), 7);
}

TEST_F(DosMachine, DevicesAnswerByNameInAnyFolder) {
    fs::create_directories(drive / "pics");
    int nul = open_file("C:\\PICS\\NUL", 2);
    ASSERT_GE(nul, 0);
    EXPECT_EQ(write_file(nul, "gone"), 4);
    EXPECT_EQ(read_all(nul), "");
    pc::regs info = with_handle(0x44, nul);
    // Bit 7 of the device word marks a character device; for a file it is clear.
    EXPECT_EQ(call(info).dx & 0x80, 0x80);
    close_file(nul);
    // The extension does not count: CON.TXT is still the console, and no host file appears.
    int con = create_file("CON.TXT");
    ASSERT_GE(con, 0);
    EXPECT_EQ(write_file(con, "shown\r\n"), 7);
    EXPECT_EQ(console, "shown\r\n");
    EXPECT_FALSE(fs::exists(drive / "con.txt"));
    EXPECT_EQ(write_file(1, "out"), 3); // standard output is the console too
    EXPECT_EQ(console, "shown\r\nout");
    int file = create_file("FILE.TXT");
    // 0x42 is bit 6, set while the file is unwritten, plus drive number 2 counted from A: as 0.
    EXPECT_EQ(call(with_handle(0x44, file)).dx, 0x0042); // drive C:, not yet written
}

TEST_F(DosMachine, RenameMovesFilesWithinOneDrive) {
    fs::create_directories(drive / "pics");
    write_host(drive / "longfilename.gif", "long");
    write_host(drive / "b.gif", "b");
    pc::regs r = named(0x56, "LONGFI~1.GIF");
    r.es = data_segment;
    r.di = second_name_offset;
    put_text(second_name_offset, "PICS\\Short.GIF");
    ASSERT_EQ(error_of(call(r)), carry_error);
    EXPECT_EQ(read_host(drive / "pics" / "short.gif"), "long");

    // r still points at both name buffers, so changing the text there is enough to set up the next
    // rename.
    put_text(name_offset, "B.GIF");
    put_text(second_name_offset, "PICS\\SHORT.GIF");
    EXPECT_EQ(error_of(call(r)), 5); // the new name exists
    put_text(second_name_offset, "D:\\B.GIF");
    EXPECT_EQ(error_of(call(r)), 0x11);
    put_text(name_offset, "NONE.GIF");
    put_text(second_name_offset, "C.GIF");
    EXPECT_EQ(error_of(call(r)), 2);
    EXPECT_EQ(read_host(drive / "b.gif"), "b");
}

// ---- folders and drives -------------------------------------------------------------------------

TEST_F(DosMachine, TheCurrentDirectoryStartsWhereTheHostStartedAndFollows3bh) {
    fs::create_directories(drive / "pics" / "cats");
    write_host(drive / "pics" / "cats" / "tom.gif", "tom");
    // The folders have to exist before this restart, which makes PICS the current directory of C:.
    start(drive / "pics");
    pc::regs r;
    r.set_ah(0x47);
    r.ds = data_segment;
    r.si = buffer_offset;
    pc::regs answer = call(r);
    ASSERT_EQ(error_of(answer), carry_error);
    EXPECT_EQ(answer.ax, 0x0100);
    // The path comes back without a drive letter or a leading backslash, so the root is an empty
    // string.
    EXPECT_EQ(text_at(data_segment, buffer_offset), "PICS");
    EXPECT_EQ(dos_content("CATS\\TOM.GIF"), "tom");

    ASSERT_EQ(error_of(call(named(0x3B, "cats"))), carry_error);
    call(r);
    EXPECT_EQ(text_at(data_segment, buffer_offset), "PICS\\CATS");
    EXPECT_EQ(dos_content("TOM.GIF"), "tom");
    // Removing the current directory has its own error, 10h, although CATS holds a file as well.
    EXPECT_EQ(error_of(call(named(0x3A, "C:\\PICS\\CATS"))), 0x10);
    EXPECT_EQ(error_of(call(named(0x3A, "C:\\PICS"))), 5); // not empty
    ASSERT_EQ(error_of(call(named(0x3B, "\\"))), carry_error);
    fs::create_directories(drive / "empty");
    EXPECT_EQ(error_of(call(named(0x3A, "EMPTY"))), carry_error);
    EXPECT_FALSE(fs::exists(drive / "empty"));

    // Each drive keeps its own current directory; 0Eh changes the drive.
    pc::regs select;
    select.set_ah(0x0E);
    // 0Eh counts A: as 0, so 3 is D:. 47h counts A: as 1 and takes 0 for the current drive, which
    // is why 3 means C: further down.
    select.set_dl(3);
    EXPECT_GE(call(select).al(), 5);
    pc::regs which;
    which.set_ah(0x19);
    EXPECT_EQ(call(which).al(), 3);
    r.set_dl(3); // C:
    call(r);
    EXPECT_EQ(text_at(data_segment, buffer_offset), "");
}

TEST_F(DosMachine, ADriveThatDoesNotExistAnswersError0fh) {
    pc::regs r;
    r.set_ah(0x47);
    r.set_dl(17); // Q:
    r.ds = data_segment;
    r.si = buffer_offset;
    EXPECT_EQ(error_of(call(r)), 0x0F);
    EXPECT_EQ(open_file("Q:\\X.GIF"), -0x0F);
    EXPECT_EQ(error_of(call(named(0x3B, "Q:\\"))), 0x0F);
    EXPECT_EQ(error_of(call(named(0x4E, "Q:*.*"))), 0x0F);
    EXPECT_EQ(open_file("1:\\X.GIF"), -0x0F);
    pc::regs space;
    space.set_ah(0x36);
    space.set_dl(17);
    // 36h reports a bad drive through AX = FFFFh, so the test looks there for the failure.
    EXPECT_EQ(call(space).ax, 0xFFFF);
    pc::regs select;
    select.set_ah(0x0E);
    select.set_dl(16);
    call(select);
    pc::regs which;
    which.set_ah(0x19);
    // Selecting Q:, number 16 here, changes nothing and C: stays current.
    EXPECT_EQ(call(which).al(), 2);
}

TEST_F(DosMachine, FreeSpaceReportsTheHostFolderInDosUnits) {
    pc::regs r;
    r.set_ah(0x36);
    r = call(r);
    EXPECT_EQ(r.ax, 64);  // sectors per cluster
    EXPECT_EQ(r.cx, 512); // bytes per sector
    // BX holds the free clusters and DX the total. At 64 sectors of 512 bytes a cluster is 32 KB,
    // so the 16-bit counts reach just under 2 GB.
    EXPECT_LE(r.bx, r.dx);
    EXPECT_GT(r.dx, 0);
}

// ---- the floppy drives: critical error ----------------------------------------------------------

struct critical_call {
    // AL is the drive, counted from A: as 0. In AH, bit 15 of the word is clear for a disk error,
    // bits 11 to 13 show which answers are allowed, and bit 8 marks a write.
    uint16_t ax;
    uint16_t di;
};

class Floppy : public DosMachine {
  protected:
    std::vector<critical_call> calls;
    // What the handler returns in AL: 0 ignores, 1 retries, 2 aborts and 3 fails the call. It is
    // read at the time of the call, so a test may change it after installing the handler.
    uint8_t answer = 3;

    // The routine captures this fixture object, so it must not be called once the object is gone.
    void install_handler() {
        pc::set_vector(0x24, pc::install_routine(
                                 [this](pc::regs& r) {
                                     calls.push_back({r.ax, r.di});
                                     r.set_al(answer);
                                 },
                                 true));
    }

    pc::regs current_directory_of(uint8_t drive_number) {
        pc::regs r;
        r.set_ah(0x47);
        r.set_dl(drive_number);
        r.ds = data_segment;
        r.si = buffer_offset;
        return call(r);
    }
};

TEST_F(Floppy, ADriveWithoutADiskAsksTheCriticalErrorHandler) {
    struct row {
        uint8_t answer;
        size_t calls; // retries are bounded
    };
    // Failing and ignoring both end the call after one question. Retrying asks four times in all
    // and then gives the same error, so a handler that always retries cannot hang the call.
    for (row expected : {row{3, 1}, row{0, 1}, row{1, 4}}) {
        calls.clear();
        answer = expected.answer;
        install_handler();
        EXPECT_EQ(error_of(current_directory_of(1)), 0x15) << int(expected.answer);
        ASSERT_EQ(calls.size(), expected.calls) << int(expected.answer);
        EXPECT_EQ(calls[0].ax & 0xFF, 0);        // drive A:
        EXPECT_EQ(calls[0].ax & 0x8000, 0);      // a disk error
        EXPECT_EQ(calls[0].ax & 0x3800, 0x3800); // ignore, retry and fail allowed
        EXPECT_EQ(calls[0].di & 0xFF, 2);        // drive not ready
    }
    calls.clear();
    answer = 3;
    EXPECT_EQ(open_file("B:\\PIC.GIF"), -0x15);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].ax & 0xFF, 1);
    calls.clear();
    EXPECT_EQ(create_file("B:\\PIC.GIF"), -0x15);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].ax & 0x0100, 0x0100); // a write
}

TEST_F(Floppy, TheDefaultHandlerFailsTheCallAndAbortEndsTheProcess) {
    EXPECT_EQ(error_of(current_directory_of(2)), 0x15);
    answer = 2;
    install_handler();
    // Abort does not return to the caller: the process end travels out of the call as an
    // exception.
    EXPECT_THROW(current_directory_of(1), pc::process_exit);
    ASSERT_EQ(calls.size(), 1u);
}

// ---- memory -------------------------------------------------------------------------------------

TEST_F(DosMachine, MemoryBlocksComeFromTheArenaAndFailuresGiveTheLargest) {
    pc::regs r;
    r.set_ah(0x48);
    // No arena holds FFFFh paragraphs, so the call must fail and give the largest free block in
    // BX.
    r.bx = 0xFFFF;
    r = call(r);
    ASSERT_TRUE(r.carry());
    EXPECT_EQ(r.ax, 8);
    uint16_t largest = r.bx;
    EXPECT_EQ(largest, pc::arena_largest_free());
    // 1000h paragraphs are 64 KB.
    EXPECT_GT(largest, 0x1000);

    r = pc::regs{};
    r.set_ah(0x48);
    r.bx = 0x100;
    r = call(r);
    ASSERT_FALSE(r.carry());
    uint16_t block = r.ax;
    r = pc::regs{};
    r.set_ah(0x4A);
    r.es = block;
    r.bx = 0xFFFF;
    r = call(r);
    ASSERT_TRUE(r.carry());
    EXPECT_EQ(r.ax, 8);
    EXPECT_EQ(r.bx, largest); // its own paragraphs and all that follows it
    r = pc::regs{};
    r.set_ah(0x49);
    r.es = block;
    EXPECT_EQ(error_of(call(r)), carry_error);
    // r was not overwritten by the first call, so this frees the same block a second time, which
    // gives 9.
    EXPECT_EQ(error_of(call(r)), 9);
}

// ---- the process --------------------------------------------------------------------------------

TEST_F(DosMachine, EndOfProcessUnwindsWithItsStatusAndPutsBackTheVectors) {
    pc::far_ptr dos_break = pc::get_vector(0x23);
    pc::set_vector(0x23, pc::install_routine([](pc::regs&) {}, true));
    write_host(drive / "a.gif", "a");
    ASSERT_GE(open_file("A.GIF"), 0);
    pc::regs r;
    // The low byte is the exit status: 2Ah is 42.
    r.ax = 0x4C2A;
    try {
        call(r);
        FAIL() << "4Ch returned";
    } catch (const pc::process_exit& e) {
        EXPECT_EQ(e.status, 42);
    }
    EXPECT_EQ(pc::get_vector(0x23), dos_break);
}

TEST_F(DosMachine, ThePspHoldsTheEnvironmentWithComspecAndTheProgramPath) {
    write_host(drive / "zelk", "");
    start(drive, (drive / "zelk").string());
    pc::regs r;
    r.set_ah(0x62);
    uint16_t psp = call(r).bx;
    // The PSP begins with the bytes CD 20, an INT 20h instruction, read here as a little-endian
    // word.
    EXPECT_EQ(pc::peek16(pc::linear(psp, 0)), 0x20CD);
    uint16_t environment = pc::peek16(pc::linear(psp, 0x2C));
    std::vector<std::string> strings;
    uint16_t at = 0;
    // An empty string ends the list, leaving at on its zero byte. The two strings take 23 and 9
    // bytes, so at is 32, the count word lies at 33 and the program path at 35.
    for (std::string s = text_at(environment, at); !s.empty(); s = text_at(environment, at)) {
        strings.push_back(s);
        at = uint16_t(at + s.size() + 1);
    }
    EXPECT_EQ(strings, (std::vector<std::string>{"COMSPEC=C:\\COMMAND.COM", "PATH=C:\\"}));
    EXPECT_EQ(pc::peek16(pc::linear(environment, uint16_t(at + 1))), 1);
    EXPECT_EQ(text_at(environment, uint16_t(at + 3)), "C:\\ZELK");

    std::vector<std::string> arguments{"/R", "PIC.GIF"};
    pc::dos::set_command_line(arguments);
    // The tail is a space before each argument: 1 + 2 + 1 + 7 = 11 bytes. The carriage return at
    // 81h + 11 = 8Ch is not part of the count.
    EXPECT_EQ(pc::peek8(pc::linear(psp, 0x80)), 11);
    std::string tail(11, '\0');
    pc::read_block(pc::linear(psp, 0x81), tail.data(), tail.size());
    EXPECT_EQ(tail, " /R PIC.GIF");
    EXPECT_EQ(pc::peek8(pc::linear(psp, 0x8C)), 0x0D);

    // The DTA starts in the PSP.
    r = pc::regs{};
    r.set_ah(0x2F);
    r = call(r);
    EXPECT_EQ(r.es, psp);
    EXPECT_EQ(r.bx, 0x80);
}

// With every letter mapped and none reaching the program's folder, the path the environment
// names for the program still reads the program's file: DOS loaded it from there.
TEST_F(DosMachine, TheProgramFileReadsUnderItsPathWhenNoDriveReachesIt) {
    write_host(outside / "zelk", "MZ the program");
    pc::reset_memory();
    pc::arena_reset(0x2A00, 0xA000);
    pc::machine_setup setup;
    setup.drives = {{'C', drive.string()}, {'D', other.string()}};
    // Every letter from E to Z gets a folder of its own, so no letter is left through which the
    // program's folder could be reached.
    for (char letter = 'E'; letter <= 'Z'; ++letter) {
        fs::create_directories(other / std::string(1, letter));
        setup.drives.push_back({letter, (other / std::string(1, letter)).string()});
    }
    setup.current_folder = drive.string();
    setup.program_file = (outside / "zelk").string();
    pc::dos::reset(setup);
    pc::regs r;
    r.set_ah(0x62);
    uint16_t environment = pc::peek16(pc::linear(call(r).bx, 0x2C));
    uint16_t at = 0;
    for (std::string s = text_at(environment, at); !s.empty(); s = text_at(environment, at))
        at = uint16_t(at + s.size() + 1);
    std::string program = text_at(environment, uint16_t(at + 3));
    // The host file has no extension, yet the environment names it with .EXE, so the path has to
    // be resolved specially.
    EXPECT_EQ(program, "C:\\ZELK.EXE");
    EXPECT_EQ(dos_content(program), "MZ the program");
    EXPECT_EQ(dos_content("c:zelk.exe"), "MZ the program") << "the same path, written otherwise";
    EXPECT_EQ(open_file(program, 2), -2) << "for reading only";
    // The special path covers the program alone; another name in the same place is still missing.
    EXPECT_EQ(dos_content("C:\\OTHER.EXE"), "error 2");
    EXPECT_TRUE(names_found("*.*", 0).empty()) << "and no listing shows it";
}

// Adds nothing to the fixture; it gives the test below a suite name of its own.
class DosProgram : public DosMachine {};

// A ZELK.EXE of the folder does not stand in for the program under the path its environment
// names (its check read that file and refused to run); it is listed, and writing reaches it.
TEST_F(DosProgram, ItsPathReadsTheProgramWhateverTheFolderHoldsUnderThatName) {
    write_host(outside / "zelk", "MZ the program");
    write_host(drive / "zelk.exe", "MZ another program");
    start(drive, (outside / "zelk").string());
    EXPECT_EQ(dos_content("C:\\ZELK.EXE"), "MZ the program");
    EXPECT_EQ(names_found("*.EXE", 0), std::vector<std::string>{"ZELK.EXE"});
    // The access mode decides which file the name means: opened for reading and writing it is the
    // folder's own file, while the read above got the program.
    int handle = open_file("ZELK.EXE", 2);
    ASSERT_GE(handle, 0);
    EXPECT_EQ(read_all(handle), "MZ another program");
    close_file(handle);
}

TEST_F(DosMachine, VectorsVersionAndBreakState) {
    pc::regs r;
    r.ax = 0x2560;
    r.ds = 0x1234;
    r.dx = 0x5678;
    call(r);
    r = pc::regs{};
    r.ax = 0x3560;
    r = call(r);
    // 25h takes the address in DS:DX, but 35h returns it in ES:BX.
    EXPECT_EQ(r.es, 0x1234);
    EXPECT_EQ(r.bx, 0x5678);
    r = pc::regs{};
    r.set_ah(0x30);
    // AL is the major version and AH the minor one, so this is 5.0.
    EXPECT_EQ(call(r).ax, 0x0005);
    r = pc::regs{};
    r.ax = 0x3301;
    r.set_dl(1);
    call(r);
    r.ax = 0x3300;
    // DL is cleared first, so a 1 afterwards can come from nowhere but the call.
    r.set_dl(0);
    EXPECT_EQ(call(r).dl(), 1);
    r = pc::regs{};
    r.ax = 0x3700;
    EXPECT_EQ(call(r).dl(), '/');
}

// ---- the console --------------------------------------------------------------------------------

TEST_F(DosMachine, CharacterOutputReachesTheEchoWithTabsExpanded) {
    put_text(name_offset, "Not enough memory\r\n$ignored");
    pc::regs r;
    r.set_ah(0x09);
    r.ds = data_segment;
    r.dx = name_offset;
    call(r);
    r = pc::regs{};
    r.set_ah(0x02);
    for (char c : std::string("ab\tc")) {
        r.set_dl(uint8_t(c));
        call(r);
    }
    // The line break puts the column at 0, and after "ab" it is 2, so the tab adds six spaces to
    // reach column 8. The dollar sign ends the first text and is not shown.
    EXPECT_EQ(console, "Not enough memory\r\nab      c");
}

TEST_F(DosMachine, KeyboardInputExtendedKeysAndLineEditing) {
    pc::keyboard::push('y', 0x15);
    pc::keyboard::push(0, 0x3B); // F1
    pc::regs r;
    r.set_ah(0x01);
    EXPECT_EQ(call(r).al(), 'y');
    r.set_ah(0x08);
    // An extended key takes two calls: the first gives 0, the second the scan code.
    EXPECT_EQ(call(r).al(), 0);
    EXPECT_EQ(call(r).al(), 0x3B);
    // 01h echoes what it reads and 08h does not, so F1 leaves no trace.
    EXPECT_EQ(console, "y");

    r.set_ah(0x06);
    r.set_dl(0xFF);
    EXPECT_NE(call(r).flags & pc::flag_zero, 0); // nothing waiting

    for (char c : std::string("abx\bc\r"))
        pc::keyboard::push(uint8_t(c), 0);
    uint32_t buffer = pc::linear(data_segment, buffer_offset);
    // The first byte of the buffer is its capacity, carriage return included. The call fills in
    // the second byte with the length, which leaves the carriage return out: 3 here, as the
    // backspace removes the x.
    pc::poke8(buffer, 10);
    r = pc::regs{};
    r.set_ah(0x0A);
    r.ds = data_segment;
    r.dx = buffer_offset;
    call(r);
    EXPECT_EQ(pc::peek8(buffer + 1), 3);
    std::string line(4, '\0');
    pc::read_block(buffer + 2, line.data(), line.size());
    EXPECT_EQ(line, "abc\r");
}

TEST_F(DosMachine, CtrlCCallsInt23hWhereDosChecksForIt) {
    int breaks = 0;
    pc::set_vector(0x23, pc::install_routine([&breaks](pc::regs&) { ++breaks; }, true));
    pc::keyboard::push(0x03, 0x2E); // Ctrl-C
    pc::keyboard::push('k', 0x25);
    pc::regs r;
    r.set_ah(0x08);
    EXPECT_EQ(call(r).al(), 'k'); // the call goes on after the handler returns
    EXPECT_EQ(breaks, 1);
    // ^C is shown although 08h does not echo ordinary keys.
    EXPECT_EQ(console, "^C\r\n");

    pc::keyboard::press_break();
    pc::keyboard::push('m', 0x32);
    r.set_ah(0x07); // no check
    // 07h hands the break over as the plain character 03h, so the handler's count stays at 1.
    EXPECT_EQ(call(r).al(), 0x03);
    EXPECT_EQ(breaks, 1);

    pc::keyboard::press_break();
    r = pc::regs{};
    r.set_ah(0x02); // output checks what waits in the buffer
    r.set_dl('z');
    call(r);
    EXPECT_EQ(breaks, 2);

    // The default handler ends the process.
    start(drive);
    pc::keyboard::push(0x03, 0x2E);
    r.set_ah(0x01);
    EXPECT_THROW(call(r), pc::process_exit);
}

} // namespace
} // namespace dos_test

namespace dos_test {
namespace {

// ---- with the whole machine ---------------------------------------------------------------------

class WholeMachine : public DosMachine {
  protected:
    void SetUp() override {
        // The base setup must come first, because it prepares the folder that is mapped as C:
        // here.
        DosMachine::SetUp();
        pc::machine_setup setup;
        setup.drives = {{'C', drive.string()}};
        setup.current_folder = drive.string();
        pc::machine_start(setup);
    }
};

TEST_F(WholeMachine, DateAndTimeComeFromTheMachineClock) {
    pc::regs r;
    r.set_ah(0x2A);
    r = call(r);
    EXPECT_EQ(r.cx, 1992);
    EXPECT_EQ(r.dh(), 6);
    EXPECT_EQ(r.dl(), 1);
    EXPECT_EQ(r.al(), 1);                                     // a Monday
    // The sum is about 5.4 billion microseconds, more than 32 bits hold, hence the 64-bit factor
    // at the front.
    pc::clock_advance(uint64_t(90) * 60 * 1000000 + 2500000); // 1 h 30 min 2.5 s later
    r = pc::regs{};
    r.set_ah(0x2C);
    r = call(r);
    // Everything is turned into hundredths of a second so that one tolerance covers the carries
    // between fields. The expected value is 3420250, and 11 allows for two ticks of 5.5.
    int hundredths = ((r.ch() * 60 + r.cl()) * 60 + r.dh()) * 100 + r.dl();
    // The tick count moves in steps of 5.5 hundredths, and it started on one.
    EXPECT_NEAR(hundredths, ((9 * 60 + 30) * 60 + 2) * 100 + 50, 11);
}

TEST_F(WholeMachine, CharacterOutputGoesToTheScreenThroughTheTeletype) {
    put_text(name_offset, "DOS$");
    pc::regs r;
    r.set_ah(0x09);
    r.ds = data_segment;
    r.dx = name_offset;
    call(r);
    // Text memory holds a character and its attribute in turn, so neighbouring characters on the
    // top row lie two bytes apart.
    EXPECT_EQ(pc::peek8(pc::linear(0xB800, 0)), 'D');
    EXPECT_EQ(pc::peek8(pc::linear(0xB800, 2)), 'O');
    EXPECT_EQ(pc::peek8(pc::linear(0xB800, 4)), 'S');
}

} // namespace
} // namespace dos_test
