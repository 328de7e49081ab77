// DOS names over host folders: 8.3 names, aliases, case, hidden files, folders, the DTA.
#include "dos_test_fixture.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <span>
#include <sys/stat.h>
#include <utime.h>

namespace dos_test {
namespace {

// Takes a copy, so the caller's list keeps the order in which the search found the names.
std::vector<std::string> sorted(std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    return names;
}

struct name_row {
    const char* host;
    const char* dos;
};

// Makes a file of each host name (holding that name) in `folder`, the current directory: the
// directory lists the DOS names of the rows, and each opens its own file.
void expect_names(const fs::path& folder, std::span<const name_row> rows) {
    std::vector<std::string> expected;
    for (const name_row& r : rows) {
        write_host(folder / r.host, r.host);
        expected.push_back(r.dos);
    }
    EXPECT_EQ(sorted(names_found("*.*", 0)), sorted(expected));
    for (const name_row& r : rows)
        EXPECT_EQ(dos_content(r.dos), r.host) << r.dos;
}

TEST_F(DosMachine, HostNamesAppearAs83NamesOrAliasesThatOpenThem) {
    const name_row rows[] = {
        {"Dog.Gif", "DOG.GIF"},
        {"UPPER.TXT", "UPPER.TXT"},
        {"noext", "NOEXT"},
        {"$(id).gif", "$(ID).GIF"},
        {"it's.pcx", "IT'S.PCX"},
        {"longfilename.gif", "LONGFI~1.GIF"},
        {"longfilename2.gif", "LONGFI~2.GIF"},
        {"two.dots.txt", "TWODOT~1.TXT"},
        {"archive.jpeg", "ARCHIV~1.JPE"},
        {"a b.c", "AB~1.C"},
        {"x;y", "X_Y~1"},
        {"trailing.", "TRAILI~1"},
        {"\xC3\xBC"
         "ber.txt",
         "__BER~1.TXT"},
        // device names cannot be file names on DOS
        {"con.txt", "CON~1.TXT"},
        {"nul", "NUL~1"},
        // two names that differ only in case: the later in byte order gets the alias
        {"Cat.GIF", "CAT.GIF"},
        {"cat.gif", "CAT~1.GIF"},
    };
    expect_names(drive, rows);
}

TEST_F(DosMachine, AnAliasStaysWithItsFileWhileTheFolderChanges) {
    write_host(drive / "longfilename.gif", "one");
    write_host(drive / "longfilename2.gif", "two");
    ASSERT_EQ(names_found("*.GIF", 0), (std::vector<std::string>{"LONGFI~1.GIF", "LONGFI~2.GIF"}));
    // The file that had ~1 goes; the other keeps its ~2.
    fs::remove(drive / "longfilename.gif");
    EXPECT_EQ(names_found("*.GIF", 0), std::vector<std::string>{"LONGFI~2.GIF"});
    // A name that sorts first arrives and takes the free ~1.
    write_host(drive / "longfil_x.gif", "three");
    std::vector<std::string> after = sorted(names_found("*.GIF", 0));
    EXPECT_EQ(after, (std::vector<std::string>{"LONGFI~1.GIF", "LONGFI~2.GIF"}));
    EXPECT_EQ(dos_content("LONGFI~2.GIF"), "two");
    EXPECT_EQ(dos_content("LONGFI~1.GIF"), "three");
    EXPECT_EQ(sorted(names_found("*.GIF", 0)), after);
}

TEST_F(DosMachine, ManyNamesOfOneStemNumberTheirAliasesInOrder) {
    // Twelve names of one stem, ten of a stem whose alias ~10 is the first stem's, a plain name
    // that holds one of the aliases, names whose stems differ only past their sixth character
    // or in their extension's fourth, and two short stems.
    const name_row rows[] = {
        {"ab cd.cde", "ABCD~1.CDE"},
        {"ab.cdefgh", "AB~1.CDE"},
        {"longfXname101.gif", "LONGFX~1.GIF"},
        {"longfXname102.gif", "LONGFX~2.GIF"},
        {"longfXname103.gif", "LONGFX~3.GIF"},
        {"longfXname104.gif", "LONGFX~4.GIF"},
        {"longfXname105.gif", "LONGFX~5.GIF"},
        {"longfXname106.gif", "LONGFX~6.GIF"},
        {"longfXname107.gif", "LONGFX~7.GIF"},
        {"longfXname108.gif", "LONGFX~8.GIF"},
        {"longfXname109.gif", "LONGFX~9.GIF"},
        {"longfXname110.gif", "LONGF~10.GIF"},
        {"longfiAAA.gif", "LONGFI~1.GIF"},
        {"longfiBBB.gifx", "LONGFI~2.GIF"},
        {"longfiCCC.gify", "LONGFI~4.GIF"},
        {"longfilename101.gif", "LONGFI~5.GIF"},
        {"longfilename102.gif", "LONGFI~6.GIF"},
        {"longfilename103.gif", "LONGFI~7.GIF"},
        {"longfilename104.gif", "LONGFI~8.GIF"},
        {"longfilename105.gif", "LONGFI~9.GIF"},
        {"longfilename106.gif", "LONGF~11.GIF"},
        {"longfilename107.gif", "LONGF~12.GIF"},
        {"longfilename108.gif", "LONGF~13.GIF"},
        {"longfilename109.gif", "LONGF~14.GIF"},
        {"longfilename110.gif", "LONGF~15.GIF"},
        {"longfilename111.gif", "LONGF~16.GIF"},
        {"longfilename112.gif", "LONGF~17.GIF"},
        {"longfi~3.gif", "LONGFI~3.GIF"},
    };
    expect_names(drive, rows);
}

// Sets a folder's modification time an hour back, as a folder has that nobody has changed for
// a while.
void settle(const fs::path& folder) {
    timespec times[2];
    clock_gettime(CLOCK_REALTIME, &times[0]);
    times[0].tv_sec -= 3600;
    times[1] = times[0];
    ASSERT_EQ(utimensat(AT_FDCWD, folder.c_str(), times, 0), 0);
}

TEST_F(DosMachine, AFolderListedAgainShowsWhatChangedSince) {
    write_host(drive / "a.gif", "a");
    write_host(drive / "b.gif", "b");
    fs::create_directory(drive / "sub");
    write_host(drive / "sub" / "t.gif", "t");
    fs::create_symlink("sub/t.gif", drive / "l.gif");
    settle(drive);
    using names = std::vector<std::string>;
    EXPECT_EQ(sorted(names_found("*.GIF", 0)), (names{"A.GIF", "B.GIF", "L.GIF"}));
    EXPECT_EQ(sorted(names_found("*.GIF", 0)), (names{"A.GIF", "B.GIF", "L.GIF"}));
    // A new file.
    write_host(drive / "c.gif", "c");
    EXPECT_EQ(sorted(names_found("*.GIF", 0)), (names{"A.GIF", "B.GIF", "C.GIF", "L.GIF"}));
    // Another new file, the folder's time set back as it was: its change time has moved.
    settle(drive);
    EXPECT_EQ(sorted(names_found("*.GIF", 0)), (names{"A.GIF", "B.GIF", "C.GIF", "L.GIF"}));
    struct stat before;
    ASSERT_EQ(stat(drive.c_str(), &before), 0);
    write_host(drive / "d.gif", "d");
    timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(utimensat(AT_FDCWD, drive.c_str(), times, 0), 0);
    EXPECT_EQ(sorted(names_found("*.GIF", 0)),
              (names{"A.GIF", "B.GIF", "C.GIF", "D.GIF", "L.GIF"}));
    // A link whose target goes, in another folder, and comes back.
    fs::remove(drive / "sub" / "t.gif");
    settle(drive);
    EXPECT_EQ(sorted(names_found("*.GIF", 0)), (names{"A.GIF", "B.GIF", "C.GIF", "D.GIF"}));
    EXPECT_EQ(sorted(names_found("*.GIF", 0)), (names{"A.GIF", "B.GIF", "C.GIF", "D.GIF"}));
    write_host(drive / "sub" / "t.gif", "t");
    EXPECT_EQ(sorted(names_found("*.GIF", 0)),
              (names{"A.GIF", "B.GIF", "C.GIF", "D.GIF", "L.GIF"}));
}

// ---- one name looked up in a folder of many ---------------------------------------------------

// The files of a case beside 300 long names of one stem (LONGFI~1.GIF to LONGF~99.GIF and on),
// each holding its own host name: "NAME/" is a folder, "NAME>TARGET" a symbolic link, "NAME|" a
// named pipe.
struct lookup_case {
    const char* what;
    std::vector<std::string> files;
    std::vector<std::pair<std::string, std::string>> opens; // DOS name: content or "error N"
    std::vector<std::pair<std::string, std::string>> hosts; // host name: its DOS path
};

class DosNames : public DosMachine {
  protected:
    fs::path make_case(const lookup_case& c, size_t number) {
        fs::path folder = drive / ("case" + std::to_string(number));
        fs::create_directories(folder);
        for (size_t i = 0; i < 300; ++i) {
            char name[40];
            std::snprintf(name, sizeof name, "longfilename_picture_%05zu.gif", i);
            write_host(folder / name, name);
        }
        for (const std::string& f : c.files) {
            size_t arrow = f.find('>');
            if (arrow != std::string::npos) {
                fs::create_symlink(f.substr(arrow + 1), folder / f.substr(0, arrow));
            } else if (f.back() == '|') {
                EXPECT_EQ(mkfifo((folder / f.substr(0, f.size() - 1)).c_str(), 0600), 0);
            } else if (f.back() == '/') {
                fs::create_directories(folder / f);
            } else {
                write_host(folder / f, f);
            }
        }
        return folder;
    }

    // Each lookup of the case in a run of its own, before anything lists the folder; then all
    // of them in a run that has listed the folder and keeps its listing.
    void expect_lookups(const lookup_case& c, const fs::path& folder) {
        for (bool listed : {false, true}) {
            SCOPED_TRACE(listed ? "in the listing" : "alone");
            if (listed) {
                start(folder);
                EXPECT_FALSE(names_found("*.*", 0x16).empty());
            }
            for (const auto& [name, content] : c.opens) {
                if (!listed) start(folder);
                EXPECT_EQ(dos_content(name), content) << name;
            }
            for (const auto& [host, dos] : c.hosts) {
                if (!listed) start(folder);
                EXPECT_EQ(pc::dos::dos_path_for_host((folder / host).string()), dos) << host;
            }
        }
    }
};

TEST_F(DosNames, ANameLookedUpAloneIsTheNameTheFolderListingGives) {
    std::string away = (outside / "away.gif").string();
    write_host(away, "away");
    const lookup_case cases[] = {
        {"case twins: the first in byte order has the name, the others aliases",
         {"cAT.gif", "cat.gif", "CaT.GIF", "CATS.gif", "cats.gif"},
         {{"CAT.GIF", "CaT.GIF"},
          {"CATS.GIF", "CATS.gif"},
          {"CATS~1.GIF", "cats.gif"},
          {"cat.gif", "CaT.GIF"},
          {"CAT~1.GIF", "cAT.gif"},
          {"CAT~2.GIF", "cat.gif"},
          {"LONGFI~1.GIF", "longfilename_picture_00000.gif"},
          {"LONGF~10.GIF", "longfilename_picture_00009.gif"}},
         {{"cat.gif", "CAT~2.GIF"},
          {"CaT.GIF", "CAT.GIF"},
          {"cAT.gif", "CAT~1.GIF"},
          {"CATS.gif", "CATS.GIF"},
          {"cats.gif", "CATS~1.GIF"}}},
        {"a plain name that is the first alias of the long names",
         {"longfi~1.gif"},
         {{"LONGFI~1.GIF", "longfi~1.gif"}, {"LONGFI~2.GIF", "longfilename_picture_00000.gif"}},
         {{"longfi~1.gif", "LONGFI~1.GIF"}, {"longfilename_picture_00000.gif", "LONGFI~2.GIF"}}},
        {"hidden names come after the others",
         {".dog.gif", "dog.gif", ".owl.gif"},
         {{"DOG.GIF", "dog.gif"}, {"DOG~1.GIF", ".dog.gif"}, {"OWL.GIF", ".owl.gif"}},
         {{"dog.gif", "DOG.GIF"}, {".owl.gif", "OWL.GIF"}}},
        {"entries DOS does not see leave the name to a twin",
         {"BIRD.GIF>" + away, "bird.gif", "FISH.GIF>missing.gif", "fish.gif", "Owl.gif/",
          "PIPE.GIF|"},
         {{"BIRD.GIF", "bird.gif"},
          {"FISH.GIF", "fish.gif"},
          {"OWL.GIF", "error 5"},
          {"PIPE.GIF", "error 2"}},
         {{"bird.gif", "BIRD.GIF"}, {"fish.gif", "FISH.GIF"}, {"PIPE.GIF", ""}}},
        {"a folder and a file of one name",
         {"PICS", "Pics/", "Pics/a.gif"},
         {{"PICS", "PICS"}, {"PICS\\A.GIF", "error 3"}, {"PICS~1\\A.GIF", "Pics/a.gif"}},
         {{"Pics/a.gif", "PICS~1\\A.GIF"}, {"PICS", "PICS"}}},
        {"names that are not there",
         {"none.gif.bak"},
         {{"NONE.GIF", "error 2"}, {"NONE", "error 2"}, {"NONEGI~1.BAK", "none.gif.bak"}},
         {{"none.gif", ""}}},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const lookup_case& c = cases[i];
        SCOPED_TRACE(c.what);
        fs::path folder = make_case(c, i);
        settle(folder);
        expect_lookups(c, folder);
    }
}

TEST_F(DosNames, AnAliasGivenEarlierStaysAndANameWithoutOneGoesToTheFirstTwin) {
    write_host(drive / "Cat.gif", "Cat.gif");
    write_host(drive / "cat.gif", "cat.gif");
    EXPECT_EQ(names_found("CAT*.GIF", 0), (std::vector<std::string>{"CAT.GIF", "CAT~1.GIF"}));
    fs::remove(drive / "Cat.gif");
    settle(drive);
    EXPECT_EQ(pc::dos::dos_path_for_host((drive / "cat.gif").string()), "CAT~1.GIF");
    EXPECT_EQ(dos_content("CAT.GIF"), "error 2");
    EXPECT_EQ(dos_content("CAT~1.GIF"), "cat.gif");
    EXPECT_EQ(names_found("CAT*.GIF", 0), std::vector<std::string>{"CAT~1.GIF"});
    // A twin that sorts first takes a name that is no alias.
    write_host(drive / "dog.gif", "dog.gif");
    EXPECT_EQ(dos_content("DOG.GIF"), "dog.gif");
    EXPECT_EQ(names_found("DOG*.GIF", 0), std::vector<std::string>{"DOG.GIF"});
    write_host(drive / "Dog.gif", "Dog.gif");
    EXPECT_EQ(dos_content("DOG.GIF"), "Dog.gif");
    EXPECT_EQ(names_found("DOG*.GIF", 0), (std::vector<std::string>{"DOG.GIF", "DOG~1.GIF"}));
    EXPECT_EQ(dos_content("DOG~1.GIF"), "dog.gif");
    // A plain name that arrives after an alias of its spelling was given has an alias itself.
    write_host(drive / "longfilename.gif", "longfilename.gif");
    EXPECT_EQ(names_found("LONG*.GIF", 0), std::vector<std::string>{"LONGFI~1.GIF"});
    write_host(drive / "LONGFI~1.GIF", "LONGFI~1.GIF");
    settle(drive);
    EXPECT_EQ(dos_content("LONGFI~1.GIF"), "longfilename.gif");
    EXPECT_EQ(pc::dos::dos_path_for_host((drive / "LONGFI~1.GIF").string()), "LONGFI~2.GIF");
    EXPECT_EQ(dos_content("LONGFI~2.GIF"), "LONGFI~1.GIF");
}

TEST_F(DosMachine, LookupsIgnoreCaseAndCutNamesTo83AsDosDoes) {
    write_host(drive / "Dog.Gif", "woof");
    for (const char* name : {"dog.gif", "DOG.GIF", "C:\\dOg.GiF", "c:Dog.gif", "C:/DOG.GIF"})
        EXPECT_EQ(dos_content(name), "woof") << name;
    write_host(drive / "longname.gif", "cut");
    EXPECT_EQ(dos_content("LONGNAMEFILE.GIFS"), "cut");
}

TEST_F(DosMachine, NewFilesAndFoldersGetLowerCaseHostNames) {
    int handle = create_file("NewFile.TXT");
    ASSERT_GE(handle, 0);
    write_file(handle, "first");
    close_file(handle);
    EXPECT_EQ(read_host(drive / "newfile.txt"), "first");
    // Creating it again by another spelling truncates the same file.
    handle = create_file("NEWFILE.TXT");
    ASSERT_GE(handle, 0);
    write_file(handle, "second");
    close_file(handle);
    EXPECT_EQ(read_host(drive / "newfile.txt"), "second");
    EXPECT_EQ(std::distance(fs::directory_iterator(drive), fs::directory_iterator()), 1);

    EXPECT_EQ(error_of(call(named(0x39, "PICTURES"))), carry_error);
    EXPECT_TRUE(fs::is_directory(drive / "pictures"));
}

TEST_F(DosMachine, HiddenFilesAreFoundOnlyWhenAskedFor) {
    write_host(drive / ".secret.gif", "hidden");
    write_host(drive / "plain.gif", "plain");
    EXPECT_EQ(names_found("*.*", 0), std::vector<std::string>{"PLAIN.GIF"});
    std::vector<found> all = find_all("*.*", 0x02);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[1].name, "SECRET.GIF");
    EXPECT_EQ(all[1].attribute, 0x22);
    EXPECT_EQ(dos_content("SECRET.GIF"), "hidden");
    // DOS does not create over a hidden file.
    EXPECT_EQ(create_file("SECRET.GIF"), -5);

    // The hidden bit is the host name's dot.
    pc::regs r = named(0x43, "PLAIN.GIF", 1);
    r.cx = 0x02;
    ASSERT_EQ(error_of(call(r)), carry_error);
    EXPECT_TRUE(fs::exists(drive / ".plain.gif"));
    EXPECT_TRUE(names_found("*.*", 0).empty());
    r = named(0x43, "PLAIN.GIF", 0);
    EXPECT_EQ(call(r).cx, 0x22);
    r = named(0x43, "PLAIN.GIF", 1);
    r.cx = 0x20;
    ASSERT_EQ(error_of(call(r)), carry_error);
    EXPECT_TRUE(fs::exists(drive / "plain.gif"));
}

TEST_F(DosMachine, FoldersAreFoundOnlyWithTheDirectoryAttribute) {
    fs::create_directories(drive / "pics");
    write_host(drive / "a.gif", "a");
    write_host(drive / "pics" / "b.gif", "b");
    EXPECT_EQ(names_found("*.*", 0), std::vector<std::string>{"A.GIF"});
    std::vector<found> all = find_all("*.*", 0x10);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[1].name, "PICS");
    EXPECT_EQ(all[1].attribute, 0x10);
    EXPECT_EQ(all[1].size, 0u);
    // A folder below the root holds "." and ".." as DOS folders do.
    EXPECT_EQ(names_found("C:\\PICS\\*.*", 0x10), (std::vector<std::string>{".", "..", "B.GIF"}));
    EXPECT_EQ(names_found("C:\\PICS\\*.*", 0), std::vector<std::string>{"B.GIF"});
    EXPECT_EQ(names_found("PICS\\*", 0x10), (std::vector<std::string>{".", ".."}));
}

TEST_F(DosMachine, TheDtaHoldsAttributeTimeDateSizeAndNameWhereDosPutsThem) {
    write_host(drive / "stamp.gif", std::string(1234, 'x'));
    tm local{};
    local.tm_year = 95;
    local.tm_mon = 5;
    local.tm_mday = 15;
    local.tm_hour = 13;
    local.tm_min = 45;
    local.tm_sec = 30;
    local.tm_isdst = -1;
    utimbuf times{mktime(&local), mktime(&local)};
    ASSERT_EQ(utime((drive / "stamp.gif").c_str(), &times), 0);
    write_host(drive / "other.pcx", "");

    pc::regs dta;
    dta.set_ah(0x1A);
    dta.ds = data_segment;
    dta.dx = dta_offset;
    call(dta);
    pc::regs r = named(0x4E, "S*.G?F");
    r.cx = 0;
    ASSERT_EQ(error_of(call(r)), carry_error);
    uint32_t at = pc::linear(data_segment, dta_offset);
    EXPECT_EQ(pc::peek8(at + 0x15), 0x20);
    EXPECT_EQ(pc::peek16(at + 0x16), 13 << 11 | 45 << 5 | 15);
    EXPECT_EQ(pc::peek16(at + 0x18), (1995 - 1980) << 9 | 6 << 5 | 15);
    EXPECT_EQ(pc::peek32(at + 0x1A), 1234u);
    EXPECT_EQ(text_at(data_segment, dta_offset + 0x1E), "STAMP.GIF");
    r = pc::regs{};
    r.set_ah(0x4F);
    EXPECT_EQ(error_of(call(r)), 0x12);
    EXPECT_EQ(error_of(call(named(0x4E, "*.TIF"))), 0x12);
    EXPECT_EQ(names_found("*.PCX", 0), std::vector<std::string>{"OTHER.PCX"});
}

TEST_F(DosMachine, ReadOnlyComesFromTheOwnerWritePermission) {
    write_host(drive / "locked.gif", "locked");
    fs::permissions(drive / "locked.gif", fs::perms::owner_read | fs::perms::group_read);
    EXPECT_EQ(find_all("LOCKED.GIF", 0).at(0).attribute, 0x21);
    EXPECT_EQ(open_file("LOCKED.GIF", 1), -5);
    EXPECT_EQ(open_file("LOCKED.GIF", 2), -5);
    EXPECT_EQ(create_file("LOCKED.GIF"), -5);
    EXPECT_EQ(error_of(call(named(0x41, "LOCKED.GIF"))), 5);
    EXPECT_EQ(dos_content("LOCKED.GIF"), "locked");

    pc::regs r = named(0x43, "LOCKED.GIF", 1);
    r.cx = 0x20;
    ASSERT_EQ(error_of(call(r)), carry_error);
    EXPECT_NE(fs::status(drive / "locked.gif").permissions() & fs::perms::owner_write,
              fs::perms::none);
    EXPECT_EQ(error_of(call(named(0x41, "LOCKED.GIF"))), carry_error);
    EXPECT_FALSE(fs::exists(drive / "locked.gif"));
}

TEST_F(DosMachine, TheRootHasTheFolderNameAsVolumeLabel) {
    write_host(drive / "a.gif", "a");
    std::vector<found> label = find_all("C:\\*.*", 0x08);
    ASSERT_EQ(label.size(), 1u);
    EXPECT_EQ(label[0].name, "DRIVE");
    EXPECT_EQ(label[0].attribute, 0x08);
}

// The host file or folder behind a DOS path, as the window's title names it.
TEST_F(DosMachine, ADosPathLeadsBackToItsHostName) {
    fs::create_directories(drive / "My Pictures");
    write_host(drive / "Sunset at the Lake.gif", "");
    write_host(drive / "Coucher \u00e0 Montr\u00e9al.gif", "");
    write_host(drive / "My Pictures" / "deep.gif", "");
    write_host(other / "far.gif", "");
    const fs::path c = fs::canonical(drive), d = fs::canonical(other);
    int critical_calls = 0;
    pc::set_vector(0x24, pc::install_routine(
                             [&](pc::regs& r) {
                                 ++critical_calls;
                                 r.set_al(3);
                             },
                             true));
    struct row {
        const char* dos;
        fs::path host; // empty: none
        bool folder;
    };
    const row rows[] = {
        {"SUNSET~1.GIF", c / "Sunset at the Lake.gif", false},
        {"c:\\sunset~1.gif", c / "Sunset at the Lake.gif", false},
        {"COUCHE~1.GIF", c / "Coucher \u00e0 Montr\u00e9al.gif", false},
        {"MYPICT~1\\DEEP.GIF", c / "My Pictures" / "deep.gif", false},
        {"MYPICT~1\\..\\SUNSET~1.GIF", c / "Sunset at the Lake.gif", false},
        {"MYPICT~1", c / "My Pictures", true},
        {"MYPICT~1\\", c / "My Pictures", true},
        {"", c, true},
        {"C:", c, true},
        {"D:\\FAR.GIF", d / "far.gif", false},
        {"D:\\", d, true},
        {"NOSUCH.GIF", {}, false},
        {"NOSUCH\\", {}, false},
        {"*.GIF", {}, false},
        {"Q:\\X.GIF", {}, false},
        // A floppy drive without a disk: nothing, and the critical-error handler is not asked.
        {"A:\\X.GIF", {}, false},
    };
    for (const row& r : rows) {
        bool folder = !r.folder;
        EXPECT_EQ(pc::dos::host_path_for_dos(r.dos, folder), r.host.string()) << r.dos;
        EXPECT_EQ(folder, r.folder) << r.dos;
    }
    EXPECT_EQ(critical_calls, 0);
}

} // namespace
} // namespace dos_test
