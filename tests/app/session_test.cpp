// What the sysop is told about the file at start and at F10 when it is no
// file, may not be read or written, or lies in a directory whose name is
// UTF-8 or very long.
#include "app/cfgtexts.h"
#include "app/session.h"
#include "app/settings.h"
#include "common/msgtext.h"
#include "config/cfgtest.h"
#include "config/data.h"
#include "platform/headless.h"
#include "platform/platform.h"
#include "screen/msgwin.h"
#include "screen/screen.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The text of every message window shown, frames left out, blanks folded.
std::string told;
void grab()
{
    std::string out = testcommon::msgwintext();
    if (!out.empty())
        told += out + "|";
}

// In a child, in `dir`: the session read, told, and saved once with an
// Enter for each window. What it was told, and whether it saved.
std::string runsession(const std::string &dir, bool unprivileged = false)
{
    return cfgtest::inchild([&]() -> std::string {
        if (unprivileged && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            return "cannot drop privileges";
        if (::chdir(dir.c_str()) != 0)
            return "chdir failed";
        ::setenv("PATH", "/usr/bin:/bin", 1);
        headless_start();
        for (int i = 0; i < 4; ++i)
            pushraw({13});
        told.clear();
        headless_onkey(grab);
        session_t s;
        readsession(s);
        if (readnews(s))
            tellread(s);
        bool saved = savesession(s) == AFTER_DONE;
        return told + (saved ? "saved" : "not saved");
    });
}

struct Session : testing::Test {
    cfgtest::tempdir_t tmp;
    void SetUp() override { ::chmod(tmp.path.c_str(), 0755); }
};

TEST_F(Session, WhatIsNoFileIsToldAtStartAndNeverReplaced)
{
    const std::string cfg = tmp / "KOLP.CFG";
    struct {
        const char *kind;
        std::function<void()> make;
    } cases[] = {
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(cfg.c_str(), 0600), 0); }},
        {"a directory", [&] { fs::create_directory(cfg); }},
        {"a symbolic link loop", [&] { fs::create_symlink("KOLP.CFG", cfg); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.kind);
        fs::remove_all(cfg);
        c.make();
        std::string got = runsession(tmp.path);
        EXPECT_NE(got.find(cfg + " is " + c.kind + ", not a file: it is not read, and saving will not replace it."),
                  std::string::npos)
            << got;
        EXPECT_NE(got.find("Save failed"), std::string::npos) << got;
        EXPECT_NE(got.find(c.kind + std::string(", not a file: ZAVUZED neither reads nor replaces it.")),
                  std::string::npos)
            << got;
        EXPECT_NE(got.find("your changes are kept"), std::string::npos) << got;
        EXPECT_EQ(got.substr(got.rfind('|') + 1), "not saved");
        EXPECT_EQ(tmp.names(), std::vector<std::string>{"KOLP.CFG"});
    }
}

// A file no one but root may read or write: the start message says the
// save will be refused, and it is.
TEST_F(Session, AFileThatMayNotBeWrittenIsSaidToBeRefusedAndIs)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to play an unprivileged sysop";
    const std::string cfg = tmp / "KOLP.CFG";
    cfgtest::spit(cfg, "BBS = Private\r\n");
    ASSERT_EQ(::chown(tmp.path.c_str(), 65534, 65534), 0);
    ASSERT_EQ(::chown(cfg.c_str(), 65534, 65534), 0);
    ::chmod(cfg.c_str(), 0);
    std::string got = runsession(tmp.path, true);
    EXPECT_NE(got.find("could not be read: Permission denied"), std::string::npos) << got;
    EXPECT_NE(got.find("may not be written either (Permission denied), so a save will be refused"), std::string::npos)
        << got;
    EXPECT_EQ(got.find("first kept as"), std::string::npos) << "a file that is not replaced is not said to be kept: " << got;
    EXPECT_NE(got.find("Save failed"), std::string::npos) << got;
    EXPECT_NE(got.find("cannot write KOLP.CFG: Permission denied"), std::string::npos) << got;
    EXPECT_EQ(got.substr(got.rfind('|') + 1), "not saved");
    ::chmod(cfg.c_str(), 0600);
    EXPECT_EQ(cfgtest::slurp(cfg), "BBS = Private\r\n");
}

// Directory names as the screen shows them: UTF-8 turned into CP437 as
// typed text is, "?" where CP437 has no character.
TEST_F(Session, AUtf8DirectoryNameIsShownInCp437)
{
    const std::string dir = tmp / "Dat\xC3\xA1-\xC3\xBC\xE2\x82\xAC\xE6\x97\xA5\x01\xFF";
    fs::create_directory(dir);
    cfgtest::spit(dir + "/KOLP.CFG", BADFIFTH);
    std::string got = runsession(dir);
    const std::string want = tmp.path + "/Dat\xA0-\x81" + std::string(4, '?') + "/KOLP.CFG";
    EXPECT_NE(got.find("Reading " + want + " stopped at line 5: unknown keyword"), std::string::npos) << got;
    EXPECT_EQ(got.substr(got.rfind('|') + 1), "saved");
}

// A working directory of 4 kB: the path is shortened in its middle, and
// the reason and the advice still show.
TEST_F(Session, ALongPathIsShortenedSoTheReasonShows)
{
    std::string dir = tmp.path;
    while (dir.size() < 3900) {
        dir += "/" + std::string(200, 'd');
        fs::create_directory(dir);
    }
    cfgtest::spit(dir + "/KOLP.CFG", BADFIFTH);
    std::string got = runsession(dir);
    std::string first = got.substr(0, got.find('|'));
    EXPECT_NE(first.find("..."), std::string::npos) << first;
    EXPECT_NE(first.find("d/KOLP.CFG stopped at line 5: unknown keyword \"Bogus\"."), std::string::npos) << first;
    EXPECT_NE(first.find("first kept as KOLP.BAK beside it"), std::string::npos) << first;
    EXPECT_LT(first.size(), 600u) << first;
    EXPECT_EQ(got.substr(got.rfind('|') + 1), "saved");
    EXPECT_EQ(cfgtest::slurp(dir + "/KOLP.BAK"), BADFIFTH);
}

} // namespace

namespace {

// A file past READ_MAX: the start message names its size, and a save keeps
// every byte of it, those past the first MiB included, as KOLP.BAK.
TEST_F(Session, AFileFarTooLargeIsKeptWholeBeforeItIsSavedOver)
{
    std::string big = "BBS = Big Board\r\n";
    while (big.size() <= static_cast<size_t>(READ_MAX))
        big += "; a comment line to pad the file out past what is read of it\r\n";
    big += "SysOp = Past The Limit\r\n";
    cfgtest::spit(tmp / "KOLP.CFG", big);
    std::string got = runsession(tmp.path);
    EXPECT_NE(got.find("the file is " + std::to_string(big.size()) + " bytes"), std::string::npos) << got;
    EXPECT_EQ(got.substr(got.rfind('|') + 1), "saved");
    EXPECT_EQ(cfgtest::slurp(tmp / "KOLP.BAK"), big);
    std::string saved = cfgtest::slurp(tmp / "KOLP.CFG");
    EXPECT_EQ(saved.substr(0, saved.find('\n') + 1), "BBS = Big Board\r\n");
}

} // namespace

namespace {

// The offending word is the file's own CP437, shown as the screens show the
// file's values, while the path beside it is the system's UTF-8.
TEST_F(Session, TheOffendingWordIsShownInTheFilesOwnCharacters)
{
    cfgtest::spit(tmp / "KOLP.CFG", "BBS = Board\r\nM\x81ll = 1\r\n");
    std::string got = runsession(tmp.path);
    EXPECT_NE(got.find("stopped at line 2: unknown keyword \"M\x81ll\"."), std::string::npos) << got;
}

} // namespace

namespace {

// The sample file has comments: its first save keeps it as it was, with
// words saying why; the file that save wrote is the writer's own, so the
// second save keeps nothing.
TEST_F(Session, TheSampleIsKeptAtItsFirstSaveAndNothingAtTheSecond)
{
    const std::string sample = cfgtest::slurp(std::string(ZAVUZED_SOURCE_DIR) + "/samples/KOLP.CFG");
    ASSERT_NE(sample.find(';'), std::string::npos) << "the sample should have comments";
    cfgtest::spit(tmp / "KOLP.CFG", sample);
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE("save " + std::to_string(run));
        std::string got = cfgtest::inchild([&]() -> std::string {
            if (::chdir(tmp.path.c_str()) != 0)
                return "chdir failed";
            headless_start();
            session_t s;
            readsession(s);
            if (readnews(s))
                return "a message at start";
            if (savesession(s) != AFTER_DONE)
                return "not saved";
            std::string out = s.confirmed ? "confirmed" : "unconfirmed";
            for (const kept_t &k : s.kept)
                out += "|" + k.path + " kept (" + keptwords(s, k) + ")";
            return out;
        });
        EXPECT_EQ(got, run == 1 ? "confirmed|" + (tmp / "KOLP.BAK") +
                                      " kept (the file as it was, with its comments and layout)"
                                : std::string("confirmed"));
    }
    EXPECT_EQ(cfgtest::slurp(tmp / "KOLP.BAK"), sample);
    EXPECT_EQ(tmp.names(), (std::vector<std::string>{"KOLP.BAK", "KOLP.CFG"}));
}

// `text` with its ASCII letters in one letter case, or in both by turns.
std::string incase(const std::string &text, int how)
{
    std::string out = text;
    bool up = true;
    for (char &c : out) {
        if (!std::isalpha(static_cast<unsigned char>(c)))
            continue;
        up = how == 0 ? false : how == 1 ? true : !up;
        c = static_cast<char>(up ? std::toupper(static_cast<unsigned char>(c)) : std::tolower(static_cast<unsigned char>(c)));
    }
    return out;
}

// A file this program wrote is saved again without a copy, whatever was
// typed: every setting of the sample, each value typed in lower case, in
// upper case and in both by turns, saved; that file read again owes no
// copy, and its next save keeps nothing.
TEST_F(Session, EverySettingTypedInAnyLetterCaseIsSavedAgainWithoutACopy)
{
    const std::string sample = cfgtest::slurp(std::string(ZAVUZED_SOURCE_DIR) + "/samples/KOLP.CFG");
    for (int how = 0; how < 3; ++how) {
        SCOPED_TRACE(how == 0 ? "lower case" : how == 1 ? "upper case" : "both by turns");
        for (const std::string &n : tmp.names())
            fs::remove(tmp / n);
        cfgtest::spit(tmp / "KOLP.CFG", sample);
        std::string got = cfgtest::inchild([&]() -> std::string {
            if (::chdir(tmp.path.c_str()) != 0)
                return "chdir failed";
            session_t s;
            readsession(s);
            const auto none = [](const fileid_t &, const keepplan_t &) { return false; };
            // The sample's own layout is kept once; from there on the file is ours.
            cfgtest::spit("KOLP.CFG", configtext());
            readsession(s);
            int typed = 0;
            for (const auto &[name, value] : listsettings()) {
                std::string why;
                if (value && applysetting(name, incase(*value, how), why) == SET_OK)
                    ++typed;
            }
            if (typed < 40)
                return "only " + std::to_string(typed) + " settings took a value";
            if (!confirmed(saveconfig(s, none)))
                return "the first save failed";
            session_t again;
            readsession(again);
            if (again.keepread) {
                // Which lines the reader would not give back as they stand.
                std::string out = "owes a copy:";
                std::vector<std::string> file = cfgtest::splitlines(*again.info.bytes),
                                         text = cfgtest::splitlines(again.readtext);
                for (size_t i = 0; i < std::min(file.size(), text.size()); ++i)
                    if (file[i] != text[i])
                        out += " [" + file[i] + " / " + text[i] + "]";
                return out;
            }
            std::string why;
            applysetting("Detectwait", std::string("41"), why);
            const saveresult_t r = saveconfig(again, none);
            return confirmed(r) && r.kept.empty() ? "saved, nothing kept" : "kept " + std::to_string(r.kept.size());
        });
        EXPECT_EQ(got, "saved, nothing kept");
        EXPECT_EQ(tmp.names(), std::vector<std::string>{"KOLP.CFG"});
    }
}

} // namespace
