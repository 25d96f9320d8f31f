// The archiver definition editor: its stops (a command grows one line at
// a time), the fields it edits, the tidying after every edit, and F10.
#include "arctest.h"

#include <array>
#include <functional>
#include <string>
#include <vector>

using namespace arctest;

using ArcEditor = ArcFixture;

namespace {

using field_f = std::function<text_t &(arc_t &)>;

// The screen editarc expects: the archiver screen with slot 0's panel.
void openscreen()
{
    // The panel is drawn over the archiver screen, so the order matters.
    drawarcscreen();
    drawarcdata(0);
}

// Gives command `block` (0 add, 1 extract, 2 test, 3 comment) n tidy lines.
cmd_t &commandof(arc_t &a, int block)
{
    // The order is that of the screen. Line k of command `block` is editor row 2 + 4 * block + k
    // and screen row 6 + 4 * block + k, which the tests below count on.
    cmd_t *c[] = {&a.arccmd, &a.unarccmd, &a.testcmd, &a.commentcmd};
    return *c[block];
}

// The command is cleared first, so the lines from n on are absent, as in a tidied definition. n is
// 0 to 4. The texts are 8 characters long, and StopsFollowTheCountAfterAnEdit relies on that to
// rub them out.
void givelines(arc_t &a, int block, int n)
{
    cmd_t &c = commandof(a, block);
    c = cmd_t{};
    c.lines = static_cast<int16_t>(n);
    for (int k = 0; k < n; ++k)
        c.cmd[k] = "line " + std::to_string(block) + "." + std::to_string(k);
}

// Where the editor's highlight stands after `presses` times `key` in slot 0.
int stopafter(const std::array<int, 4> &lines, int16_t key, int presses)
{
    // Each call starts from nothing, so the answer depends on the arguments alone and the calls
    // can come in any order.
    headless_start();
    cleardata();
    data.archives = 1;
    data.arcdata[0].arctag = "Zip";
    for (int b = 0; b < 4; ++b)
        givelines(data.arcdata[0], b, lines[b]);
    openscreen();
    for (int i = 0; i < presses; ++i)
        pushkey(key);
    // editarc is meant to be still waiting when the keys run out, with the highlight left on the
    // screen for editcursor to find. -2 means it returned early; it differs from the -1 that
    // editcursor gives when no label is highlighted.
    if (!rununtilkeysout([] { editarc(0); }))
        return -2;
    return editcursor();
}

// Stops are editor rows: 0 is Comment, 1 Identify, 2 to 5 the add lines, 6 to 9 extract, 10 to 13
// test, 14 to 17 the comment command and 18 Creates. Screen rows are 4 more.
struct stopcase_t {
    const char *name;
    std::array<int, 4> lines; // add, extract, test, comment
    std::vector<int> ring;    // the stops, Down from row 0
};

TEST_F(ArcEditor, EditorStopsFormARing)
{
    // A command with n lines has n + 1 stops, the last being the free line for a new text, but no
    // more than four. Two add lines give 2, 3 and 4; three give 2 to 5, and so do four. An empty
    // command keeps its first line as a stop.
    const stopcase_t cases[] = {
        {"empty definition", {0, 0, 0, 0}, {0, 1, 2, 6, 10, 14, 18}},
        {"one add line", {1, 0, 0, 0}, {0, 1, 2, 3, 6, 10, 14, 18}},
        {"two add lines", {2, 0, 0, 0}, {0, 1, 2, 3, 4, 6, 10, 14, 18}},
        {"three add lines", {3, 0, 0, 0}, {0, 1, 2, 3, 4, 5, 6, 10, 14, 18}},
        {"four add lines: no free line", {4, 0, 0, 0}, {0, 1, 2, 3, 4, 5, 6, 10, 14, 18}},
        {"one extract line", {0, 1, 0, 0}, {0, 1, 2, 6, 7, 10, 14, 18}},
        {"test two, comment four", {0, 0, 2, 4}, {0, 1, 2, 6, 10, 11, 12, 14, 15, 16, 17, 18}},
        {"every command full", {4, 4, 4, 4}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18}},
        {"comment three", {0, 0, 0, 3}, {0, 1, 2, 6, 10, 14, 15, 16, 17, 18}},
    };
    for (const stopcase_t &c : cases) {
        SCOPED_TRACE(c.name);
        const int n = static_cast<int>(c.ring.size());
        // k goes up to n itself, so the last round goes once round the ring and must end at row 0
        // again.
        for (int k = 0; k <= n; ++k) {
            EXPECT_EQ(stopafter(c.lines, KEY_DOWN, k), c.ring[k % n]) << k << " x Down";
            // Up walks the ring backwards. With 7 stops, one Up is ring[6], row 18, and seven are
            // ring[0]; the outer % n keeps k = 0 from reading ring[7].
            EXPECT_EQ(stopafter(c.lines, KEY_UP, k), c.ring[(n - k % n) % n]) << k << " x Up";
        }
        // Right and Left step like Down and Up. In the empty definition three Rights reach row 6
        // and two Lefts row 14.
        EXPECT_EQ(stopafter(c.lines, KEY_RIGHT, 3), c.ring[3 % n]) << "Right";
        EXPECT_EQ(stopafter(c.lines, KEY_LEFT, 2), c.ring[n - 2]) << "Left";
        EXPECT_EQ(stopafter(c.lines, KEY_END, 1), 18) << "End";
    }
}

TEST_F(ArcEditor, EditorIgnoresOtherKeys)
{
    define(1);
    openscreen();
    // One step away from row 0 first, so a key that jumped back to the start would show too.
    pushkey(KEY_DOWN);
    for (int16_t s : {KEY_INS, KEY_DEL, KEY_PGUP, KEY_PGDN, KEY_F5})
        pushkey(s);
    pushraw({27, 'q'});
    ASSERT_TRUE(rununtilkeysout([] { editarc(0); }));
    EXPECT_EQ(editcursor(), 1);
    EXPECT_EQ(data.arcdata[0].ident, "ident T01");
    EXPECT_EQ(data.archives, 1);
    EXPECT_EQ(helptext(), padded(EDITHELP, 79));
}

TEST_F(ArcEditor, EditorHighlightCoversTheLabelColumnOnly)
{
    define(1);
    openscreen();
    pushkey(KEY_DOWN);
    pushkey(KEY_DOWN);
    pushkey(KEY_DOWN); // Add line 2, a row without a label
    ASSERT_TRUE(rununtilkeysout([] { editarc(0); }));
    // Editor row 3 is screen row 7. Columns 8 and 17 lie just outside the bar and must keep
    // colours of their own.
    EXPECT_EQ(cellattr(7, 8), 0x0F);
    for (int c = 9; c <= 16; ++c)
        EXPECT_EQ(cellattr(7, c), AT_BAR) << c;
    EXPECT_EQ(cellattr(7, 17), 0x0C);
    // Rows the bar has left carry the label colour over the whole run.
    for (int r : {4, 5, 6})
        for (int c = 9; c <= 16; ++c)
            EXPECT_EQ(cellattr(r, c), 0x04) << r << "," << c;
}

// Keys that move from row 0 to an editor row of an empty definition.
std::vector<int16_t> downsto(int row)
{
    // These are the stops with no command line filled in, so the slot must come from startempty.
    // `row` has to be one of them, because finding it is the only way out of the loop. Row 10, for
    // example, takes four Downs.
    const int stops[] = {0, 1, 2, 6, 10, 14, 18};
    std::vector<int16_t> v;
    for (int i = 0; stops[i] != row; ++i)
        v.push_back(KEY_DOWN);
    return v;
}

// `typed` and `stored` differ where the editor changes what is typed: the bytes 0x06 and 0x05 are
// stored as [FILE] and [EXT], and "zipx" in the 3 wide Creates field becomes "Zip".
struct fieldcase_t {
    const char *name;
    int row;
    field_f field;
    std::string typed;
    std::string stored;
    int width;
    const char *help;
};

const std::vector<fieldcase_t> &fieldcases()
{
    // The table is static because the function hands out a reference to it. The lambdas spell out
    // text_t & as their return type; left to itself, a lambda would return a copy.
    static const std::vector<fieldcase_t> cases = {
        {"Comment", 0, [](arc_t &a) -> text_t & { return a.descr; }, "PKZip and friends", "PKZip and friends", 60,
         "Change archivers description field and press [Enter]"},
        {"Identify", 1, [](arc_t &a) -> text_t & { return a.ident; }, "pk ID", "pk ID", 60,
         "Change archivers identification string and press [Enter]"},
        {"Add", 2, [](arc_t &a) -> text_t & { return a.arccmd.cmd[0]; }, "pkzip -a \x06.\x05", "pkzip -a [FILE].[EXT]",
         60, "Change add to archive command and press [Enter]  [F1]:Help"},
        {"Extract", 6, [](arc_t &a) -> text_t & { return a.unarccmd.cmd[0]; }, "pkunzip \x06", "pkunzip [FILE]", 60,
         "Change extract from archive command and press [Enter]  [F1]:Help"},
        {"Test", 10, [](arc_t &a) -> text_t & { return a.testcmd.cmd[0]; }, "pkunzip -t \x06", "pkunzip -t [FILE]", 60,
         "Change test archive command and press [Enter]  [F1]:Help"},
        {"Comment command", 14, [](arc_t &a) -> text_t & { return a.commentcmd.cmd[0]; }, "pkzip -z \x06",
         "pkzip -z [FILE]", 60, "Change comment archive command and press [Enter]  [F1]:Help"},
        {"Creates", 18, [](arc_t &a) -> text_t & { return a.createsext; }, "zipx", "Zip", 3,
         "Change archive creates extension and press [Enter]"},
    };
    return cases;
}

void startempty()
{
    // Only the tag is set, so each command has just its first line as a stop.
    headless_start();
    cleardata();
    data.archives = 1;
    data.arcdata[0].arctag = "Zip";
    openscreen();
}

TEST_F(ArcEditor, EachFieldEditsWithItsHelpWidthAndType)
{
    for (const fieldcase_t &c : fieldcases()) {
        SCOPED_TRACE(c.name);

        // While the field is edited: its help text and a bar of its width.
        startempty();
        for (int16_t s : downsto(c.row))
            pushkey(s);
        // Enter opens the field, and then the keys run out, so the screen shows the edit in
        // progress.
        pushraw({13});
        ASSERT_TRUE(rununtilkeysout([] { editarc(0); }));
        EXPECT_EQ(helptext(), padded(c.help, 79));
        // Fields start at column 18. Width 60 ends at column 77 and width 3 at column 20; the cell
        // after that must not be in the bar.
        const int r = 4 + c.row;
        for (int col = 18; col < 18 + c.width; ++col)
            ASSERT_EQ(cellattr(r, col), AT_BAR) << col;
        EXPECT_NE(cellattr(r, 18 + c.width), AT_BAR);
        EXPECT_EQ(editcursor(), -1); // the label bar is off while the field is edited

        // The whole edit: what is stored, and the panel after tidying.
        startempty();
        for (int16_t s : downsto(c.row))
            pushkey(s);
        pushraw({13});
        pushtext(c.typed);
        pushraw({13});
        // The x comes after the field is closed, so it must neither reach the text nor move the
        // highlight.
        pushtext("x");
        ASSERT_TRUE(rununtilkeysout([] { editarc(0); }));
        EXPECT_EQ(c.field(data.arcdata[0]), c.stored);
        EXPECT_EQ(celltext(r, 18, 60), padded(c.stored, 60));
        EXPECT_EQ(helptext(), padded(EDITHELP, 79));
        EXPECT_EQ(editcursor(), c.row);
        EXPECT_EQ(data.arcdata[0].arctag, "Zip");
    }
}

TEST_F(ArcEditor, FOneOpensTheArchiveHelpInCommandLinesOnly)
{
    struct f1case_t {
        int row;
        bool window;
    };
    // The command lines open the window and the two ends of the ring do not. Where there is no
    // window, the Identify label must still be there, in a place the window would cover.
    for (const f1case_t &c : {f1case_t{0, false}, {2, true}, {6, true}, {10, true}, {14, true}, {18, false}}) {
        SCOPED_TRACE(c.row);
        startempty();
        for (int16_t s : downsto(c.row))
            pushkey(s);
        pushraw({13});
        pushkey(KEY_F1);
        ASSERT_TRUE(rununtilkeysout([] { editarc(0); }));
        if (c.window) {
            EXPECT_EQ(cellchar(5, 13), 0xDA);
            EXPECT_EQ(celltext(5, 16, 20), "Archive Command Help");
        } else {
            EXPECT_EQ(celltext(5, 9, 9), "Identify\xB4");
        }
    }

    // Enter closes the window and the same line edit goes on.
    startempty();
    pushkey(KEY_DOWN);
    pushkey(KEY_DOWN);
    pushraw({13});
    pushtext("lha a");
    pushkey(KEY_F1);
    // The help window takes x and y without effect and closes on Enter. If they or that Enter
    // reached the field, the text would hold "xy" or the edit would be over before " [FILE]" is
    // typed.
    pushtext("xy\r");
    pushtext(" \x06\r");
    pushkey(KEY_F10);
    editarc(0);
    EXPECT_EQ(data.arcdata[0].arccmd.cmd[0], "lha a [FILE]");
    EXPECT_EQ(data.arcdata[0].arccmd.lines, 1);
}

TEST_F(ArcEditor, ACommandGrowsOneLineAtATime)
{
    auto firstline = [] {
        startempty();
        pushkeys(KEY_DOWN, 2);
        pushraw({13});
        pushtext("pkzip -a \x06\r");
        pushkey(KEY_DOWN);
    };
    firstline();
    pushtext("x");
    ASSERT_TRUE(rununtilkeysout([] { editarc(0); }));
    EXPECT_EQ(data.arcdata[0].arccmd.lines, 1);
    EXPECT_EQ(editcursor(), 3); // Add line 2 is now a stop

    firstline();
    pushraw({13});
    pushtext("del \x06\r");
    pushkey(KEY_DOWN);
    pushkey(KEY_DOWN);
    pushtext("x");
    ASSERT_TRUE(rununtilkeysout([] { editarc(0); }));
    const cmd_t &add = data.arcdata[0].arccmd;
    EXPECT_EQ(add.lines, 2);
    EXPECT_EQ(add.cmd[0], "pkzip -a [FILE]");
    EXPECT_EQ(add.cmd[1], "del [FILE]");
    EXPECT_EQ(celltext(7, 18, 10), "del [FILE]");
    EXPECT_EQ(editcursor(), 6); // Add line 3, then on to Extract line 1
}

// The keys run in the order `before`, Enter, `keys`, and then one Down for each further stop that
// is checked.
struct editstopcase_t {
    const char *name;
    int addlines;                // before the edit
    std::vector<int16_t> before; // scans that reach the line edited
    std::string keys;            // the edit, Enter included
    std::vector<text_t> add;     // the add command afterwards
    int row;                     // the cursor right after the edit
    std::vector<int> downs;      // then the stops of further Downs
};

TEST_F(ArcEditor, StopsFollowTheCountAfterAnEdit)
{
    const std::string wipe = std::string(7, '\b') + "\r"; // every "line 0.k" has 8 characters
    const editstopcase_t cases[] = {
        {"emptying line 1 of three moves the others up", 3, {KEY_DOWN, KEY_DOWN}, "\b" + wipe,
         {"line 0.1", "line 0.2", {}, {}}, 2, {3, 4, 6}},
        {"emptying line 3 of three", 3, {KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN}, "\b" + wipe,
         {"line 0.0", "line 0.1", {}, {}}, 4, {6}},
        {"emptying line 4 of four makes it the free line", 4, {KEY_UP, KEY_UP, KEY_UP, KEY_UP, KEY_UP},
         "\b" + wipe, {"line 0.0", "line 0.1", "line 0.2", {}}, 5, {6}},
        {"an empty text on the free line changes nothing", 2, {KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN}, "\r",
         {"line 0.0", "line 0.1", {}, {}}, 4, {6, 10}},
        {"a fourth line fills the command", 3, {KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN}, "last\r",
         {"line 0.0", "line 0.1", "line 0.2", "last"}, 5, {6}},
        {"the only line emptied", 1, {KEY_DOWN, KEY_DOWN}, "\b" + wipe, {{}, {}, {}, {}}, 2, {6}},
    };
    for (const editstopcase_t &c : cases) {
        SCOPED_TRACE(c.name);
        auto edit = [&c] {
            startempty();
            givelines(data.arcdata[0], 0, c.addlines);
            // startempty has drawn the panel without the lines, so it is drawn again now that they
            // are there.
            openscreen();
            for (int16_t s : c.before)
                pushkey(s);
            pushraw({13});
            pushtext(c.keys);
        };
        edit();
        pushtext("x");
        ASSERT_TRUE(rununtilkeysout([] { editarc(0); }));
        EXPECT_EQ(editcursor(), c.row);
        const cmd_t &add = data.arcdata[0].arccmd;
        // The count expected is the number of lines present in the case, so `lines` is held to
        // what the command really contains.
        int16_t n = 0;
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(add.cmd[k], c.add[k]) << "line " << k;
            EXPECT_EQ(celltext(6 + k, 18, 60), padded(c.add[k].value_or(""), 60)) << "line " << k;
            n += c.add[k].has_value();
        }
        EXPECT_EQ(add.lines, n);

        for (std::size_t d = 0; d < c.downs.size(); ++d) {
            // The whole edit is run again for each step, as a run is over once its keys are used
            // up.
            edit();
            pushkeys(KEY_DOWN, static_cast<int>(d) + 1);
            ASSERT_TRUE(rununtilkeysout([] { editarc(0); }));
            EXPECT_EQ(editcursor(), c.downs[d]) << d + 1 << " x Down";
        }
    }
}

struct tidycmdcase_t {
    const char *name;
    cmd_t in;
    cmd_t want;
};

TEST_F(ArcEditor, TidyingClosesGapsAndRecountsEveryCommand)
{
    // An absent line. An empty text is a different input, and tidying must turn it into this one.
    const text_t N;
    // The count given is not to be believed: it may be too high or too low, and the result follows
    // from the texts alone. They keep their order, so {absent, "b", absent, "d"} with count 0
    // becomes "b", "d" with count 2.
    const tidycmdcase_t cases[] = {
        {"an empty middle line closes up", {3, {"a", "", "c", N}}, {2, {"a", "c", N, N}}},
        {"an empty first line closes up", {2, {"", "b", N, N}}, {1, {"b", N, N, N}}},
        {"absent gaps close in order", {0, {N, "b", N, "d"}}, {2, {"b", "d", N, N}}},
        {"a lone last line moves to the front", {0, {N, N, N, "d"}}, {1, {"d", N, N, N}}},
        {"every line empty", {4, {"", "", "", ""}}, {0, {N, N, N, N}}},
        {"empty and absent mixed", {3, {"", N, "", "d"}}, {1, {"d", N, N, N}}},
        {"a full command is kept", {4, {"a", "b", "c", "d"}}, {4, {"a", "b", "c", "d"}}},
        {"a line typed on the free line is counted", {1, {"a", "b", N, N}}, {2, {"a", "b", N, N}}},
        {"a count too high is cut back", {3, {"a", N, N, N}}, {1, {"a", N, N, N}}},
        {"a line of blanks is not empty", {2, {"a", " ", N, N}}, {2, {"a", " ", N, N}}},
        {"nothing configured", {0, {N, N, N, N}}, {0, {N, N, N, N}}},
    };
    for (const tidycmdcase_t &c : cases)
        for (int block = 0; block < 4; ++block) {
            SCOPED_TRACE(std::string(c.name) + ", command " + std::to_string(block));
            // Two slots, with the second one tidied, so that work on the wrong slot would show in
            // the first.
            restart(2);
            arc_t &a = data.arcdata[1];
            commandof(a, block) = c.in;
            const arc_t before = a;
            // Called directly, without the editor. The case was put in after the restart, so the
            // tidied lines on the screen have been drawn by this call.
            adjarc(1);
            const cmd_t &got = commandof(a, block);
            EXPECT_EQ(got.lines, c.want.lines);
            for (int k = 0; k < 4; ++k) {
                EXPECT_EQ(got.cmd[k], c.want.cmd[k]) << "line " << k;
                EXPECT_EQ(celltext(6 + 4 * block + k, 18, 60), padded(c.want.cmd[k].value_or(""), 60))
                    << "line " << k;
            }
            // The other commands were tidy already and stay as they were.
            for (int other = 0; other < 4; ++other)
                if (other != block) {
                    // commandof takes only a changeable definition. The cast is there to read the
                    // copy, and nothing is written through it.
                    EXPECT_EQ(commandof(a, other).lines, commandof(const_cast<arc_t &>(before), other).lines);
                    EXPECT_EQ(commandof(a, other).cmd, commandof(const_cast<arc_t &>(before), other).cmd);
                }
            EXPECT_EQ(a.descr, "descr T02");
            EXPECT_EQ(data.arcdata[0].arccmd.cmd[0], "add T01"); // only slot `num` is touched
        }
}

struct tidytextcase_t {
    const char *name;
    field_f field;
    text_t in;
    text_t want;
};

TEST_F(ArcEditor, TidyingMakesEmptyTextsAbsent)
{
    auto tag = [](arc_t &a) -> text_t & { return a.arctag; };
    auto descr = [](arc_t &a) -> text_t & { return a.descr; };
    auto ident = [](arc_t &a) -> text_t & { return a.ident; };
    auto creates = [](arc_t &a) -> text_t & { return a.createsext; };
    // Only a text of no length becomes absent. Blanks count as text and stay, even when there is
    // nothing else.
    const tidytextcase_t cases[] = {
        {"empty tag", tag, "", {}},
        {"empty description", descr, "", {}},
        {"empty identification", ident, "", {}},
        {"empty created extension", creates, "", {}},
        {"description of three blanks stays", descr, "   ", "   "},
        {"identification of one blank stays", ident, " ", " "},
        {"a tag stays", tag, "Zip", "Zip"},
        {"an absent extension stays absent", creates, {}, {}},
    };
    for (const tidytextcase_t &c : cases) {
        SCOPED_TRACE(c.name);
        restart(1);
        c.field(data.arcdata[0]) = c.in;
        adjarc(0);
        EXPECT_EQ(c.field(data.arcdata[0]), c.want);
        // The commands must come through a tidying that was about another field.
        EXPECT_EQ(data.arcdata[0].unarccmd.lines, 2);
    }
}

TEST_F(ArcEditor, EditingAnyFieldTidiesTheWholeDefinition)
{
    define(1);
    arc_t &a = data.arcdata[0];
    // The faults are put in fields the edit does not go near: an empty tag, an empty
    // identification and a gap at the start of the test command.
    a.arctag = "";
    a.ident = "";
    a.testcmd = {2, {"", "t2", {}, {}}};
    openscreen();
    // The first Enter opens the field and the second closes it unchanged. Even that counts as an
    // edit and tidies the definition.
    pushraw({13, 13}); // Comment, kept as it was
    pushkey(KEY_F10);
    editarc(0);
    EXPECT_FALSE(a.arctag.has_value());
    EXPECT_FALSE(a.ident.has_value());
    EXPECT_EQ(a.descr, "descr T01");
    EXPECT_EQ(a.testcmd.lines, 1);
    EXPECT_EQ(a.testcmd.cmd[0], "t2");
    EXPECT_FALSE(a.testcmd.cmd[1].has_value());
}

TEST_F(ArcEditor, LeavingWithoutAnEditTidiesNothing)
{
    define(1);
    arc_t &a = data.arcdata[0];
    // The same kind of empty texts as in the test before, but with no field opened. They must
    // still be present and empty afterwards, so moving about and F10 do not tidy.
    a.arctag = "";
    a.descr = "";
    openscreen();
    pushkey(KEY_DOWN);
    pushkey(KEY_F10);
    editarc(0);
    EXPECT_EQ(a.arctag, "");
    EXPECT_EQ(a.descr, "");
}

TEST_F(ArcEditor, FTenRedrawsTheArchiverScreen)
{
    define(3);
    // Longer than its field, so that the redraw after F10 has to treat an overlong value just as a
    // first drawing does.
    data.arcdata[1].ident = std::string(70, 'i');
    drawarcscreen();
    drawarcdata(1);
    pushkey(KEY_DOWN);
    pushkey(KEY_DOWN);
    pushraw({13});
    pushtext("arj a \x06\r");
    // One more move after the edit, so that F10 is pressed with the bar on another row and has to
    // clear it from there.
    pushkey(KEY_UP);
    pushkey(KEY_F10);
    editarc(1);
    EXPECT_EQ(keysleft(), 0u);

    // Copied before the screen is drawn afresh below, since both drawings use the same video
    // memory. The size is given because a zero byte would otherwise end the string.
    std::string shown(reinterpret_cast<const char *>(vidmem), VIDSIZE);
    drawarcscreen();
    drawarcdata(1);
    EXPECT_EQ(shown, std::string(reinterpret_cast<const char *>(vidmem), VIDSIZE));
    EXPECT_EQ(rowstring(24), std::string(80, ' '));
    EXPECT_EQ(cellattr(24, 0), 0x1F);
    // The new text went on at the end of the old "add T02", as typing in a filled field does.
    EXPECT_EQ(celltext(6, 18, 60), padded("add T02arj a [FILE]", 60));
}

// Only a hand-edited file gives a value longer than its field. The editor
// gets the whole text: Enter keeps it, Backspace takes from its end.
TEST_F(ArcEditor, OverlongValueIsEditedWhole)
{
    std::string text;
    for (int i = 0; i < 70; ++i)
        text += static_cast<char>('a' + i % 26);
    struct longcase_t {
        const char *name;
        std::string keys;
        std::string stored;
    };
    // The field takes 60 characters and the text has 70. Typing is dropped as long as the text is
    // that long or longer. Eleven backspaces leave 59, so x still fits as the 60th and y is
    // dropped.
    const longcase_t cases[] = {
        {"Enter keeps it", "\r", text},
        {"Backspace takes the last character", "\b\r", text.substr(0, 69)},
        {"typing is dropped while it is too long", "xyz\r", text},
        {"typing works again once it fits", std::string(11, '\b') + "xy\r", text.substr(0, 59) + "x"},
    };
    for (const longcase_t &c : cases) {
        SCOPED_TRACE(c.name);
        restart(1);
        data.arcdata[0].descr = text;
        openscreen();
        pushraw({13});
        pushtext(c.keys);
        pushkey(KEY_F10);
        editarc(0);
        EXPECT_EQ(data.arcdata[0].descr, c.stored);
        // Shown whole up to column 79, running on past the field, else cut
        // there with a »; the next row is untouched.
        const std::string shown = c.stored.size() > 62 ? c.stored.substr(0, 61) + "\xAF" : padded(c.stored, 62);
        // Columns 18 to 79 are 62 cells. 70 or 69 characters show as 61 and the mark; 60 are shown
        // whole with two blanks.
        EXPECT_EQ(celltext(4, 18, 62), shown);
        EXPECT_EQ(celltext(5, 18, 60), padded("ident T01", 60));
        EXPECT_EQ(celltext(5, 0, 18), " 2\xB4      Identify\xB4");
    }
}

} // namespace
