// The table of settings: one declaration for each keyword of KOLP.CFG,
// with its place in the record, its field rule, its label and place on its
// screen, its command-line name, its default and its help. The reader, the
// writer, the warnings, --list/--get/--set and the screens all walk it; a
// new way to show or change the settings is a new walk, not a new copy.
#pragma once

#include "config/data.h"
#include "config/fieldrule.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// How many of a setting there are: one for the file, one for each
// archiver, one for each ignore slot or protocol line.
enum scope_t : int16_t { SC_FILE, SC_ARC, SC_IGNORE, SC_PROTOCOL };

// What a setting's value is, which says how it is read and written.
enum valuekind_t : int16_t {
    VK_TEXT,     // stored as read
    VK_PATH,     // a directory: a final backslash is dropped
    VK_MENU,     // a menu file: proper-cased as read
    VK_FLAG,     // the keyword alone switches it on
    VK_WAIT,     // a number of seconds
    VK_COLOR,    // one of the fifteen colour names
    VK_TAG,      // an archive tag, which opens a definition
    VK_DESCR,    // an archiver's description, kept to MAX_DESCRLEN
    VK_EXT,      // an archive's created extension
    VK_COMMAND,  // an archiver's command of up to four lines
    VK_PROTOCOL, // a protocol command line
    VK_IGNORE,   // the words of the ignore list
};

// The screen a setting is edited on.
enum screenid_t : int16_t { ON_MAIN, ON_COLORS, ON_ARCLIST, ON_ARCPANEL, ON_IGNORE, ON_PROTOCOLS };

struct setting_t {
    keyid_t key;
    std::string_view keyword; // in the file, as the writer spells it (the reader takes any letter case)
    std::string_view name;    // on the command line: Arc.T.<name>, Ignore.N and Protocol.N by scope
    std::string_view label;   // on its screen, also taken as a name
    scope_t scope;
    valuekind_t kind;
    fieldrule_t rule; // the field editor's rule; a switch and a colour have none
    screenid_t screen;
    int16_t row, col; // where its value stands (for a list, its first entry)
    // Where it lives: a member of `data` or of an archiver; a colour slot.
    text_t data_t::*text = nullptr;
    int16_t data_t::*number = nullptr;
    text_t arc_t::*arctext = nullptr;
    cmd_t arc_t::*command = nullptr;
    int16_t slot = 0;
    int16_t defcolor = 0;          // a colour slot's default colour; every other default is absent or 0
    std::string_view sample = "";  // what the writer's commented line of an unset value shows
    std::string_view edithelp = ""; // the help bar while the value is edited
    std::string_view help = "";     // what the setting is for, in the sysop's words
    std::string_view example = "";  // a value it may hold, as typed
    std::string_view checks = "";   // what --check can warn of in it, beside a ";" cutting its value
};

constexpr fieldrule_t NORULE = {GL_TEXT, 0};

// One entry for each keyword, in the order of the keyword numbers.
constexpr std::array<setting_t, KW_COUNT> SETTINGS = {{
    {.key = KW_BBS, .keyword = "BBS", .name = "Bbs", .label = "BBS Name", .scope = SC_FILE, .kind = VK_TEXT,
     .rule = RULE_NAME, .screen = ON_MAIN, .row = 4, .col = 28, .text = &data_t::bbs, .sample = "Any Old BBS",
     .edithelp = "Edit BBS name and press [Enter]",
     .help = "The name of the BBS.",
     .example = "The Board"},
    {.key = KW_SYSOP, .keyword = "SysOp", .name = "Sysop", .label = "SysOp Name", .scope = SC_FILE, .kind = VK_TEXT,
     .rule = RULE_NAME, .screen = ON_MAIN, .row = 5, .col = 28, .text = &data_t::sysop, .sample = "John Q. Public",
     .edithelp = "Edit SysOp name and press [Enter]",
     .help = "The sysop's name.",
     .example = "A. Sysop"},
    {.key = KW_TEMPPATH, .keyword = "TempPath", .name = "Temppath", .label = "Temporary Holding Directory",
     .scope = SC_FILE, .kind = VK_PATH, .rule = RULE_PATH, .screen = ON_MAIN, .row = 8, .col = 28,
     .text = &data_t::temppath, .sample = "D:\\DSZX\\TEMPPATH",
     .edithelp = "Edit temporary holding path and press [Enter]",
     .help = "The temporary holding directory, a DOS path. A final \\ is dropped when the file is read.",
     .example = "D:\\DSZX\\TEMPPATH",
     .checks = "a name DOS cannot use (a Linux path, a drive that is no letter, a character DOS refuses, a blank, a "
               "part longer than 8.3, two \\ in a row); with --drive, no such directory, or one you may not write to"},
    {.key = KW_USEANSI, .keyword = "UseAnsi", .name = "Useansi", .label = "Use ANSI?", .scope = SC_FILE,
     .kind = VK_FLAG, .rule = NORULE, .screen = ON_MAIN, .row = 11, .col = 28, .number = &data_t::ansi,
     .help = "Use ANSI: Yes or No. In the file the keyword alone, UseAnsi, is Yes.",
     .example = "Yes",
     .checks = "Yes while Custom ANSI Menu Filename is empty"},
    {.key = KW_DETECTWAIT, .keyword = "DetectWait", .name = "Detectwait", .label = "Method Input Timeout",
     .scope = SC_FILE, .kind = VK_WAIT, .rule = RULE_WAIT, .screen = ON_MAIN, .row = 16, .col = 28,
     .number = &data_t::detectwait, .sample = "0",
     .edithelp = "Edit seconds before input time-out (0 = disabled) and press [ENTER]",
     .help = "The method input time-out: the seconds before input times out; 0 means disabled.",
     .example = "30",
     .checks = "below 0; more than 300 seconds, longer than a caller waits at a menu"},
    {.key = KW_WORKPATH, .keyword = "WorkPath", .name = "Workpath", .label = "Reachiving Work Directory",
     .scope = SC_FILE, .kind = VK_PATH, .rule = RULE_PATH, .screen = ON_MAIN, .row = 9, .col = 28,
     .text = &data_t::workpath, .sample = "D:\\KOLP\\WORKPATH",
     .edithelp = "Edit temporary work path and press [Enter]",
     .help = "The rearchiving work directory, a DOS path: KOLP unarchives the requested archives and rearchives them "
             "there with the caller's chosen archiver. A final \\ is dropped when the file is read.",
     .example = "C:\\WORK",
     .checks = "a name DOS cannot use (a Linux path, a drive that is no letter, a character DOS refuses, a blank, a "
               "part longer than 8.3, two \\ in a row); with --drive, no such directory, or one you may not write to"},
    {.key = KW_DEFINEARC, .keyword = "DefineArc", .name = "Arc", .label = "Archive Tag", .scope = SC_ARC,
     .kind = VK_TAG, .rule = RULE_TAG, .screen = ON_ARCLIST, .row = 4, .col = 3, .arctext = &arc_t::arctag,
     .edithelp = "Edit archive tag and press [Enter] to edit its defintion",
     .help = "The archive tag: the file extension that names the archive type, at most 3 characters, proper-cased (ZIP "
             "is read as Zip). It opens the archiver's definition in the file; [EXT] in its commands is the extension "
             "as shown by this tag.",
     .example = "Zip",
     .checks = "empty; the tag of an earlier archiver too"},
    {.key = KW_ARCCOMMENT, .keyword = "ArcComment", .name = "Arccomment", .label = "Comment", .scope = SC_ARC,
     .kind = VK_DESCR, .rule = RULE_ARCTEXT, .screen = ON_ARCPANEL, .row = 4, .col = 18, .arctext = &arc_t::descr,
     .edithelp = "Change archivers description field and press [Enter]",
     .help = "The archiver's description, the comment shown for it. The file keeps at most 65 characters of it.",
     .example = "PKZip/PKUnzip"},
    {.key = KW_UNARCCMD, .keyword = "UnArcCmd", .name = "Unarccmd", .label = "Extract", .scope = SC_ARC,
     .kind = VK_COMMAND, .rule = RULE_ARCCMD, .screen = ON_ARCPANEL, .row = 10, .col = 18,
     .command = &arc_t::unarccmd, .edithelp = "Change extract from archive command and press [Enter]  [F1]:Help",
     .help = "The extract-from-archive command: the command line of the program that extracts from an archive of this "
             "type, as it would be entered from DOS, in up to 4 lines.",
     .example = "PKUNZIP -o [FILE] | DEL [FILE]",
     .checks = "empty (KOLP needs it); no [FILE]; with --drive, its program (a first word with a drive) not there"},
    {.key = KW_ARCCMD, .keyword = "ArcCmd", .name = "Arccmd", .label = "Add", .scope = SC_ARC, .kind = VK_COMMAND,
     .rule = RULE_ARCCMD, .screen = ON_ARCPANEL, .row = 6, .col = 18, .command = &arc_t::arccmd,
     .edithelp = "Change add to archive command and press [Enter]  [F1]:Help",
     .help = "The add-to-archive command: the command line of the program that adds files to an archive of this type, "
             "as it would be entered from DOS, in up to 4 lines.",
     .example = "PKZIP -a [FILE].[EXT]",
     .checks = "empty (KOLP needs it); no [FILE]; with --drive, its program (a first word with a drive) not there"},
    {.key = KW_TESTCMD, .keyword = "TestCmd", .name = "Testcmd", .label = "Test", .scope = SC_ARC, .kind = VK_COMMAND,
     .rule = RULE_ARCCMD, .screen = ON_ARCPANEL, .row = 14, .col = 18, .command = &arc_t::testcmd,
     .edithelp = "Change test archive command and press [Enter]  [F1]:Help",
     .help = "The test-archive command: the command line of the program that tests an archive of this type, as it "
             "would be entered from DOS, in up to 4 lines.",
     .example = "PKUNZIP -t [FILE]",
     .checks = "with --drive, its program (a first word with a drive) not there"},
    // The panel labels this command "Comment" too, below the description,
    // which that label names on the command line.
    {.key = KW_COMMENTCMD, .keyword = "CommentCmd", .name = "Commentcmd", .label = "Comment", .scope = SC_ARC,
     .kind = VK_COMMAND, .rule = RULE_ARCCMD, .screen = ON_ARCPANEL, .row = 18, .col = 18,
     .command = &arc_t::commentcmd, .edithelp = "Change comment archive command and press [Enter]  [F1]:Help",
     .help = "The comment-archive command: the command line of the program that comments an archive of this type, as "
             "it would be entered from DOS, in up to 4 lines.",
     .example = "PKZIP -z [FILE].[EXT] < D:\\BBS\\KOLP\\BANNER.TXT",
     .checks = "with --drive, its program (a first word with a drive) not there"},
    {.key = KW_CREATES, .keyword = "Creates", .name = "Creates", .label = "Creates", .scope = SC_ARC, .kind = VK_EXT,
     .rule = RULE_TAG, .screen = ON_ARCPANEL, .row = 22, .col = 18, .arctext = &arc_t::createsext,
     .edithelp = "Change archive creates extension and press [Enter]",
     .help = "The extension of the archives this archiver creates, at most 3 characters, proper-cased like a tag.",
     .example = "Zip",
     .checks = "the tag of no archiver"},
    {.key = KW_TXTMENU, .keyword = "TxtMenu", .name = "Txtmenu", .label = "Custom Text Menu Filename",
     .scope = SC_FILE, .kind = VK_MENU, .rule = RULE_PATH, .screen = ON_MAIN, .row = 13, .col = 28,
     .text = &data_t::txtmenu, .sample = "D:\\BBS\\KOLP.TXT",
     .edithelp = "Edit path and filename of custom ASCII menu and press [Enter]",
     .help = "The path and file name of a custom text (ASCII) menu. The file's value is proper-cased when it is read "
             "(D:\\Bbs\\Kolp.Txt).",
     .example = "D:\\BBS\\KOLP.TXT",
     .checks = "a name DOS cannot use (as for the directories); no extension; with --drive, no such file, or one you "
               "may not read"},
    {.key = KW_ANSIMENU, .keyword = "AnsiMenu", .name = "Ansimenu", .label = "Custom ANSI Menu Filename",
     .scope = SC_FILE, .kind = VK_MENU, .rule = RULE_PATH, .screen = ON_MAIN, .row = 12, .col = 28,
     .text = &data_t::ansimenu, .sample = "D:\\BBS\\KOLP.ANS",
     .edithelp = "Edit path and filename of custom ANSI menu and press [Enter]",
     .help = "The path and file name of a custom ANSI menu. The file's value is proper-cased when it is read "
             "(C:\\Bbs\\Menu.Ans).",
     .example = "C:\\BBS\\MENU.ANS",
     .checks = "a name DOS cannot use (as for the directories); no extension; with --drive, no such file, or one you "
               "may not read; empty while Use ANSI? is Yes"},
    {.key = KW_RECURSE, .keyword = "Recurse", .name = "Recurse", .label = "Rearchive Recursively?", .scope = SC_FILE,
     .kind = VK_FLAG, .rule = NORULE, .screen = ON_MAIN, .row = 17, .col = 28, .number = &data_t::recurse,
     .help = "Rearchive recursively: Yes or No. In the file the keyword alone, Recurse, is Yes.",
     .example = "Yes"},
    // The ten colours, in slot order; their rows are the colour screen's,
    // the layout of KOLP's menu from top to bottom.
    {.key = KW_ARROWCOLOR, .keyword = "ArrowColor", .name = "ArrowColor", .label = "Arrow Color", .scope = SC_FILE,
     .kind = VK_COLOR, .rule = NORULE, .screen = ON_COLORS, .row = 11, .col = 19, .slot = 0, .defcolor = 14,
     .help = "One of the ten colours of KOLP's default menu, Arrow Color; its sample on the colour screen is "
             ">\xCD\xCD\xCD>.",
     .example = "White",
     .checks = "Grey, ANSI bold black, which some terminals show black"},
    {.key = KW_FILENAMECOLOR, .keyword = "FilenameColor", .name = "FilenameColor", .label = "Filename Color",
     .scope = SC_FILE, .kind = VK_COLOR, .rule = NORULE, .screen = ON_COLORS, .row = 10, .col = 19, .slot = 1,
     .defcolor = 3,
     .help = "One of the ten colours of KOLP's default menu, Filename Color; its sample on the colour screen is "
             "Filename.Zip.",
     .example = "Yellow",
     .checks = "the same colour as File message Color; Grey, ANSI bold black, which some terminals show black"},
    {.key = KW_FILEOTHERCOLOR, .keyword = "FileOtherColor", .name = "FileOtherColor", .label = "File message Color",
     .scope = SC_FILE, .kind = VK_COLOR, .rule = NORULE, .screen = ON_COLORS, .row = 12, .col = 19, .slot = 2,
     .defcolor = 0,
     .help = "One of the ten colours of KOLP's default menu, File message Color; its sample on the colour screen is "
             "<Skipped>.",
     .example = "Red",
     .checks = "the same colour as Filename Color; Grey, ANSI bold black, which some terminals show black"},
    {.key = KW_COMMANDCOLOR, .keyword = "CommandColor", .name = "CommandColor", .label = "Command Color",
     .scope = SC_FILE, .kind = VK_COLOR, .rule = NORULE, .screen = ON_COLORS, .row = 13, .col = 19, .slot = 3,
     .defcolor = 8,
     .help = "One of the ten colours of KOLP's default menu, Command Color; its sample on the colour screen is "
             "Unarchiving....",
     .example = "LtRed",
     .checks = "Grey, ANSI bold black, which some terminals show black"},
    {.key = KW_PROMPTCOLOR, .keyword = "PromptColor", .name = "PromptColor", .label = "Prompt Color",
     .scope = SC_FILE, .kind = VK_COLOR, .rule = NORULE, .screen = ON_COLORS, .row = 8, .col = 19, .slot = 4,
     .defcolor = 5,
     .help = "One of the ten colours of KOLP's default menu, Prompt Color; its sample on the colour screen is Option "
             ">.",
     .example = "Yellow",
     .checks = "the same colour as Input Color; Grey, ANSI bold black, which some terminals show black"},
    {.key = KW_INPUTCOLOR, .keyword = "InputColor", .name = "InputColor", .label = "Input Color", .scope = SC_FILE,
     .kind = VK_COLOR, .rule = NORULE, .screen = ON_COLORS, .row = 9, .col = 19, .slot = 5, .defcolor = 13,
     .help = "One of the ten colours of KOLP's default menu, Input Color; its sample on the colour screen is Y.",
     .example = "White",
     .checks = "the same colour as Prompt Color; Grey, ANSI bold black, which some terminals show black"},
    {.key = KW_BANNERCOLOR, .keyword = "BannerColor", .name = "BannerColor", .label = "Banner Color",
     .scope = SC_FILE, .kind = VK_COLOR, .rule = NORULE, .screen = ON_COLORS, .row = 4, .col = 19, .slot = 6,
     .defcolor = 11,
     .help = "One of the ten colours of KOLP's default menu, Banner Color; its sample on the colour screen is KOLP  "
             "Version 1.00\xE1.",
     .example = "LtBlue",
     .checks = "the same colour as Line Color; Grey, ANSI bold black, which some terminals show black"},
    {.key = KW_COMMENTCOLOR, .keyword = "CommentColor", .name = "CommentColor", .label = "Comment Color",
     .scope = SC_FILE, .kind = VK_COLOR, .rule = NORULE, .screen = ON_COLORS, .row = 7, .col = 19, .slot = 7,
     .defcolor = 3,
     .help = "One of the ten colours of KOLP's default menu, Comment Color; its sample on the colour screen is "
             "PKZip/PKUnzip v1.10 ....",
     .example = "Green",
     .checks = "the same colour as Option Color; Grey, ANSI bold black, which some terminals show black"},
    {.key = KW_OPTIONCOLOR, .keyword = "OptionColor", .name = "OptionColor", .label = "Option Color",
     .scope = SC_FILE, .kind = VK_COLOR, .rule = NORULE, .screen = ON_COLORS, .row = 6, .col = 19, .slot = 8,
     .defcolor = 11,
     .help = "One of the ten colours of KOLP's default menu, Option Color; its sample on the colour screen is ZIP.",
     .example = "LtGreen",
     .checks = "the same colour as Comment Color; Grey, ANSI bold black, which some terminals show black"},
    {.key = KW_LINECOLOR, .keyword = "LineColor", .name = "LineColor", .label = "Line Color", .scope = SC_FILE,
     .kind = VK_COLOR, .rule = NORULE, .screen = ON_COLORS, .row = 5, .col = 19, .slot = 9, .defcolor = 3,
     .help = "One of the ten colours of KOLP's default menu, Line Color; its sample on the colour screen is a line of "
             "\xC4.",
     .example = "Blue",
     .checks = "the same colour as Banner Color; Grey, ANSI bold black, which some terminals show black"},
    {.key = KW_CLEARSCREEN, .keyword = "ClearScreen", .name = "ClearScreen", .label = "Clear screen Upon Entry?",
     .scope = SC_FILE, .kind = VK_FLAG, .rule = NORULE, .screen = ON_MAIN, .row = 15, .col = 28,
     .number = &data_t::clearscreen,
     .help = "Clear the screen upon entry: Yes or No. In the file the keyword alone, ClearScreen, is Yes.",
     .example = "Yes"},
    {.key = KW_DEFINEPROTOCOL, .keyword = "DefineProtocol", .name = "Protocol", .label = "Protocol",
     .scope = SC_PROTOCOL, .kind = VK_PROTOCOL, .rule = RULE_PROTOCOL, .screen = ON_PROTOCOLS, .row = 4, .col = 3,
     .edithelp = "Edit protocol command line and press [Enter]  [F1]:Help",
     .help = "The command line of an external transfer protocol program, with [PORT] where the port number stands: "
             "KOLP uses it to find where on the command line the port number is, and starts the protocol once it has "
             "rearchived.",
     .example = "DSZ port [PORT] sz [FILE]",
     .checks = "empty; no [PORT]; no [FILE] where other lines have it; the same line as an earlier one; with --drive, "
               "its program (a first word with a drive) not there"},
    {.key = KW_IGNOREFILE, .keyword = "IgnoreFile", .name = "Ignore", .label = "Download Files to Ignore",
     .scope = SC_IGNORE, .kind = VK_IGNORE, .rule = RULE_TAG, .screen = ON_IGNORE, .row = 4, .col = 21,
     .sample = "Qwk", .edithelp = "Edit file ignore extension and press [Enter]",
     .help = "A download file extension KOLP skips: if every file a caller requests matches one of these extensions, "
             "KOLP does nothing and hands over to the external transfer protocol at once.",
     .example = "Gif",
     .checks = "longer than 3 characters; in the list twice"},
    {.key = KW_IDENT, .keyword = "Ident", .name = "Ident", .label = "Identify", .scope = SC_ARC, .kind = VK_TEXT,
     .rule = RULE_ARCTEXT, .screen = ON_ARCPANEL, .row = 5, .col = 18, .arctext = &arc_t::ident,
     .edithelp = "Change archivers identification string and press [Enter]",
     .help = "The archiver's identification string.",
     .example = "PK",
     .checks = "the same as an earlier archiver's"},
}};

constexpr bool tableinorder()
{
    for (std::size_t k = 0; k < SETTINGS.size(); ++k)
        if (SETTINGS[k].key != static_cast<keyid_t>(k))
            return false;
    return true;
}
static_assert(tableinorder(), "SETTINGS is indexed by the keyword numbers");

constexpr const setting_t &settingof(int16_t key) { return SETTINGS[static_cast<std::size_t>(key)]; }

// The main screen's doors to the sub-screens, from top to bottom, and
// their help.
struct door_t {
    screenid_t screen;
    int16_t row;
    std::string_view label;
    std::string_view help;
};
constexpr std::array<door_t, 4> DOORS = {{
    {ON_COLORS, 19, "Colors for Default Menu",
     "Opens the colour screen: the ten colours of KOLP's default menu, each beside a sample of what it paints. "
     "Enter there steps a colour to the next of the fifteen."},
    {ON_ARCLIST, 20, "Archiver Programs",
     "Opens the archiver list: up to 15 archiver definitions, each naming one kind of archive by its tag, with "
     "the commands that add to, extract from, test and comment such an archive. Ins inserts a definition, Del "
     "deletes one, Enter edits its tag and then its fields."},
    {ON_IGNORE, 21, "Download Files to Ignore",
     "Opens the ignore list: up to eight download file extensions KOLP skips. If every file a caller requests "
     "matches one of them, KOLP does nothing and hands over to the external transfer protocol at once."},
    {ON_PROTOCOLS, 22, "Protocol Programs",
     "Opens the protocol screen: up to 36 command lines of external transfer protocol programs, on two pages "
     "of 18, each with [PORT] where the port number stands."},
}};

// The writer's order of the lines: the file's own settings, then each
// archiver's block, then the protocol lines.
constexpr std::array<keyid_t, KW_COUNT> WRITEORDER = {
    KW_BBS,           KW_SYSOP,        KW_USEANSI,       KW_RECURSE,        KW_DETECTWAIT,   KW_TXTMENU,
    KW_ANSIMENU,      KW_WORKPATH,     KW_TEMPPATH,      KW_IGNOREFILE,     KW_ARROWCOLOR,   KW_FILENAMECOLOR,
    KW_FILEOTHERCOLOR, KW_COMMANDCOLOR, KW_PROMPTCOLOR,  KW_INPUTCOLOR,     KW_BANNERCOLOR,  KW_COMMENTCOLOR,
    KW_OPTIONCOLOR,   KW_LINECOLOR,    KW_CLEARSCREEN,   KW_DEFINEARC,      KW_ARCCOMMENT,   KW_IDENT,
    KW_ARCCMD,        KW_UNARCCMD,     KW_TESTCMD,       KW_COMMENTCMD,     KW_CREATES,      KW_DEFINEPROTOCOL,
};

constexpr std::size_t countonscreen(screenid_t screen)
{
    std::size_t n = 0;
    for (const setting_t &s : SETTINGS)
        n += s.screen == screen;
    return n;
}

// The settings of one screen from top to bottom.
template <screenid_t S> constexpr std::array<keyid_t, countonscreen(S)> screenview()
{
    std::array<keyid_t, countonscreen(S)> out{};
    std::size_t n = 0;
    for (const setting_t &s : SETTINGS)
        if (s.screen == S)
            out[n++] = s.key;
    for (std::size_t i = 1; i < n; ++i)
        for (std::size_t j = i; j > 0 && settingof(out[j - 1]).row > settingof(out[j]).row; --j)
            std::swap(out[j - 1], out[j]);
    return out;
}

constexpr auto MAINVIEW = screenview<ON_MAIN>();      // the main screen's ten values
constexpr auto COLORVIEW = screenview<ON_COLORS>();   // the colour screen's ten slots
constexpr auto PANELVIEW = screenview<ON_ARCPANEL>(); // an archiver's panel

// The colour slot of each line of the colour screen.
constexpr std::array<int16_t, MAX_COLORSLOTS> colororder()
{
    std::array<int16_t, MAX_COLORSLOTS> out{};
    for (std::size_t n = 0; n < COLORVIEW.size(); ++n)
        out[n] = settingof(COLORVIEW[n]).slot;
    return out;
}
constexpr std::array<int16_t, MAX_COLORSLOTS> COLORORDER = colororder();

// The setting of colour slot `slot`.
constexpr const setting_t &colorsetting(int16_t slot) { return settingof(static_cast<int16_t>(KW_ARROWCOLOR + slot)); }

// The keyword (KW_*) spelled `word` in any letter case; KW_NOTFOUND if none.
constexpr int16_t KW_NOTFOUND = -1;
int16_t findkey(std::string_view word);

// The command an archiver's panel shows as its command block `block`
// (0..3: Add, Extract, Test, Comment).
constexpr std::array<keyid_t, 4> COMMANDVIEW = {KW_ARCCMD, KW_UNARCCMD, KW_TESTCMD, KW_COMMENTCMD};

// How archiver `a` (0-based) is named on the command line: "Arc." and its
// tag where that names it alone, else "Arc." and its number.
std::string arcname(int16_t a);

// The number 1..most that `s` is, or 0: an entry's number in a name.
int16_t numberof(std::string_view s, int16_t most);

// The archiver `t` names, by number or by tag (letter case aside); -1 for none.
int16_t findarc(std::string_view t);

// The name --get and --set know setting `key` by, for entry `index`
// (0-based) of its list where it has one (the archiver, ignore slot or
// protocol line): "Temppath", "Arc.Zip.Arccmd", "Arc.2", "Protocol.3".
std::string settingname(int16_t key, int16_t index = 0);

// A setting named for the sysop: "Label (Name)", e.g. "Temporary Holding
// Directory (Temppath)"; `index` is the archiver, ignore slot or protocol
// line (0-based) the name needs.
std::string namedsetting(int16_t key, int16_t index = 0);

// A command's lines joined by " | ".
std::string commandtext(const cmd_t &c);

// The value of setting `st` in `d` as the screens show it, for entry
// `index` of its list where it has one (the archiver, ignore slot or
// protocol line): Yes or No, the number, the colour's name, the text, a
// command's lines joined; absent where a text or a command holds nothing.
std::optional<std::string> settingtext(const data_t &d, const setting_t &st, int16_t index = 0);

// Default colour of each slot, ArrowColor first.
constexpr std::array<int16_t, MAX_COLORSLOTS> defaultcolors()
{
    std::array<int16_t, MAX_COLORSLOTS> out{};
    for (int16_t s = 0; s < MAX_COLORSLOTS; ++s)
        out[static_cast<std::size_t>(s)] = colorsetting(s).defcolor;
    return out;
}
constexpr std::array<int16_t, MAX_COLORSLOTS> defcolors = defaultcolors();
