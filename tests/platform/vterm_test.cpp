// The writer's bytes and the real backend's output fed to a terminal
// emulator (libvterm), then read back cell by cell: character, colours,
// blink and the other attributes, and the cursor.
#ifdef HAVE_VTERM

#include "common/pty.h"
#include "probe/picture.h"

#include "platform/cp437.h"
#include "platform/screenout.h"
#include "platform/terminal.h"

#include <gtest/gtest.h>

#include <vterm.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <poll.h>
#include <pty.h>
#include <random>
#include <sstream>
#include <string>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// --- the emulator -------------------------------------------------------

struct emu_t {
    // The Emulator owns vt and frees it, while vs belongs to vt and goes with it, so nothing frees
    // vs on its own.
    VTerm *vt = nullptr;
    VTermScreen *vs = nullptr;
    bool cursorvisible = true;
    bool altscreen = false;
    // Tests take this count before and after an action, and the difference is what the program
    // sent for it.
    std::size_t bytes = 0; // fed so far
};

// libvterm calls this while it works through its input, with the emu_t registered beside the
// callbacks as user. Returning 1 tells it the property was handled.
int onprop(VTermProp prop, VTermValue *val, void *user)
{
    auto *e = static_cast<emu_t *>(user);
    if (prop == VTERM_PROP_CURSORVISIBLE)
        e->cursorvisible = val->boolean;
    if (prop == VTERM_PROP_ALTSCREEN)
        e->altscreen = val->boolean;
    return 1;
}

// The slots go by position, and the fourth is the one for terminal properties. The null entries
// mean that nothing is told of damage, scrolling, bells or resizes; the tests read the cells back
// instead.
const VTermScreenCallbacks callbacks = {nullptr, nullptr, nullptr, onprop, nullptr, nullptr, nullptr, nullptr};

// One libvterm terminal and what it has reported about itself. The library keeps a pointer to the
// member e, so an Emulator must stay at its address, which is why copying is deleted.
struct Emulator {
    emu_t e;
    Emulator(int rows, int cols, bool utf8)
    {
        e.vt = vterm_new(rows, cols);
        vterm_set_utf8(e.vt, utf8);
        e.vs = vterm_obtain_screen(e.vt);
        // The callbacks go in before the reset, so the properties the reset reports already reach
        // e.
        vterm_screen_set_callbacks(e.vs, &callbacks, &e);
        // Without this the library ignores a program's switch to the alternate screen, and
        // altscreen would stay false whatever is sent.
        vterm_screen_enable_altscreen(e.vs, 1);
        vterm_screen_reset(e.vs, 1);
    }
    ~Emulator() { vterm_free(e.vt); }
    Emulator(const Emulator &) = delete;
    Emulator &operator=(const Emulator &) = delete;

    // Bytes are counted as given, escape sequences included. A sequence may be split over two
    // calls, as the parser keeps its state between them.
    void feed(std::string_view s)
    {
        vterm_input_write(e.vt, s.data(), s.size());
        e.bytes += s.size();
    }
    void resize(int rows, int cols) { vterm_set_size(e.vt, rows, cols); }
    // Brings a used emulator back to its starting state for another run. The flags and the count
    // are set by hand, so they do not hang on which properties the library reports in a reset.
    void reset(int rows, int cols)
    {
        resize(rows, cols);
        vterm_screen_reset(e.vs, 1);
        e.cursorvisible = true;
        e.altscreen = false;
        e.bytes = 0;
    }
    VTermScreenCell cell(int row, int col) const
    {
        VTermScreenCell c{};
        vterm_screen_get_cell(e.vs, VTermPos{row, col}, &c);
        return c;
    }
    // The first code point of the cell, 0 where nothing was written since the last erase.
    // Combining characters after it are not looked at.
    uint32_t ch(int row, int col) const { return cell(row, col).chars[0]; }
    // The position comes from the state layer, as the screen layer holds just the cells. Both
    // numbers count from 0, unlike cursor_t, which counts from 1.
    VTermPos cursor() const
    {
        VTermPos p{};
        vterm_state_get_cursorpos(vterm_obtain_state(e.vt), &p);
        return p;
    }
    // One character per cell, with a blank for whatever is not printable ASCII, so an index in the
    // string is also the column. A line-drawing character at column 5 gives a blank at index 5.
    std::string rowtext(int row, int cols = 80) const
    {
        std::string s;
        for (int c = 0; c < cols; ++c) {
            uint32_t u = ch(row, c);
            s += u >= 0x20 && u < 0x7F ? static_cast<char>(u) : ' ';
        }
        return s;
    }
};

// The Unicode character the DEC line-drawing set shows for a VT100 code.
char32_t decgraphic(char c)
{
    static constexpr struct {
        char c;
        char32_t u;
    } map[] = {
        {'`', 0x25C6}, {'a', 0x2592}, {'f', 0x00B0}, {'g', 0x00B1}, {'j', 0x2518}, {'k', 0x2510},
        {'l', 0x250C}, {'m', 0x2514}, {'n', 0x253C}, {'q', 0x2500}, {'t', 0x251C}, {'u', 0x2524},
        {'v', 0x2534}, {'w', 0x252C}, {'x', 0x2502}, {'y', 0x2A7D}, {'z', 0x2A7E}, {'{', 0x03C0},
        {'|', 0x2260}, {'}', 0x00A3}, {'~', 0x00B7},
    };
    for (const auto &m : map)
        if (m.c == c)
            return m.u;
    // A code without an entry stands for itself, so 'A' gives U+0041. The cast keeps a byte above
    // 0x7F from turning negative.
    return static_cast<unsigned char>(c);
}

// These three codes look alike on the screen, so checkcell accepts any blank of the terminal's for
// each of them.
bool blankch(uint8_t c) { return c == 0x00 || c == 0x20 || c == 0xFF; }

// The palette index, or -1 for the terminal's default colour and -2 for a direct RGB colour.
// Neither negative number can equal a wanted index, so a cell left in default colours fails even
// where the default happens to look right.
int colourindex(const VTermColor &c, bool fg)
{
    // The default is tested first, because libvterm marks it with a flag on top of an ordinary
    // colour value, which would otherwise be taken for that colour.
    if (fg ? VTERM_COLOR_IS_DEFAULT_FG(&c) : VTERM_COLOR_IS_DEFAULT_BG(&c))
        return -1;
    return VTERM_COLOR_IS_INDEXED(&c) ? c.indexed.idx : -2;
}

// What is wrong with cell (trow, col) of the emulator against cell (row,
// col) of video memory, or an empty string.
std::string checkcell(const Emulator &em, const outcaps_t &caps, int charset, const uint8_t *vid, int row, int col,
                      int trow)
{
    // Each cell takes two bytes, the character and then its attribute. Row 1, column 2 is cell 82,
    // so its bytes are 164 and 165.
    uint8_t ch = vid[(row * 80 + col) * 2], attr = vid[(row * 80 + col) * 2 + 1];
    VTermScreenCell cell = em.cell(trow, col);
    std::ostringstream err;
    bool mono = caps.colours == CL_MONO;
    // With no foreground and no background bits a mono cell shows nothing, whatever its character.
    // The mask leaves out bold and blink, so 0x08 and 0x80 are hidden as 0x00 is.
    bool hidden = mono && (attr & 0x77) == 0;
    bool isblank = blankch(ch) || hidden;
    uint32_t got = cell.chars[0];
    if (isblank) {
        // A blank may arrive as a cell never written, a space or a no-break space, which cannot be
        // told apart by eye.
        if (got != 0 && got != 0x20 && got != 0xA0)
            err << "char U+" << std::hex << got << " for a blank; ";
    } else {
        // In UTF-8 the expected character comes from the code page alone. On an 8-bit terminal it
        // is what the terminal would draw for the glyph's byte, read through the line-drawing set
        // where acsglyph says so.
        char32_t want = charset == CS_UTF8 ? cp437glyph(ch)
                        : caps.acsglyph[ch] ? decgraphic(caps.glyph[ch][0])
                                            : static_cast<unsigned char>(caps.glyph[ch][0]);
        if (got != want)
            err << "char U+" << std::hex << got << " for U+" << static_cast<uint32_t>(want) << "; ";
    }
    if (mono) {
        int a = canonattr(caps, attr);
        // The tests run on the attribute as canonattr gives it, and reverse excludes underline and
        // bold. An a of 0x70 means reverse alone, 0x09 underline and bold, and 0x87 plain and
        // blinking.
        bool rev = (a & 0x77) == 0x70, ul = !rev && (a & 7) == 1, bold = !rev && (a & 8), blink = a & 0x80;
        if (bool(cell.attrs.reverse) != rev)
            err << "reverse " << cell.attrs.reverse << "; ";
        if ((cell.attrs.underline != 0) != ul)
            err << "underline " << cell.attrs.underline << "; ";
        // Bold and blink do not show on a blank, so the writer may leave them as they were.
        // Reverse and underline do show there and are checked on blanks too.
        if (!isblank && bool(cell.attrs.bold) != bold)
            err << "bold " << cell.attrs.bold << "; ";
        if (!isblank && bool(cell.attrs.blink) != blink)
            err << "blink " << cell.attrs.blink << "; ";
    } else {
        // Bits 0-3 are the foreground, 4-6 the background and 7 the blink. 0x9E gives foreground
        // 14 and background 1, blinking.
        int fg = attr & 15, bg = (attr >> 4) & 7;
        int wantbg = DOSTOANSI[bg];
        if (colourindex(cell.bg, false) != wantbg)
            err << "bg " << colourindex(cell.bg, false) << " for " << wantbg << "; ";
        if (!isblank) {
            // A bright foreground is a colour of its own on 16 colours and bold on 8. Foreground
            // 14 is wanted as index 8 + DOSTOANSI[6] on the first, and as DOSTOANSI[6] with bold
            // on the second.
            int wantfg = caps.colours == CL_16 && fg >= 8 ? 8 + DOSTOANSI[fg - 8] : DOSTOANSI[fg & 7];
            bool wantbold = caps.colours == CL_8 && fg >= 8;
            if (colourindex(cell.fg, true) != wantfg)
                err << "fg " << colourindex(cell.fg, true) << " for " << wantfg << "; ";
            if (bool(cell.attrs.bold) != wantbold)
                err << "bold " << cell.attrs.bold << "; ";
            if (bool(cell.attrs.blink) != bool(attr & 0x80))
                err << "blink " << cell.attrs.blink << "; ";
        }
        // A terminal with colours must get them as colours. Swapping them by reverse could look
        // the same but would leave other indexes in the cell.
        if (cell.attrs.reverse || cell.attrs.underline)
            err << "reverse or underline set; ";
    }
    std::string s = err.str();
    // The place and the two bytes are put in front only when something is wrong, as the caller
    // takes an empty string for a match.
    if (!s.empty())
        s = "cell " + std::to_string(row) + "," + std::to_string(col) + " (" + std::to_string(ch) + "/" +
            std::to_string(attr) + "): " + s;
    return s;
}

// Every cell of the 80 x 25 screen as a terminal of `termrows` rows shows
// it (24: row 23 left out, row 24 on the last row); the first few faults.
void checkscreen(const Emulator &em, const outcaps_t &caps, int charset, const uint8_t *vid, int termrows = 25)
{
    int faults = 0;
    for (int r = 0; r < 25; ++r) {
        // On 24 rows, rows 0-22 stay where they are, row 24 goes to terminal row 23, and row 23
        // gets -1, which ends the inner loop before its first cell.
        int tr = termrows >= 25 ? r : r < 23 ? r : r == 24 ? 23 : -1;
        for (int c = 0; tr >= 0 && c < 80; ++c) {
            std::string e = checkcell(em, caps, charset, vid, r, c, tr);
            // The count goes up for a faulty cell alone, since an empty e stops the test before
            // it. After five messages further faults are passed over, so one wrong colour does not
            // print 2000 lines.
            if (!e.empty() && ++faults <= 5)
                ADD_FAILURE() << e;
        }
    }
}

// Nothing outside the 80 x 25 picture on a larger terminal, and black
// there, as the picture's own blanks, not the terminal's default colours.
void checkbeyond(const Emulator &em, int rows, int cols)
{
    int faults = 0;
    // Beside the picture, rows 0-24, the columns from 80 on are checked; below it, whole rows.
    for (int r = 0; r < rows; ++r)
        for (int c = r < 25 ? 80 : 0; c < cols; ++c) {
            VTermScreenCell cell = em.cell(r, c);
            bool blank = cell.chars[0] == 0 || cell.chars[0] == ' ';
            // The background must be index 0 itself. A default background gives -1 and counts as a
            // fault even on a black terminal.
            if ((!blank || colourindex(cell.bg, false) != 0) && ++faults <= 5)
                ADD_FAILURE() << "cell " << r << "," << c << " beyond the picture: U+" << std::hex << cell.chars[0]
                              << " on background " << std::dec << colourindex(cell.bg, false);
        }
}

void checkcursor(const Emulator &em, const outcaps_t &caps, cursor_t cur, int termrows = 25)
{
    if (!caps.civis.empty()) { // some terminals cannot hide it
        EXPECT_EQ(em.e.cursorvisible, cur.shape != CURSOR_NONE);
    }
    // The position of a hidden cursor is free, so the writer may leave it wherever its last output
    // ended.
    if (cur.shape != CURSOR_NONE) {
        VTermPos p = em.cursor();
        int row = cur.y - 1;
        // With 24 rows, picture row 24 is shown on row 23, and a cursor on the left-out row 23 is
        // expected on row 22, the last row above the gap. So y = 25 gives 23, and y = 24 gives 22.
        if (termrows < 25 && row >= 23)
            row = row == 24 ? 23 : 22;
        EXPECT_EQ(p.row, row);
        EXPECT_EQ(p.col, cur.x - 1);
    }
}

// --- the writer into the emulator --------------------------------------

struct writercase_t {
    // The terminfo name; charset decides both the glyphs the writer sends and whether the emulator
    // reads its input as UTF-8, so the two sides agree.
    const char *term;
    int charset;
};

const writercase_t writercases[] = {
    {"xterm-256color", CS_UTF8}, {"xterm", CS_UTF8},     {"screen", CS_UTF8},          {"tmux-256color", CS_UTF8},
    {"rxvt-unicode", CS_UTF8},   {"linux", CS_UTF8},     {"vt100", CS_UTF8},           {"xterm-mono", CS_UTF8},
    {"xterm-256color", CS_OTHER}, {"xterm", CS_OTHER},   {"vt100", CS_OTHER},          {"vt220", CS_OTHER},
};

TEST(VtermWriter, PicturesAndRandomChangesShowCellForCell)
{
    // On 25 rows, and on 24, where row 23 is left out and row 24 shown on the last row.
    for (int rows : {25, 24}) {
        for (const writercase_t &w : writercases) {
            SCOPED_TRACE(std::string(w.term) + (w.charset == CS_UTF8 ? " UTF-8" : " 8-bit") + ", " +
                         std::to_string(rows) + " rows");
            outcaps_t caps;
            std::string err;
            ASSERT_TRUE(terminal_caps(w.term, w.charset, caps, err)) << err;
            Emulator em(rows, 80, w.charset == CS_UTF8);
            em.feed(caps.enacs); // as the backend does at start
            outstate_t st;
            // The size must be in st before the first output, since it decides which rows are
            // shown and where.
            st.rows = rows;
            uint8_t vid[VIDSIZE];
            probe::picture(vid);
            cursor_t cur{1, 1, CURSOR_NONE};
            // st records what the terminal is taken to show. Each string made from it has to be
            // fed, once and in order, or later updates would start from a screen the emulator does
            // not have.
            em.feed(outclear(st, caps));
            em.feed(outpresent(st, caps, vid, cur));
            checkscreen(em, caps, w.charset, vid, rows);
            checkcursor(em, caps, cur, rows);

            // A fixed seed, set anew for each terminal, so a failing round comes again when the
            // same build is run again.
            std::mt19937 rng(1234);
            auto pick = [&rng](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
            // A failure anywhere in this test stops the random rounds, also for the terminals that
            // follow. Those still have their first picture checked.
            for (int round = 0; round < 40 && !testing::Test::HasFailure(); ++round) {
                switch (pick(5)) {
                case 0:
                    probe::movebar(vid);
                    break;
                case 1: { // a run of new attributes
                    // The run may go over the end of a row but not of the screen: from 1950 with a
                    // length of 120 it stops at 2000, after 50 cells.
                    int start = pick(2000), len = 1 + pick(120);
                    uint8_t a = static_cast<uint8_t>(pick(256));
                    for (int i = start; i < std::min(2000, start + len); ++i)
                        vid[i * 2 + 1] = a;
                    break;
                }
                case 2: { // a rectangle of text, as a window
                    int r1 = pick(25), c1 = pick(80), h = 1 + pick(8), wd = 1 + pick(40);
                    uint8_t a = static_cast<uint8_t>(pick(256));
                    // A window near the right or bottom edge is cut off there, so the last column
                    // and the last row get written too.
                    for (int r = r1; r < std::min(25, r1 + h); ++r)
                        for (int c = c1; c < std::min(80, c1 + wd); ++c)
                            probe::put(vid, r, c, static_cast<uint8_t>(pick(256)), a);
                    break;
                }
                // Single cells far apart make the writer move the cursor and change colours again
                // and again, where the other changes give it long runs.
                case 3: // scattered cells
                    for (int n = 0; n < 30; ++n)
                        probe::put(vid, pick(25), pick(80), static_cast<uint8_t>(pick(256)),
                                   static_cast<uint8_t>(pick(256)));
                    break;
                default: // blank rows in one colour, as a clear screen
                    // The left edge is drawn anew for each row, from 0 to 9, so the blanked rows
                    // do not start in line and some keep old text at their left.
                    for (int r = pick(25), n = 1 + pick(5); n > 0 && r < 25; --n, ++r)
                        for (int c = pick(10); c < 80; ++c)
                            probe::put(vid, r, c, ' ', static_cast<uint8_t>(0x07 + (pick(2) << 4)));
                    break;
                }
                // About two rounds in three show the cursor, at a random place, so hiding, showing
                // and moving it all mix with the changes of the picture.
                cur = pick(3) ? cursor_t{static_cast<int16_t>(1 + pick(80)), static_cast<int16_t>(1 + pick(25)),
                                         CURSOR_NORMAL}
                              : cursor_t{1, 1, CURSOR_NONE};
                // No clear comes between the rounds, so a cell the writer wrongly leaves out stays
                // wrong and is found here or in a later round.
                em.feed(outpresent(st, caps, vid, cur));
                checkscreen(em, caps, w.charset, vid, rows);
                checkcursor(em, caps, cur, rows);
            }
        }
    }
}

TEST(VtermWriter, LargerTerminalShowsThePictureTopLeftRestBlank)
{
    outcaps_t caps;
    std::string err;
    ASSERT_TRUE(terminal_caps("xterm-256color", CS_UTF8, caps, err)) << err;
    Emulator em(40, 120, true);
    // Text already on the terminal, which has to be gone after the clear, inside the picture and
    // beyond it.
    em.feed("junk left by the shell\r\n");
    outstate_t st;
    // These must match the emulator's size, as they are all the writer knows of the space around
    // the picture.
    st.rows = 40;
    st.cols = 120;
    uint8_t vid[VIDSIZE];
    probe::picture(vid);
    em.feed(outclear(st, caps));
    em.feed(outpresent(st, caps, vid, {1, 1, CURSOR_NONE}));
    checkscreen(em, caps, CS_UTF8, vid);
    checkbeyond(em, 40, 120);
}

// --- the real backend on a pseudo-terminal ------------------------------

using clock_t_ = std::chrono::steady_clock;

// The probe on a pty, its output fed to an emulator.
struct ProbeOnPty : testing::Test {
    // -1 stands for not open or not running, and finish() goes by it to tell what is left to close
    // or end.
    int master = -1, slave = -1;
    pid_t pid = -1;
    std::string logpath;
    Emulator em{25, 80, true};
    // The line settings as they were before the probe started, kept to compare with those it
    // leaves behind.
    struct termios before {};

    void SetUp() override { NEED_PTY(); }

    // The ASSERTs return from this function alone, so a test has to wrap the call in
    // ASSERT_NO_FATAL_FAILURE to stop with it.
    void start(const char *term = "xterm-256color", const char *escdelay = nullptr)
    {
        char tmpl[] = "/tmp/termprobe-XXXXXX";
        // mkstemp makes the file so that its name is unique. The descriptor is closed at once,
        // since the probe opens the log by its name.
        int fd = mkstemp(tmpl);
        ASSERT_GE(fd, 0);
        close(fd);
        logpath = tmpl;
        struct winsize ws = {25, 80, 0, 0};
        // The parent keeps the slave open as well. The line settings can then still be read after
        // the probe ends, and the master does not report a hang-up before the last output is read.
        ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, &ws), 0);
        ASSERT_EQ(tcgetattr(slave, &before), 0);
        pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // A process can take a controlling terminal only as the leader of a session that has
            // none, so setsid comes first. Without one the probe would get no signal when the size
            // changes.
            setsid();
            ioctl(slave, TIOCSCTTY, 0);
            dup2(slave, 0);
            dup2(slave, 1);
            dup2(slave, 2);
            close(master);
            close(slave);
            setenv("TERM", term, 1);
            setenv("LANG", "C.UTF-8", 1);
            // Both override LANG, so a locale in the tester's environment would otherwise decide
            // the character set.
            unsetenv("LC_ALL");
            unsetenv("LC_CTYPE");
            if (escdelay)
                setenv("ESCDELAY", escdelay, 1);
            else
                unsetenv("ESCDELAY");
            execl(TERMPROBE, "termprobe", logpath.c_str(), static_cast<char *>(nullptr));
            // Reached when execl fails. _exit ends the child without flushing the test program's
            // copied buffers or running its exit handlers.
            _exit(127);
        }
        // Reads must not block, or pump() would hang as soon as the probe falls silent.
        fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
        // The log tells that the probe is up, and the letter at row 0, column 1 that its first
        // picture has come. Keys sent sooner could meet a terminal that is not yet in raw mode.
        ASSERT_TRUE(waitfor([this] { return keys().size() == 0 && haslog("mode "); }, 5000)) << "probe did not start";
        ASSERT_TRUE(waitfor([this] { return em.ch(0, 1) == 'P'; }, 5000)) << "no picture";
    }

    void TearDown() override { finish(); }

    // Ends the probe if it still runs and closes the pty, ready for another start.
    void finish()
    {
        // A pid is ended and reaped once, then set to -1. So a test may call finish() itself and
        // TearDown() may call it again.
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        pid = -1;
        if (master >= 0)
            close(master);
        if (slave >= 0)
            close(slave);
        master = slave = -1;
        if (!logpath.empty())
            unlink(logpath.c_str());
        logpath.clear();
        strip.clear();
        em.reset(25, 80);
    }

    std::string strip; // kept from the emulator where the probe sends it

    // Reads what the probe wrote, for at most `ms`.
    void pump(int ms)
    {
        auto end = clock_t_::now() + std::chrono::milliseconds(ms);
        for (;;) {
            char buf[4096];
            ssize_t n = read(master, buf, sizeof buf);
            if (n > 0) {
                std::string got(buf, static_cast<std::size_t>(n));
                // An empty strip is ruled out first, because find would match it at every try and
                // the loop would never end.
                for (std::size_t at; !strip.empty() && (at = got.find(strip)) != std::string::npos;)
                    got.erase(at, strip.size());
                em.feed(got);
                continue;
            }
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - clock_t_::now()).count();
            if (left <= 0)
                return;
            // Waits of at most 20 ms, so the time left is looked at often. Data that comes sooner
            // ends the wait.
            struct pollfd p = {master, POLLIN, 0};
            poll(&p, 1, static_cast<int>(std::min<long long>(left, 20)));
        }
    }

    bool waitfor(const std::function<bool()> &cond, int ms)
    {
        // Each turn feeds new output before it asks, so conditions can look at the emulator as
        // well as at the log. The last call gives a condition met right at the end its chance.
        auto end = clock_t_::now() + std::chrono::milliseconds(ms);
        while (clock_t_::now() < end) {
            pump(10);
            if (cond())
                return true;
        }
        return cond();
    }

    // The words on the screen's first `rows` rows of `cols` cells, one blank between them.
    std::string screentext(int rows, int cols) const
    {
        // Splitting at blanks makes the result independent of where the lines were broken or how
        // they were centred. A word cut in two by a row's end would show as two words.
        std::string words, t;
        for (int r = 0; r < rows; ++r)
            t += em.rowtext(r, cols) + " ";
        std::istringstream in(t);
        for (std::string w; in >> w;)
            words += (words.empty() ? "" : " ") + w;
        return words;
    }

    std::string log() const
    {
        std::ifstream f(logpath);
        std::stringstream ss;
        ss << f.rdbuf();
        return ss.str();
    }
    bool haslog(const std::string &s) const { return log().find(s) != std::string::npos; }
    // The log is read as pairs of a word and a number, and pairs with another word are skipped:
    // "mode 3 key 27 key 65" gives {27, 65}. Reading stops at a pair that is not complete.
    std::vector<int> keys() const
    {
        std::vector<int> k;
        std::istringstream in(log());
        std::string word;
        int n;
        while (in >> word >> n)
            if (word == "key")
                k.push_back(n);
        return k;
    }

    // One write for the whole string, so an escape sequence is not pulled apart by the sender.
    void type(std::string_view s) { ASSERT_EQ(write(master, s.data(), s.size()), static_cast<ssize_t>(s.size())); }

    // Types `s` and waits for the probe to log `n` more keys.
    std::vector<int> typed(std::string_view s, std::size_t n)
    {
        // The keys logged before are counted first and left out of the result. With 2 before and 4
        // after, the last 2 come back; after a time-out there are fewer than n, and the caller's
        // comparison fails.
        std::size_t had = keys().size();
        type(s);
        waitfor([&] { return keys().size() >= had + n; }, 3000);
        std::vector<int> k = keys();
        return std::vector<int>(k.begin() + static_cast<long>(std::min(had, k.size())), k.end());
    }

    void setsize(int rows, int cols)
    {
        struct winsize ws = {static_cast<unsigned short>(rows), static_cast<unsigned short>(cols), 0, 0};
        // Setting the size on the master makes the kernel send SIGWINCH to the terminal's
        // foreground processes. The emulator is resized along with it, so both agree on the size.
        ioctl(master, TIOCSWINSZ, &ws);
        em.resize(rows, cols);
    }

    int exitstatus(int ms)
    {
        auto end = clock_t_::now() + std::chrono::milliseconds(ms);
        int status = 0;
        while (clock_t_::now() < end) {
            // Reading goes on during the wait, as a program whose output nobody takes could block
            // in a write and never end.
            pump(10);
            if (waitpid(pid, &status, WNOHANG) == pid) {
                // The process is reaped, so its number may be given out again and finish() must
                // not kill it. The pump after this fetches what was written just before the end,
                // such as the switch back from the alternate screen.
                pid = -1;
                pump(50);
                return status;
            }
        }
        // On a time-out -1 comes back, which WIFEXITED takes for no normal exit, so callers need
        // no test of their own.
        return -1;
    }
};

TEST_F(ProbeOnPty, FirstFrameShowsThePicture)
{
    ASSERT_NO_FATAL_FAILURE(start());
    uint8_t vid[VIDSIZE];
    probe::picture(vid);
    outcaps_t caps;
    std::string err;
    ASSERT_TRUE(terminal_caps("xterm-256color", CS_UTF8, caps, err));
    pump(100);
    EXPECT_TRUE(em.e.altscreen);
    checkscreen(em, caps, CS_UTF8, vid);
    checkcursor(em, caps, {1, 1, CURSOR_NONE});
    EXPECT_EQ(keys(), std::vector<int>{});
    EXPECT_TRUE(haslog("mode 3"));
}

TEST_F(ProbeOnPty, OnlyWhatChangedIsSent)
{
    ASSERT_NO_FATAL_FAILURE(start());
    pump(100);
    uint8_t vid[VIDSIZE];
    probe::picture(vid);
    // The probe draws with the same two functions, so this is the picture expected after its
    // answer to "b".
    probe::movebar(vid);
    outcaps_t caps;
    std::string err;
    ASSERT_TRUE(terminal_caps("xterm-256color", CS_UTF8, caps, err));
    std::size_t had = em.e.bytes;
    type("b");
    ASSERT_TRUE(waitfor([&] { return colourindex(em.cell(probe::BARROW + 1, probe::BARCOL).bg, false) == 7; }, 3000));
    pump(100);
    checkscreen(em, caps, CS_UTF8, vid);
    // The least that can do it: per run a cursor address, one colour and the characters.
    std::size_t least = 2 * (caps.cup[probe::BARROW * 80 + probe::BARCOL].size() + std::strlen("\033[30;47m") + 27);
    // Two rows change, the one the bar leaves and the one it enters. Each may cost a cursor
    // address, 8 bytes of colour and 27 characters, so one cell too many already fails.
    EXPECT_LE(em.e.bytes - had, least) << "a bar move sends the two runs and no more";
    type("c");
    ASSERT_TRUE(waitfor([&] { return em.e.cursorvisible; }, 3000));
    checkcursor(em, caps, {10, 5, CURSOR_NORMAL});
    type("h");
    ASSERT_TRUE(waitfor([&] { return !em.e.cursorvisible; }, 3000));
}

TEST_F(ProbeOnPty, RawKeysReachGetch)
{
    ASSERT_NO_FATAL_FAILURE(start());
    struct keycase_t {
        const char *what;
        std::string_view bytes;
        std::vector<int> codes;
    };
    // In the terminal's usual mode the kernel would act on many of these itself: a signal for
    // 0x03, a stop for 0x13, and 10 in place of 13 for Enter. Getting the plain codes shows that
    // raw mode is on.
    const keycase_t cases[] = {
        {"Enter", "\r", {13}},
        {"Ctrl-C is no interrupt", "\x03", {3}},
        {"Ctrl-\\ is no quit", "\x1c", {28}},
        {"Ctrl-Z is no suspend", "\x1a", {26}},
        {"Ctrl-S and Ctrl-Q are no flow control", "\x13\x11", {19, 17}},
        {"Ctrl-V quotes nothing", "\x16", {22}},
        {"Ctrl-E, Ctrl-F, Ctrl-P", "\x05\x06\x10", {5, 6, 16}},
        {"Backspace", "\x7f", {8}},
        {"é", "é", {KEY_CHAR | 0x82}},
        {"Up", "\033[A", {KEY_UP}},
        {"F1", "\033OP", {KEY_F1}},
        {"F10", "\033[21~", {KEY_F10}},
        {"Esc and letters are Esc and the letters", "\033yz", {27, 'y', 'z'}},
    };
    for (const keycase_t &k : cases)
        EXPECT_EQ(typed(k.bytes, k.codes.size()), k.codes) << k.what;
    EXPECT_EQ(typed("\033", 1), std::vector<int>{27}) << "a lone Esc arrives after the delay";
}

TEST_F(ProbeOnPty, EscDelayIsFiftyMillisecondsUnlessEscdelaySaysOtherwise)
{
    ASSERT_NO_FATAL_FAILURE(start());
    type("\033");
    // Six times the 50 ms delay, so the Esc is given out alone and the rest can no longer join it
    // as an arrow key.
    pump(300);
    type("[A");
    waitfor([this] { return keys().size() >= 3; }, 3000);
    EXPECT_EQ(keys(), (std::vector<int>{27, '[', 'A'})) << "the Esc went alone before the rest came";
    // ESCDELAY goes to the probe in its environment, so another value needs a new process.
    finish();
    ASSERT_NO_FATAL_FAILURE(start("xterm-256color", "3000"));
    type("\033");
    // A gap of 100 ms would break the sequence with the usual delay but is well within 3000 ms.
    pump(100);
    EXPECT_EQ(typed("[A", 1), (std::vector<int>{KEY_UP})) << "a slow line's arrow key stays whole";
}

TEST_F(ProbeOnPty, TooSmallShowsAMessageAndDropsKeysUntilResized)
{
    ASSERT_NO_FATAL_FAILURE(start());
    const std::string need = "ZAVUZED needs a terminal of at least 80 x 24; this one is ";
    const std::string leave = "Enlarge it to go on, or press Ctrl-C to leave without saving.";
    // Too small both ways at first, then with 24 rows but one column short, so the width alone
    // must bring up the message. The pairs are rows and columns, while the message names the
    // columns first.
    for (auto [rows, cols] : {std::pair{20, 60}, {12, 40}, {24, 79}}) {
        SCOPED_TRACE(std::to_string(cols) + " x " + std::to_string(rows));
        setsize(rows, cols);
        // The rows joined give the whole text: no word was cut or lost.
        std::string want = need + std::to_string(cols) + " x " + std::to_string(rows) + ". " + leave;
        ASSERT_TRUE(waitfor([&] { return screentext(rows, cols) == want; }, 3000)) << screentext(rows, cols);
    }
    type("zz\033[A");
    pump(300);
    setsize(25, 80);
    ASSERT_TRUE(waitfor([this] { return em.ch(0, 1) == 'P'; }, 3000));
    EXPECT_EQ(typed("y", 1), std::vector<int>{'y'});
    // The whole log is compared, not just the new keys, so a "z" or an Up that was kept back and
    // given out after the resize would show here.
    EXPECT_EQ(keys(), std::vector<int>{'y'}) << "keys typed at the message are not acted on";

    uint8_t vid[VIDSIZE];
    probe::picture(vid);
    outcaps_t caps;
    std::string err;
    ASSERT_TRUE(terminal_caps("xterm-256color", CS_UTF8, caps, err));
    setsize(24, 80); // full size: row 23 left out, the help bar on the last row
    pump(300);
    checkscreen(em, caps, CS_UTF8, vid, 24);
    EXPECT_EQ(typed("c", 1), std::vector<int>{'c'});
    ASSERT_TRUE(waitfor([&] { return em.e.cursorvisible; }, 3000));
    checkcursor(em, caps, {10, 5, CURSOR_NORMAL}, 24);

    setsize(30, 100); // larger: the picture again, top left, the rest black
    pump(300);
    checkscreen(em, caps, CS_UTF8, vid);
    checkbeyond(em, 30, 100);
}

TEST_F(ProbeOnPty, WithoutBackgroundEraseTheCellsBeyondThePictureArePaintedBlack)
{
    // libvterm erases in the current colours whatever the terminal type
    // says, so the clear is kept from it: what is black beyond the picture
    // then is black because the program painted it.
    ASSERT_NO_FATAL_FAILURE(start("screen"));
    outcaps_t caps;
    std::string err;
    ASSERT_TRUE(terminal_caps("screen", CS_UTF8, caps, err));
    // The painting is needed only on a terminal without background erase. With another kind of
    // entry the rest of this test would prove nothing.
    ASSERT_FALSE(caps.bce);
    pump(100);
    strip = caps.clear;
    // The emulator alone grows here. The probe learns of the size further down, after the junk is
    // in place, so its repainting cannot come before the junk.
    em.resize(30, 100);
    for (int r = 0; r < 30; ++r)
        em.feed("\033[0m\033[" + std::to_string(r + 1) + ";1H" + std::string(100, 'X'));
    struct winsize ws = {30, 100, 0, 0};
    ioctl(master, TIOCSWINSZ, &ws);
    // A cell near the bottom right corner turns from X to blank once the painting has got that
    // far; the pump after it takes in the rest.
    ASSERT_TRUE(waitfor([this] { return em.ch(29, 98) == ' '; }, 3000));
    pump(200);
    uint8_t vid[VIDSIZE];
    probe::picture(vid);
    checkscreen(em, caps, CS_UTF8, vid);
    checkbeyond(em, 30, 100);
}

TEST_F(ProbeOnPty, CtrlCAtTheSizeMessageLeavesAtOnceWithStatus130)
{
    ASSERT_NO_FATAL_FAILURE(start());
    setsize(20, 60);
    ASSERT_TRUE(waitfor([this] { return screentext(20, 60).find("Ctrl-C") != std::string::npos; }, 3000));
    // "q" ends the probe when its picture is up, so a probe still running after this shows that
    // the message holds back even that key.
    type("q\r\033");
    pump(200);
    EXPECT_EQ(keys(), std::vector<int>{}) << "no other key is acted on";
    type("\003");
    int status = exitstatus(5000);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 130);
    EXPECT_EQ(keys(), std::vector<int>{});
    struct termios after {};
    // Read through the slave the test kept open, after the probe has gone, so these are the
    // settings a shell would find.
    ASSERT_EQ(tcgetattr(slave, &after), 0);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(after.c_iflag, before.c_iflag);
    EXPECT_EQ(after.c_oflag, before.c_oflag);
    EXPECT_FALSE(em.e.altscreen);
    EXPECT_TRUE(em.e.cursorvisible);
}

TEST_F(ProbeOnPty, NormalEndAndProgexitGiveTheTerminalBack)
{
    struct end_t {
        const char *key;
        int status;
    };
    // The two ways out have different statuses, 0 and 3, so one cannot pass for the other.
    for (end_t e : {end_t{"q", 0}, end_t{"x", 3}}) {
        SCOPED_TRACE(e.key);
        ASSERT_NO_FATAL_FAILURE(start());
        type(e.key);
        int status = exitstatus(5000);
        ASSERT_TRUE(WIFEXITED(status)) << status;
        EXPECT_EQ(WEXITSTATUS(status), e.status);
        struct termios after {};
        ASSERT_EQ(tcgetattr(slave, &after), 0);
        EXPECT_EQ(after.c_iflag, before.c_iflag);
        EXPECT_EQ(after.c_oflag, before.c_oflag);
        EXPECT_EQ(after.c_lflag, before.c_lflag);
        EXPECT_EQ(after.c_cflag, before.c_cflag);
        EXPECT_EQ(std::memcmp(after.c_cc, before.c_cc, sizeof after.c_cc), 0);
        EXPECT_FALSE(em.e.altscreen);
        EXPECT_TRUE(em.e.cursorvisible);
        // The next turn starts a new probe, and without this the old descriptors and the log file
        // would be lost.
        finish();
    }
}

TEST_F(ProbeOnPty, MonochromeTerminalAnswersMode7)
{
    ASSERT_NO_FATAL_FAILURE(start("vt100"));
    EXPECT_TRUE(haslog("mode 7"));
}

// --- the program itself on a larger pty ---------------------------------

TEST(ProgramOnPty, At100x30TheCellsBeyondThePictureAreBlack)
{
    NEED_PTY();
    // On a terminal with background erase, where the clear does it, and on
    // one without. The emulator starts full of default-coloured junk and is
    // kept from the program's screen switch, and on the second terminal from
    // its clear too (it only homes the cursor then), so what is black and
    // blank beyond the picture is what the program made so.
    for (const char *term : {"xterm-256color", "tmux-256color"}) {
        SCOPED_TRACE(term);
        outcaps_t caps;
        std::string err;
        ASSERT_TRUE(terminal_caps(term, CS_UTF8, caps, err)) << err;
        Emulator em(30, 100, true);
        for (int r = 0; r < 30; ++r)
            em.feed("\033[" + std::to_string(r + 1) + ";1H" + std::string(100, 'X'));
        // The program runs in a new empty directory, so no file in the tester's own working
        // directory can change what it shows or be changed by it.
        char dir[] = "/tmp/zvbig-XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        struct winsize ws = {30, 100, 0, 0};
        int master = -1;
        // forkpty gives the child its own session with the pty as terminal and standard streams,
        // so the steps ProbeOnPty takes by hand are not needed.
        pid_t pid = forkpty(&master, nullptr, nullptr, &ws);
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            if (chdir(dir) != 0)
                _exit(126);
            setenv("TERM", term, 1);
            setenv("LANG", "C.UTF-8", 1);
            unsetenv("LC_ALL");
            for (const char *v : {"NO_COLOR", "ZAVUZED_THEME", "ZAVUZED_READER"}) // the user's, not the test's
                unsetenv(v);
            execl(ZAVUZED_BIN, "zavuzed", static_cast<char *>(nullptr));
            _exit(127);
        }
        std::vector<std::pair<std::string, std::string>> strips = {{"\033[?1049h", ""}, {"\033[?1049l", ""}};
        if (!caps.bce)
            strips.push_back({caps.clear, caps.home});
        // Bytes read but not yet fed. Replacing is done here rather than on each read, so a
        // sequence split between two reads is still found whole.
        std::string pending;
        auto end = clock_t_::now() + std::chrono::seconds(10);
        // Ends when the help bar's text is on the last row, or after ten seconds; the checks below
        // then report what is missing.
        while (clock_t_::now() < end && em.rowtext(24).find("[Esc]:Abort/Exit") == std::string::npos) {
            struct pollfd p = {master, POLLIN, 0};
            if (poll(&p, 1, 50) <= 0)
                continue;
            char buf[4096];
            ssize_t n = read(master, buf, sizeof buf);
            if (n <= 0)
                break;
            pending.append(buf, static_cast<std::size_t>(n));
            for (const auto &[from, to] : strips)
                for (std::size_t at; (at = pending.find(from)) != std::string::npos;)
                    pending.replace(at, from.size(), to);
            // Everything from the last Esc on is held back: of "abc\033[?10" the first 3 bytes are
            // fed and 5 wait. A tail of more than 16 bytes is taken for a finished sequence with
            // text after it, and all of it is fed.
            std::size_t keep = pending.rfind('\033'); // a sequence may go on in the next read
            if (keep == std::string::npos || pending.size() - keep > 16)
                keep = pending.size();
            em.feed(std::string_view(pending).substr(0, keep));
            pending.erase(0, keep);
        }
        EXPECT_NE(em.rowtext(0).find("ZAVUZED - KOLP Installation"), std::string::npos) << em.rowtext(0);
        EXPECT_NE(em.rowtext(24).find("[Esc]:Abort/Exit"), std::string::npos) << em.rowtext(24);
        checkbeyond(em, 30, 100);
        // The program waits for a key and would not end by itself. It is killed and reaped before
        // its directory is removed, so it cannot write there any more.
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        close(master);
        std::string rm = std::string("rm -rf ") + dir;
        EXPECT_EQ(system(rm.c_str()), 0);
    }
}

} // namespace

#endif
