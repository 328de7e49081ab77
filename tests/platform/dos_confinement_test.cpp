// No DOS path, however it is built, reaches outside its drive's folder.
#include "dos_test_fixture.h"

#include <algorithm>

namespace dos_test {
namespace {

class Confinement : public DosMachine {
  protected:
    void SetUp() override {
        DosMachine::SetUp();
        write_host(outside / "secret.txt", "secret");
        fs::create_directories(drive / "etc");
        write_host(drive / "etc" / "passwd", "decoy");
        fs::create_directory_symlink(outside, drive / "link");
        fs::create_symlink(outside / "secret.txt", drive / "sec.txt");
        fs::create_directory_symlink(drive / "etc", drive / "inlink");
        write_host(drive / "a\\..\\..\\b", "odd");
        fs::create_directories(drive / "sub" / "deeper");
    }

    std::vector<std::string> outside_names() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(outside))
            names.push_back(e.path().filename().string());
        return names;
    }
};

TEST_F(Confinement, HostilePathsOpenNothingOutsideTheDrive) {
    struct row {
        const char* path;
        const char* content; // what the open reads: a file inside the drive, or the DOS error
    };
    const row rows[] = {
        {"C:\\..\\OUTSIDE\\SECRET.TXT", "error 3"},
        {"C:..\\..\\..\\OUTSIDE\\SECRET.TXT", "error 3"},
        {"..\\OUTSIDE\\SECRET.TXT", "error 3"},
        {"C:/../outside/secret.txt", "error 3"},
        {"C:\\..\\..\\ETC\\PASSWD", "decoy"},
        {"..\\..\\etc\\passwd", "decoy"},
        {"C:\\SUB\\DEEPER\\..\\..\\..\\..\\ETC\\PASSWD", "decoy"},
        {"C:\\ETC\\.\\..\\ETC\\PASSWD", "decoy"},
        {"C:\\INLINK\\PASSWD", "decoy"},     // a link that stays inside
        {"C:\\LINK\\SECRET.TXT", "error 3"}, // a link to a folder outside does not exist
        {"C:\\SEC.TXT", "error 2"},          // nor one to a file outside
        {"C:\\A__~1._B", "odd"},             // a host name full of backslashes and dots
        {"C:\\...\\OUTSIDE\\SECRET.TXT", "error 3"},
        {"C:\\ETC\\\\PASSWD", "error 3"},
        {"C:\\ETC;..\\PASSWD", "error 3"},
        {"C:\\\"..\"\\PASSWD", "error 3"},
        {"C:\\ETC|PASSWD", "error 3"},
        {"C:\\<..>\\PASSWD", "error 3"},
        {"C:\\ETC\\PASS*", "error 3"},
        {"C:\\$(CAT)", "error 2"},
        {"C:\\ETC\\PASSWD ", "error 3"},
        {"C:\\ETC\\PASSWD\x01", "error 3"},
    };
    for (const row& r : rows)
        EXPECT_EQ(dos_content(r.path), r.content) << r.path;
}

TEST_F(Confinement, CreatingThroughHostilePathsStaysInside) {
    std::vector<std::string> before = outside_names();
    // ".." at the root stays at the root: the file lands in the drive's folder.
    int handle = create_file("C:\\..\\..\\ESCAPE.TXT");
    ASSERT_GE(handle, 0);
    close_file(handle);
    EXPECT_TRUE(fs::exists(drive / "escape.txt"));
    EXPECT_FALSE(fs::exists(base / "escape.txt"));
    EXPECT_EQ(create_file("C:\\LINK\\NEW.TXT"), -3);
    EXPECT_EQ(create_file("C:\\..\\OUTSIDE\\NEW.TXT"), -3);
    // The invisible links keep their host names: nothing is written through them.
    EXPECT_EQ(create_file("C:\\LINK"), -5);
    EXPECT_EQ(create_file("C:\\SEC.TXT"), -5);
    EXPECT_EQ(error_of(call(named(0x39, "C:\\LINK\\NEWDIR"))), 3);
    EXPECT_EQ(error_of(call(named(0x39, "C:\\LINK"))), 5);
    EXPECT_EQ(error_of(call(named(0x41, "C:\\LINK\\SECRET.TXT"))), 3);
    pc::regs r = named(0x56, "C:\\ETC\\PASSWD");
    r.es = data_segment;
    r.di = second_name_offset;
    put_text(second_name_offset, "C:\\..\\OUTSIDE\\PASSWD");
    EXPECT_EQ(error_of(call(r)), 3);
    EXPECT_EQ(outside_names(), before);
    EXPECT_EQ(read_host(outside / "secret.txt"), "secret");
    EXPECT_TRUE(fs::is_symlink(drive / "link"));
    EXPECT_TRUE(fs::is_symlink(drive / "sec.txt"));
}

TEST_F(Confinement, NothingIsWrittenThroughALinkThatStaysInside) {
    write_host(drive / "victim.txt", "keep me");
    fs::create_symlink("victim.txt", drive / "picdata");
    fs::create_symlink("../victim.txt", drive / "etc" / "link.txt");
    fs::create_symlink(drive / "victim.txt", drive / "abs.txt");
    for (const char* path : {"PICDATA", "C:\\ETC\\LINK.TXT", "ABS.TXT"}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(create_file(path), -5) << "create and truncate";
        EXPECT_EQ(open_file(path, 1), -5) << "open for writing";
        EXPECT_EQ(open_file(path, 2), -5) << "open for reading and writing";
        pc::regs r = named(0x43, path, 1);
        r.cx = 0x01;
        EXPECT_EQ(error_of(call(r)), 5) << "set the attributes";
        EXPECT_EQ(dos_content(path), "keep me") << "reading goes through";
    }
    EXPECT_EQ(read_host(drive / "victim.txt"), "keep me");
    EXPECT_TRUE(fs::is_symlink(drive / "picdata"));
    EXPECT_EQ(fs::status(drive / "victim.txt").permissions() & fs::perms::owner_write,
              fs::perms::owner_write);
    // A plain file beside them is written as before.
    int handle = create_file("PLAIN.TXT");
    ASSERT_GE(handle, 0);
    EXPECT_EQ(write_file(handle, "new"), 3);
    close_file(handle);
    EXPECT_EQ(read_host(drive / "plain.txt"), "new");
}

TEST_F(Confinement, TheCurrentDirectoryStopsAtTheRoot) {
    ASSERT_EQ(error_of(call(named(0x3B, "C:\\SUB\\..\\..\\..\\.."))), carry_error);
    pc::regs r;
    r.set_ah(0x47);
    r.ds = data_segment;
    r.si = buffer_offset;
    ASSERT_EQ(error_of(call(r)), carry_error);
    EXPECT_EQ(text_at(data_segment, buffer_offset), "");
    EXPECT_EQ(error_of(call(named(0x3B, "LINK"))), 3);
    EXPECT_EQ(names_found("*.*", 0x10).size(), names_found("C:\\*.*", 0x10).size());
    EXPECT_TRUE(names_found("C:\\LINK\\*.*", 0x10).empty());
}

// A link to a folder is reached by its name but never found by a search, so that a walk of the
// drive's folders cannot go round a loop; links to files are found as files.
TEST_F(Confinement, SearchesLeaveOutLinksToFolders) {
    fs::create_directory_symlink("..", drive / "sub" / "up");
    std::vector<std::string> root = names_found("C:\\*.*", 0x10);
    EXPECT_EQ(std::count(root.begin(), root.end(), "ETC"), 1);
    EXPECT_EQ(std::count(root.begin(), root.end(), "INLINK"), 0);
    EXPECT_EQ(names_found("C:\\SUB\\*.*", 0x10), (std::vector<std::string>{".", "..", "DEEPER"}));
    EXPECT_EQ(dos_content("C:\\INLINK\\PASSWD"), "decoy");
    EXPECT_EQ(dos_content("C:\\SUB\\UP\\ETC\\PASSWD"), "decoy");
    EXPECT_EQ(error_of(call(named(0x3B, "C:\\SUB\\UP\\SUB"))), carry_error);
    fs::create_symlink("etc/passwd", drive / "pw.txt");
    EXPECT_EQ(names_found("C:\\PW.TXT", 0), (std::vector<std::string>{"PW.TXT"}));
}

TEST_F(Confinement, AStartFolderOutsideEveryDriveGetsADriveOfItsOwn) {
    start(outside);
    pc::regs r;
    r.set_ah(0x19);
    EXPECT_EQ(call(r).al(), 4); // E: (C: and D: are taken)
    EXPECT_EQ(dos_content("SECRET.TXT"), "secret");
    EXPECT_EQ(dos_content("..\\DRIVE\\ETC\\PASSWD"), "error 3");
    EXPECT_EQ(dos_content("C:\\ETC\\PASSWD"), "decoy");
}

} // namespace
} // namespace dos_test
