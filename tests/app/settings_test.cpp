// The settings by name, in-process: the diff --dry-run prints, and the
// list operations that must do what the screens' keys do.
#include "app/linediff.h"
#include "app/settings.h"

#include "config/data.h"
#include "config/readcfg.h"
#include "config/writecfg.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Lines "1" to "n", or with some replaced, as CR LF text.
std::string numbered(int n, std::initializer_list<std::pair<int, const char *>> swap = {})
{
    std::string out;
    for (int i = 1; i <= n; ++i) {
        std::string line = std::to_string(i);
        for (const auto &[at, text] : swap)
            if (at == i)
                line = text;
        out += line + "\r\n";
    }
    return out;
}

// The hunks are those GNU diff -u gives for the same two texts.
TEST(Unifieddiff, HunksAreThoseOfDiffU)
{
    struct diffcase_t {
        const char *name;
        std::string before, after, hunks;
    };
    const diffcase_t cases[] = {
        {"no change", numbered(5), numbered(5), ""},
        {"changes six lines apart share a hunk", numbered(20), numbered(20, {{1, "X"}, {8, "Y"}}),
         "@@ -1,11 +1,11 @@\n-1\n+X\n 2\n 3\n 4\n 5\n 6\n 7\n-8\n+Y\n 9\n 10\n 11\n"},
        {"seven lines apart, two hunks", numbered(20), numbered(20, {{1, "X"}, {9, "Y"}}),
         "@@ -1,4 +1,4 @@\n-1\n+X\n 2\n 3\n 4\n@@ -6,7 +6,7 @@\n 6\n 7\n 8\n-9\n+Y\n 10\n 11\n 12\n"},
        {"a line added at the end", "a\r\nb\r\nc\r\n", "a\r\nb\r\nc\r\nd\r\n", "@@ -1,3 +1,4 @@\n a\n b\n c\n+d\n"},
        {"everything removed", "a\r\nb\r\n", "", "@@ -1,2 +0,0 @@\n-a\n-b\n"},
        {"everything new", "", "a\r\nb\r\n", "@@ -0,0 +1,2 @@\n+a\n+b\n"},
    };
    for (const diffcase_t &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string got = unifieddiff(c.before, c.after, "K");
        EXPECT_EQ(got, c.hunks.empty() ? "" : "--- K\n+++ K (after the changes)\n" + c.hunks);
    }
}

class Settings : public ::testing::Test {
protected:
    void SetUp() override
    {
        cleardata();
        ASSERT_EQ(readconfigtext("DefineArc = Zip\r\n  ArcCmd = PKZIP -a\r\nDefineArc = Arj\r\n  ArcCmd = ARJ a |\r\n"
                                 "           ARJ c\r\nDefineArc = Lzh\r\n  ArcCmd = LHA a\r\n"),
                  RD_OK);
    }
    std::string set(const std::string &name, const setvalue_t &value)
    {
        std::string why;
        EXPECT_EQ(applysetting(name, value, why), SET_OK) << name << ": " << why;
        return configtext();
    }
};

// --unset of a whole definition is Del on its row; a tag no definition
// has is the free row at the end of the list.
TEST_F(Settings, DefinitionsComeAndGoAsWithInsAndDel)
{
    set("Arc.Arj", std::nullopt);
    const std::string viaset = configtext();
    SetUp();
    deletearc(1);
    EXPECT_EQ(viaset, configtext());
    SetUp();

    set("Arc.rar.Unarccmd", "RAR x");
    EXPECT_EQ(data.archives, 4);
    EXPECT_EQ(data.arcdata[3].arctag, "Rar");
    EXPECT_EQ(data.arcdata[3].unarccmd.lines, 1);
    set("Arc.5.Arccmd", "ZOO a"); // the number of the free row
    EXPECT_EQ(data.archives, 5);
    EXPECT_FALSE(isset(data.arcdata[4].arctag));

    // A number names the definition of that number, even where another's
    // tag is the same digits; that one is listed by its number.
    set("Arc.5", "2");
    setvalue_t v;
    ASSERT_EQ(getsetting("Arc.2.Arccmd", v), SET_OK);
    EXPECT_EQ(v, "ARJ a | ARJ c");
    const auto all = listsettings();
    EXPECT_NE(std::find(all.begin(), all.end(), std::pair<std::string, setvalue_t>{"Arc.5.Arccmd", "ZOO a"}),
              all.end())
        << "a tag of digits is listed by its number";
}

// A command line set past the lines in use lands after the last of them,
// as the tidying of the editor puts it; one line unset closes the gap.
TEST_F(Settings, CommandLinesCloseUp)
{
    set("Arc.Zip.Arccmd.4", "PKZIP -z");
    const cmd_t &c = data.arcdata[0].arccmd;
    EXPECT_EQ(c.lines, 2);
    EXPECT_EQ(c.cmd[1], "PKZIP -z");
    set("Arc.Zip.Arccmd.1", std::nullopt);
    EXPECT_EQ(c.lines, 1);
    EXPECT_EQ(c.cmd[0], "PKZIP -z");
    set("Arc.Zip.Arccmd", std::nullopt);
    EXPECT_EQ(c.lines, 0);
}

// A tag that would split a name, or read as a number, never keys one:
// that definition goes by its number.
TEST_F(Settings, ATagThatCannotStandInANameGoesByNumber)
{
    for (const char *tag : {"A.b", "A=b", "A b", "12"}) {
        SCOPED_TRACE(tag);
        SetUp();
        data.arcdata[1].arctag = tag;
        const auto all = listsettings();
        auto named = [&](const std::string &n) {
            return std::find_if(all.begin(), all.end(), [&](const auto &p) { return p.first == n; }) != all.end();
        };
        EXPECT_TRUE(named("Arc.2.Arccmd"));
        EXPECT_TRUE(named("Arc.Zip.Arccmd")) << "the others keep their tags";
    }
}

} // namespace
