// The floor the pty harness measures ZAVUZED against: a plain ncursesw
// program that draws a screen like ZAVUZED's main screen (title and help
// bars, a rule, red labels with box-drawing connectors, yellow values) and
// moves a 27-cell highlight bar over the same fourteen rows on Up and
// Down. Esc ends it after ncurses' own escape delay, left at its default
// on purpose: that is what a plain ncurses program costs.

#include <curses.h>

#include <clocale>

namespace {

enum : short { P_TITLE = 1, P_BLANK, P_RULE, P_LABEL, P_BAR, P_VALUE };

struct seg_t {
    short row, col;
    const wchar_t *text;
    short pair;
};

constexpr short ROWS[] = {4, 5, 8, 9, 11, 12, 13, 15, 16, 17, 19, 20, 21, 22};
constexpr int ENTRIES = int(sizeof ROWS / sizeof ROWS[0]);
constexpr int BARWIDTH = 27;

// The values of the shipped sample configuration, padded to their field
// widths as the real screen pads them.
constexpr seg_t SEGS[] = {
    {0, 0, L"   ZAVUZED - KOLP Installation  Version 1.01                                     ", P_TITLE},
    {2, 0, L"───────────────────────── Main Configuration Screen ────────────────────────────", P_RULE},
    {2, 25, L" Main Configuration Screen ", P_BLANK},
    {4, 19, L"BBS Name", P_LABEL},
    {4, 27, L"┐", P_RULE},
    {5, 17, L"SysOp Name", P_LABEL},
    {5, 27, L"┤", P_RULE},
    {6, 27, L"│", P_RULE},
    {7, 27, L"│", P_RULE},
    {8, 0, L"Temporary Holding Directory", P_LABEL},
    {8, 27, L"┤", P_RULE},
    {9, 2, L"Reachiving Work Directory", P_LABEL},
    {9, 27, L"┤", P_RULE},
    {10, 27, L"│", P_RULE},
    {11, 18, L"Use ANSI?", P_LABEL},
    {11, 27, L"┤", P_RULE},
    {12, 2, L"Custom ANSI Menu Filename", P_LABEL},
    {12, 27, L"┤", P_RULE},
    {13, 2, L"Custom Text Menu Filename", P_LABEL},
    {13, 27, L"┤", P_RULE},
    {14, 27, L"│", P_RULE},
    {15, 3, L"Clear screen Upon Entry?", P_LABEL},
    {15, 27, L"┤", P_RULE},
    {16, 7, L"Method Input Timeout", P_LABEL},
    {16, 27, L"┤", P_RULE},
    {17, 5, L"Rearchive Recursively?", P_LABEL},
    {17, 27, L"┤", P_RULE},
    {18, 27, L"│", P_RULE},
    {19, 4, L"Colors for Default Menu", P_LABEL},
    {19, 27, L"┼─────────► (Color Configuration Screen)", P_RULE},
    {20, 10, L"Archiver Programs", P_LABEL},
    {20, 27, L"┼───────────► (Archiver Configuration Screen)", P_RULE},
    {21, 3, L"Download Files to Ignore", P_LABEL},
    {21, 27, L"┼─────────────► (Ignore Files Configuration Screen)", P_RULE},
    {22, 10, L"Protocol Programs", P_LABEL},
    {22, 27, L"┴───────────────► (Protocol Configuration Screen)", P_RULE},
    {4, 28, L"The Dusty Modem BBS             ", P_VALUE},
    {5, 28, L"Dave Kowalczyk                  ", P_VALUE},
    {8, 28, L"E:\\DSZTEMP                      ", P_VALUE},
    {9, 28, L"E:\\KOLPWORK                     ", P_VALUE},
    {11, 28, L"Yes", P_VALUE},
    {12, 28, L"D:\\Bbs\\Kolp\\Kolp.Ans            ", P_VALUE},
    {13, 28, L"D:\\Bbs\\Kolp\\Kolp.Txt            ", P_VALUE},
    {15, 28, L"Yes", P_VALUE},
    {16, 28, L"30", P_VALUE},
    {17, 28, L"No ", P_VALUE},
    {24, 0, L" [Arrows]:Move  [Enter]:Change/Select  [F10]:Save/Exit  [Esc]:Abort/Exit        ", P_TITLE},
};

void colours()
{
    start_color();
    // Bright colours as the terminal's own where it has 16, bold otherwise.
    bool sixteen = COLORS >= 16;
    short white = sixteen ? 15 : COLOR_WHITE;
    init_pair(P_TITLE, white, COLOR_BLUE);
    init_pair(P_BLANK, white, COLOR_BLACK);
    init_pair(P_RULE, sixteen ? 9 : COLOR_RED, COLOR_BLACK);
    init_pair(P_LABEL, COLOR_RED, COLOR_BLACK);
    init_pair(P_BAR, COLOR_BLACK, COLOR_WHITE);
    init_pair(P_VALUE, sixteen ? 11 : COLOR_YELLOW, COLOR_BLACK);
}

void setbar(int entry, short pair) { mvchgat(ROWS[entry], 0, BARWIDTH, A_NORMAL, pair, nullptr); }

} // namespace

int main()
{
    std::setlocale(LC_ALL, "");
    initscr();
    raw();
    noecho();
    keypad(stdscr, TRUE);
    curs_set(0);
    colours();
    bkgdset(COLOR_PAIR(P_BLANK) | ' ');
    erase();
    for (const seg_t &s : SEGS) {
        attrset(COLOR_PAIR(s.pair));
        mvaddwstr(s.row, s.col, s.text);
    }
    int entry = 0;
    for (;;) {
        setbar(entry, P_BAR);
        int key = getch();
        setbar(entry, P_LABEL);
        if (key == 27)
            break;
        if (key == KEY_DOWN)
            entry = (entry + 1) % ENTRIES;
        else if (key == KEY_UP)
            entry = (entry + ENTRIES - 1) % ENTRIES;
    }
    erase();
    refresh();
    curs_set(1);
    endwin();
    return 0;
}
