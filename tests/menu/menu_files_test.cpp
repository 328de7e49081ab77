// Copy, move, rename and delete from the menu on real files in temporary folders: the questions
// and messages, the refused destinations, the copy made by the command interpreter's COPY and
// looked for afterwards, a move that never deletes a source whose copy was not made, and tags
// that stay on their files.
#include "menu_fixture.h"

#include <csignal>
#include <sys/resource.h>

namespace menu_test {
namespace {

// Plays scripted keystrokes into the menu against real files in temporary folders, then checks
// both the disk and the screen. SetUp makes a second host folder which start_d mounts as D:, with
// a PICS folder in it as the usual destination. A test writes its files, starts the program, hands
// run a list of steps and then compares file contents, tags and row 22, where questions and
// messages appear. Text that a later key would replace is caught by a message_into step inside the
// script. disk_full_after lowers a limit of the whole process, so TearDown has to lift it again.
class FilesTest : public MenuTest {
  protected:
    void SetUp() override {
        MenuTest::SetUp();
        dest = root / "d";
        fs::create_directories(dest / "pics");
    }
    // The size limit outlives the test object, so leaving it set would make host writes fail in
    // later tests of the same process. It can be raised again because disk_full_after lowers only
    // the soft limit.
    void TearDown() override {
        if (limited) {
            rlimit unlimited{RLIM_INFINITY, RLIM_INFINITY};
            setrlimit(RLIMIT_FSIZE, &unlimited);
        }
        MenuTest::TearDown();
    }
    void start_d(std::vector<std::string> args = {}) {
        start(std::move(args), {{'D', dest.string()}});
    }

    // Host writes past `bytes` fail as on a full disk.
    void disk_full_after(rlim_t bytes) {
        // The default action of SIGXFSZ ends the process. With the signal ignored, the write that
        // passes the limit returns an error instead, which the program can handle.
        std::signal(SIGXFSZ, SIG_IGN);
        // The limit counts the size of each single file, not the total: at 5000, a one-byte file
        // is still written while a 20000-byte one fails partway.
        rlimit limit{bytes, RLIM_INFINITY};
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
        limited = true;
    }

    // The screen is read when the step is reached, not when the list is built. The step holds a
    // reference to out, so the string must live until run returns.
    step message_into(std::string& out) {
        return act([&out] { out = read_screen().text(22, 0, 64); });
    }

    static std::string content(const fs::path& p) {
        std::vector<uint8_t> b = shell_test::read_host_file(p);
        return {b.begin(), b.end()};
    }
    void text_file(const fs::path& p, const std::string& text) {
        shell_test::write_host_file(p, {text.begin(), text.end()});
    }

    fs::path dest;
    // Set only once the limit is accepted, so tests that never fill the disk leave the process
    // limits alone.
    bool limited = false;
};

TEST_F(FilesTest, CopyOfTheFileAtTheCursor) {
    text_file(pics / "CAT.GIF", "cat bytes");
    start_d();
    ASSERT_EQ(run(key("Alt+C") + typed("D:\\PICS\\")), -100);
    // The copy arrives under a lower-case host name although the source is in upper case, so the
    // checks on the destination use lower case.
    EXPECT_EQ(content(dest / "pics" / "cat.gif"), "cat bytes");
    EXPECT_EQ(content(pics / "CAT.GIF"), "cat bytes");
    EXPECT_EQ(read_screen().text(22, 0, 60), "1 files copied successfully.");
    // Checking and using the destination must not leave the program in another directory.
    EXPECT_EQ(current_dir(), entry.picture_dir);
}

// The destination is given with and without a closing backslash, and both must build the same
// question. N and Esc each keep the old file and leave the message row empty.
TEST_F(FilesTest, OverwriteQuestionAndItsAnswers) {
    text_file(pics / "CAT.GIF", "new");
    struct row {
        const char* destination;
        const char* question;
        const char* answer;
        const char* left_there;
        const char* message;
    };
    for (const row& r : {
             row{"D:\\PICS\\", "D:\\PICS\\CAT.GIF exists. Overwrite?", "N", "old", ""},
             row{"D:\\PICS", "D:\\PICS\\CAT.GIF exists. Overwrite?", "Esc", "old", ""},
             row{"D:\\PICS", "D:\\PICS\\CAT.GIF exists. Overwrite?", "Y", "new",
                 "1 files copied successfully."},
         }) {
        text_file(dest / "pics" / "cat.gif", "old");
        start_d();
        std::string question, closing;
        ASSERT_EQ(run(key("Alt+C") + typed(r.destination) + message_into(question) + key(r.answer) +
                      message_into(closing)),
                  -100);
        EXPECT_EQ(question, r.question) << r.destination << " " << r.answer;
        EXPECT_EQ(content(dest / "pics" / "cat.gif"), r.left_there) << r.answer;
        EXPECT_EQ(closing, r.message) << r.answer;
    }
    // The root of a drive keeps its backslash.
    text_file(dest / "cat.gif", "old");
    start_d();
    std::string question;
    ASSERT_EQ(run(key("Alt+C") + typed("D:\\") + message_into(question) + key("N")), -100);
    EXPECT_EQ(question, "D:\\CAT.GIF exists. Overwrite?");
}

// The rows use move rather than copy because a refusal that came too late would cost the source
// file.
TEST_F(FilesTest, RefusedDestinationsChangeNothing) {
    text_file(pics / "CAT.GIF", "cat");
    struct row {
        const char* destination;
        const char* message;
    };
    // In COPY a plus sign joins files and > redirects output, so such names are refused rather
    // than passed on. The dot stands for the files' own directory, where a move would copy a file
    // onto itself and then delete it.
    for (const row& r : {row{"A:\\", "Floppy drive open."}, row{"B:", "Floppy drive open."},
                         row{"Q:\\PICS", "Invalid drive spec."}, row{"D:\\NOPE", "Path not found."},
                         row{"D:\\PICS\\A B", "COPY can't take a name with blanks or + < > | /"},
                         row{"D:\\PICS+X", "COPY can't take a name with blanks or + < > | /"},
                         row{"D:\\P>X", "COPY can't take a name with blanks or + < > | /"},
                         row{".", "The destination is the files' own directory."}}) {
        start_d();
        std::string before = current_dir();
        ASSERT_EQ(run(key("Alt+M") + typed(r.destination)), -100) << r.destination;
        EXPECT_EQ(read_screen().text(22, 0, 60), r.message) << r.destination;
        EXPECT_EQ(current_dir(), before) << r.destination;
        EXPECT_EQ(content(pics / "CAT.GIF"), "cat") << r.destination;
        EXPECT_EQ(page_names(read_screen()), (std::vector<std::string>{"CAT.GIF"}));
    }
    // The files' own folder under another spelling.
    start_d();
    // The full path gets the same refusal as the dot above, so the comparison can't rest on the
    // text as typed.
    ASSERT_EQ(run(key("Alt+M") + typed(std::string(entry.picture_dir))), -100);
    EXPECT_EQ(read_screen().text(22, 0, 60), "The destination is the files' own directory.");
    EXPECT_TRUE(fs::exists(pics / "CAT.GIF"));
}

TEST_F(FilesTest, TaggedFilesCopiedLastTaggedFirstUntilOneFails) {
    text_file(pics / "P.GIF", "p");
    file("Q.GIF", 20000);
    text_file(pics / "R.GIF", "r");
    start_d();
    // Called after the files are written, since the 20000-byte Q.GIF could not be made under this
    // limit.
    disk_full_after(5000);
    std::string closing;
    // Tagged P, Q, R: R is copied, Q fails, P is not tried.
    ASSERT_EQ(
        run(keys({"Space", "Space", "Space", "Alt+C"}) + typed("D:\\PICS") + message_into(closing)),
        -100);
    EXPECT_TRUE(fs::exists(dest / "pics" / "r.gif"));
    EXPECT_FALSE(fs::exists(dest / "pics" / "q.gif")) << "the half copy is gone";
    EXPECT_FALSE(fs::exists(dest / "pics" / "p.gif"));
    // The count covers what was done before the failure, here R alone. P would fit under the
    // limit, so its absence shows that the run stopped at Q.
    EXPECT_EQ(closing, "1 files copied successfully.");
    EXPECT_EQ(tag_list.count, 3) << "a copy leaves the tags";
}

TEST_F(FilesTest, MoveDeletesOnlySourcesWhoseCopyWasMade) {
    text_file(pics / "A.GIF", "a");
    text_file(pics / "B.GIF", "b");
    start_d();
    // Two tagged, B skipped with N: A is moved, B stays, no tag remains.
    text_file(dest / "pics" / "b.gif", "other b");
    std::string closing;
    // Only B has a namesake at the destination, so the single N answers for B and A goes through
    // without a question.
    ASSERT_EQ(run(keys({"Space", "Space", "Alt+M"}) + typed("D:\\PICS") + key("N") +
                  message_into(closing)),
              -100);
    EXPECT_EQ(closing, "1 files moved successfully.");
    EXPECT_FALSE(fs::exists(pics / "A.GIF"));
    EXPECT_EQ(content(dest / "pics" / "a.gif"), "a");
    EXPECT_EQ(content(pics / "B.GIF"), "b");
    // A move clears the tag of the skipped file too, unlike a copy, which keeps its tags.
    EXPECT_EQ(tag_list.count, 0);
    EXPECT_EQ(page_names(read_screen()), (std::vector<std::string>{"B.GIF"}));

    // A full disk: nothing arrives, the source stays, and so does the file that was there
    // before, whole, for a copy as for a move.
    fs::remove_all(pics);
    file("BIG.GIF", 20000);
    text_file(dest / "pics" / "big.gif", "the old copy");
    // Directory iteration has no fixed order, so the names are sorted to make two listings
    // comparable.
    auto names = [&] {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(dest / "pics"))
            out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    };
    const std::vector<std::string> there = names();
    for (const char* command : {"Alt+C", "Alt+M"}) {
        start_d();
        disk_full_after(5000);
        // Y agrees to the overwrite, yet the old file must survive the failed write. That holds
        // only if its bytes are not replaced before the new copy is complete.
        ASSERT_EQ(run(key(command) + typed("D:\\PICS") + key("Y") + message_into(closing)), -100);
        EXPECT_EQ(closing, "File error; disk probably full") << command;
        EXPECT_EQ(fs::file_size(pics / "BIG.GIF"), 20000u) << command;
        EXPECT_EQ(content(dest / "pics" / "big.gif"), "the old copy") << command;
        EXPECT_EQ(names(), there) << command << ": no temporary left";
    }
}

TEST_F(FilesTest, BareDriveDestinationIsItsCurrentDirectory) {
    text_file(pics / "CAT.GIF", "cat");
    fs::create_directories(dest / "sub");
    text_file(dest / "sub" / "cat.gif", "old");
    start_d();
    // DOS keeps a current directory for each drive, so a bare D: now means D:\SUB and not the
    // root.
    ASSERT_TRUE(change_directory("D:\\SUB"));
    std::string question;
    ASSERT_EQ(run(key("Alt+M") + typed("D:") + message_into(question) + key("Y")), -100);
    // No backslash is put after the colon: D:\CAT.GIF would name a file in the root instead of one
    // in SUB.
    EXPECT_EQ(question, "D:CAT.GIF exists. Overwrite?");
    EXPECT_EQ(content(dest / "sub" / "cat.gif"), "cat");
    EXPECT_FALSE(fs::exists(dest / "cat.gif"));
    EXPECT_FALSE(fs::exists(pics / "CAT.GIF"));
    // The drive's current directory is as it was after the check of another folder.
    start_d();
    ASSERT_TRUE(change_directory("D:\\SUB"));
    // CAT.GIF was moved away above, so the copy needs a new file to work on.
    file("DOG.GIF");
    ASSERT_EQ(run(key("Alt+C") + typed("D:\\PICS")), -100);
    char d_directory[64];
    // Drives count from 1 for A:, so 4 is D:. The directory comes back without drive letter or
    // leading backslash.
    ASSERT_TRUE(current_directory(4, d_directory));
    EXPECT_STREQ(d_directory, "SUB");
}

// A host shell would act on these characters, for example by splitting at & or running what stands
// in $( ). Each file holds its own name, so a mix-up would show in the content.
TEST_F(FilesTest, NamesWithShellCharactersAreCopiedLiterally) {
    const std::vector<std::string> names = {"A&B.GIF", "$(X).GIF", "`X`.GIF", "A'B.GIF",
                                            "{X}~!.GIF"};
    for (const std::string& n : names)
        text_file(pics / n, n);
    start_d();
    ASSERT_EQ(run(keys({"Alt+T", "Alt+C"}) + typed("D:\\PICS")), -100);
    EXPECT_EQ(read_screen().text(22, 0, 60), "5 files copied successfully.");
    for (const std::string& n : names) {
        std::string lower = n;
        for (char& c : lower)
            c = char(std::tolower(c));
        EXPECT_EQ(content(dest / "pics" / lower), n) << n;
    }
    // Nothing but the copies was made.
    EXPECT_EQ(std::distance(fs::directory_iterator(dest / "pics"), fs::directory_iterator()), 5);
    EXPECT_EQ(std::distance(fs::directory_iterator(pics), fs::directory_iterator()), 5);
}

// An answer without an extension takes the old one: DOG becomes DOG.GIF, and B becomes B.GIF,
// which is already there. A null made marks the answers that must be refused.
TEST_F(FilesTest, RenameInTheFilesOwnDirectory) {
    struct row {
        const char* answer;
        const char* made;
        const char* message;
    };
    for (const row& r :
         {row{"DOG", "DOG.GIF", ""}, row{"DOG.PCX", "DOG.PCX", ""},
          row{"..\\DOG", nullptr, "Not a valid filename"},
          row{"D:DOG", nullptr, "Not a valid filename"},
          row{"*.GIF", nullptr, "Not a valid filename"}, row{"B", nullptr, "B.GIF exists."}}) {
        // Earlier rows may have renamed CAT.GIF, so each row starts from a fresh folder.
        fs::remove_all(pics);
        fs::create_directories(pics);
        text_file(pics / "CAT.GIF", "cat");
        text_file(pics / "B.GIF", "b");
        start();
        // CAT.GIF is the second entry.
        ASSERT_EQ(run(keys({"Down", "Alt+R"}) + typed(r.answer)), -100);
        std::string shown = read_screen().text(22, 0, 60);
        if (r.made) {
            std::string lower = r.made;
            for (char& c : lower)
                c = char(std::tolower(c));
            EXPECT_EQ(content(pics / lower), "cat") << r.answer;
            EXPECT_FALSE(fs::exists(pics / "CAT.GIF")) << r.answer;
            // The list goes from B, CAT to B, DOG, so index 1 is also where the renamed file now
            // stands.
            EXPECT_EQ(file_list.cursor, 1) << "the cursor keeps its index";
        } else {
            EXPECT_EQ(content(pics / "CAT.GIF"), "cat") << r.answer;
            EXPECT_NE(shown.find(r.message), std::string::npos) << shown;
        }
        EXPECT_EQ(content(pics / "B.GIF"), "b") << r.answer;
        EXPECT_EQ(std::distance(fs::directory_iterator(pics), fs::directory_iterator()), 2);
    }
}

TEST_F(FilesTest, DeleteAsksForEachFile) {
    for (const char* name : {"A.GIF", "B.GIF", "C.GIF", "D.GIF"})
        text_file(pics / name, name);
    start();
    std::string question;
    // The file at the cursor: N keeps it, Y deletes it.
    ASSERT_EQ(run(keys({"Alt+X"}) + message_into(question) + key("N") + key("Alt+X") + key("Y")),
              -100);
    EXPECT_NE(question.find("A.GIF?"), std::string::npos);
    EXPECT_EQ(question.substr(0, 7), "Delete ");
    EXPECT_FALSE(fs::exists(pics / "A.GIF"));
    EXPECT_EQ(page_names(read_screen()), (std::vector<std::string>{"B.GIF", "C.GIF", "D.GIF"}));

    // Three tagged (B, C, D): Y, then ESC: B is deleted, D is not asked for, and the two tags
    // left stay on the files they were given to.
    start();
    // Deletion starts with the first tag, B and then C, whereas a copy starts with the last one.
    ASSERT_EQ(run(keys({"Space", "Space", "Space", "Alt+X", "Y", "Esc"})), -100);
    EXPECT_FALSE(fs::exists(pics / "B.GIF"));
    EXPECT_TRUE(fs::exists(pics / "C.GIF"));
    EXPECT_TRUE(fs::exists(pics / "D.GIF"));
    // Stops the test here if the count is wrong, because the loop reads tags 0 and 1.
    ASSERT_EQ(tag_list.count, 2);
    for (int t = 0; t < 2; ++t) {
        char name[name_size];
        // A tag holds both a list index and a name. With B gone, C and D each move up a place, so
        // the index must have been renewed to still lead to the same name.
        entry_name(tag_list.index[t], name);
        EXPECT_STREQ(name, t == 0 ? "C.GIF" : "D.GIF");
        EXPECT_STREQ(tag_list.name[t], name);
    }
}

// The list B, C, D becomes C, D, Z after the rename. D was tagged at index 2, where Z now stands,
// so a tag kept by its old index would move Z.GIF.
TEST_F(FilesTest, TagsStayOnTheirFilesAcrossARebuild) {
    for (const char* name : {"B.GIF", "C.GIF", "D.GIF"})
        text_file(pics / name, name);
    start_d();
    // Tag D, rename B to Z (the list is rebuilt: D moves up a place), then move the tagged file.
    ASSERT_EQ(run(keys({"Down", "Down", "Space", "Up", "Up", "Alt+R"}) + typed("Z") + key("Alt+M") +
                  typed("D:\\PICS")),
              -100);
    // Each file was filled with its original name, so the content proves which file was moved.
    EXPECT_EQ(content(dest / "pics" / "d.gif"), "D.GIF");
    EXPECT_TRUE(fs::exists(pics / "C.GIF"));
    EXPECT_TRUE(fs::exists(pics / "z.gif"));
    EXPECT_FALSE(fs::exists(pics / "D.GIF"));
}

} // namespace
} // namespace menu_test
