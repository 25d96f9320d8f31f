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
    {KW_BBS, "BBS", "Bbs", "BBS Name", SC_FILE, VK_TEXT, RULE_NAME, ON_MAIN, 4, 28, &data_t::bbs, nullptr, nullptr,
     nullptr, 0, 0, "Any Old BBS", "Edit BBS name and press [Enter]", "The name of the BBS.", "The Board", ""},
    {KW_SYSOP, "SysOp", "Sysop", "SysOp Name", SC_FILE, VK_TEXT, RULE_NAME, ON_MAIN, 5, 28, &data_t::sysop, nullptr,
     nullptr, nullptr, 0, 0, "John Q. Public", "Edit SysOp name and press [Enter]", "The sysop's name.", "A. Sysop",
     ""},
    {KW_TEMPPATH, "TempPath", "Temppath", "Temporary Holding Directory", SC_FILE, VK_PATH, RULE_PATH, ON_MAIN, 8, 28,
     &data_t::temppath, nullptr, nullptr, nullptr, 0, 0, "D:\\DSZX\\TEMPPATH",
     "Edit temporary holding path and press [Enter]",
     "The temporary holding directory, a DOS path. A final \\ is dropped when the file is read.",
     "D:\\DSZX\\TEMPPATH",
     "a name DOS cannot use (a Linux path, a drive that is no letter, a character DOS refuses, a blank, a part longer than 8.3, two \\ in a row); with --drive, no such directory, or one you may not write to"},
    {KW_USEANSI, "UseAnsi", "Useansi", "Use ANSI?", SC_FILE, VK_FLAG, NORULE, ON_MAIN, 11, 28, nullptr, &data_t::ansi,
     nullptr, nullptr, 0, 0, "", "", "Use ANSI: Yes or No. In the file the keyword alone, UseAnsi, is Yes.", "Yes",
     "Yes while Custom ANSI Menu Filename is empty"},
    {KW_DETECTWAIT, "DetectWait", "Detectwait", "Method Input Timeout", SC_FILE, VK_WAIT, RULE_WAIT, ON_MAIN, 16, 28,
     nullptr, &data_t::detectwait, nullptr, nullptr, 0, 0, "0",
     "Edit seconds before input time-out (0 = disabled) and press [ENTER]",
     "The method input time-out: the seconds before input times out; 0 means disabled.", "30",
     "below 0; more than 300 seconds, longer than a caller waits at a menu"},
    {KW_WORKPATH, "WorkPath", "Workpath", "Reachiving Work Directory", SC_FILE, VK_PATH, RULE_PATH, ON_MAIN, 9, 28,
     &data_t::workpath, nullptr, nullptr, nullptr, 0, 0, "D:\\KOLP\\WORKPATH",
     "Edit temporary work path and press [Enter]",
     "The rearchiving work directory, a DOS path: KOLP unarchives the requested archives and rearchives them there with the caller's chosen archiver. A final \\ is dropped when the file is read.",
     "C:\\WORK",
     "a name DOS cannot use (a Linux path, a drive that is no letter, a character DOS refuses, a blank, a part longer than 8.3, two \\ in a row); with --drive, no such directory, or one you may not write to"},
    {KW_DEFINEARC, "DefineArc", "Arc", "Archive Tag", SC_ARC, VK_TAG, RULE_TAG, ON_ARCLIST, 4, 3, nullptr, nullptr,
     &arc_t::arctag, nullptr, 0, 0, "", "Edit archive tag and press [Enter] to edit its defintion",
     "The archive tag: the file extension that names the archive type, at most 3 characters, proper-cased (ZIP is read as Zip). It opens the archiver's definition in the file; [EXT] in its commands is the extension as shown by this tag.",
     "Zip", "empty; the tag of an earlier archiver too"},
    {KW_ARCCOMMENT, "ArcComment", "Arccomment", "Comment", SC_ARC, VK_DESCR, RULE_ARCTEXT, ON_ARCPANEL, 4, 18,
     nullptr, nullptr, &arc_t::descr, nullptr, 0, 0, "", "Change archivers description field and press [Enter]",
     "The archiver's description, the comment shown for it. The file keeps at most 65 characters of it.",
     "PKZip/PKUnzip", ""},
    {KW_UNARCCMD, "UnArcCmd", "Unarccmd", "Extract", SC_ARC, VK_COMMAND, RULE_ARCCMD, ON_ARCPANEL, 10, 18, nullptr,
     nullptr, nullptr, &arc_t::unarccmd, 0, 0, "", "Change extract from archive command and press [Enter]  [F1]:Help",
     "The extract-from-archive command: the command line of the program that extracts from an archive of this type, as it would be entered from DOS, in up to 4 lines.",
     "PKUNZIP -o [FILE] | DEL [FILE]",
     "empty (KOLP needs it); no [FILE]; with --drive, its program (a first word with a drive) not there"},
    {KW_ARCCMD, "ArcCmd", "Arccmd", "Add", SC_ARC, VK_COMMAND, RULE_ARCCMD, ON_ARCPANEL, 6, 18, nullptr, nullptr,
     nullptr, &arc_t::arccmd, 0, 0, "", "Change add to archive command and press [Enter]  [F1]:Help",
     "The add-to-archive command: the command line of the program that adds files to an archive of this type, as it would be entered from DOS, in up to 4 lines.",
     "PKZIP -a [FILE].[EXT]",
     "empty (KOLP needs it); no [FILE]; with --drive, its program (a first word with a drive) not there"},
    {KW_TESTCMD, "TestCmd", "Testcmd", "Test", SC_ARC, VK_COMMAND, RULE_ARCCMD, ON_ARCPANEL, 14, 18, nullptr, nullptr,
     nullptr, &arc_t::testcmd, 0, 0, "", "Change test archive command and press [Enter]  [F1]:Help",
     "The test-archive command: the command line of the program that tests an archive of this type, as it would be entered from DOS, in up to 4 lines.",
     "PKUNZIP -t [FILE]", "with --drive, its program (a first word with a drive) not there"},
    // The panel labels this command "Comment" too, below the description,
    // which that label names on the command line.
    {KW_COMMENTCMD, "CommentCmd", "Commentcmd", "Comment", SC_ARC, VK_COMMAND, RULE_ARCCMD, ON_ARCPANEL, 18, 18,
     nullptr, nullptr, nullptr, &arc_t::commentcmd, 0, 0, "",
     "Change comment archive command and press [Enter]  [F1]:Help",
     "The comment-archive command: the command line of the program that comments an archive of this type, as it would be entered from DOS, in up to 4 lines.",
     "PKZIP -z [FILE].[EXT] < D:\\BBS\\KOLP\\BANNER.TXT",
     "with --drive, its program (a first word with a drive) not there"},
    {KW_CREATES, "Creates", "Creates", "Creates", SC_ARC, VK_EXT, RULE_TAG, ON_ARCPANEL, 22, 18, nullptr, nullptr,
     &arc_t::createsext, nullptr, 0, 0, "", "Change archive creates extension and press [Enter]",
     "The extension of the archives this archiver creates, at most 3 characters, proper-cased like a tag.", "Zip",
     "the tag of no archiver"},
    {KW_TXTMENU, "TxtMenu", "Txtmenu", "Custom Text Menu Filename", SC_FILE, VK_MENU, RULE_PATH, ON_MAIN, 13, 28,
     &data_t::txtmenu, nullptr, nullptr, nullptr, 0, 0, "D:\\BBS\\KOLP.TXT",
     "Edit path and filename of custom ASCII menu and press [Enter]",
     "The path and file name of a custom text (ASCII) menu. The file's value is proper-cased when it is read (D:\\Bbs\\Kolp.Txt).",
     "D:\\BBS\\KOLP.TXT",
     "a name DOS cannot use (as for the directories); no extension; with --drive, no such file, or one you may not read"},
    {KW_ANSIMENU, "AnsiMenu", "Ansimenu", "Custom ANSI Menu Filename", SC_FILE, VK_MENU, RULE_PATH, ON_MAIN, 12, 28,
     &data_t::ansimenu, nullptr, nullptr, nullptr, 0, 0, "D:\\BBS\\KOLP.ANS",
     "Edit path and filename of custom ANSI menu and press [Enter]",
     "The path and file name of a custom ANSI menu. The file's value is proper-cased when it is read (C:\\Bbs\\Menu.Ans).",
     "C:\\BBS\\MENU.ANS",
     "a name DOS cannot use (as for the directories); no extension; with --drive, no such file, or one you may not read; empty while Use ANSI? is Yes"},
    {KW_RECURSE, "Recurse", "Recurse", "Rearchive Recursively?", SC_FILE, VK_FLAG, NORULE, ON_MAIN, 17, 28, nullptr,
     &data_t::recurse, nullptr, nullptr, 0, 0, "", "",
     "Rearchive recursively: Yes or No. In the file the keyword alone, Recurse, is Yes.", "Yes", ""},
    // The ten colours, in slot order; their rows are the colour screen's,
    // the layout of KOLP's menu from top to bottom.
    {KW_ARROWCOLOR, "ArrowColor", "ArrowColor", "Arrow Color", SC_FILE, VK_COLOR, NORULE, ON_COLORS, 11, 19, nullptr,
     nullptr, nullptr, nullptr, 0, 14, "", "",
     "One of the ten colours of KOLP's default menu, Arrow Color; its sample on the colour screen is >\xCD\xCD\xCD>.",
     "White", "Grey, ANSI bold black, which some terminals show black"},
    {KW_FILENAMECOLOR, "FilenameColor", "FilenameColor", "Filename Color", SC_FILE, VK_COLOR, NORULE, ON_COLORS, 10,
     19, nullptr, nullptr, nullptr, nullptr, 1, 3, "", "",
     "One of the ten colours of KOLP's default menu, Filename Color; its sample on the colour screen is Filename.Zip.",
     "Yellow", "the same colour as File message Color; Grey, ANSI bold black, which some terminals show black"},
    {KW_FILEOTHERCOLOR, "FileOtherColor", "FileOtherColor", "File message Color", SC_FILE, VK_COLOR, NORULE,
     ON_COLORS, 12, 19, nullptr, nullptr, nullptr, nullptr, 2, 0, "", "",
     "One of the ten colours of KOLP's default menu, File message Color; its sample on the colour screen is <Skipped>.",
     "Red", "the same colour as Filename Color; Grey, ANSI bold black, which some terminals show black"},
    {KW_COMMANDCOLOR, "CommandColor", "CommandColor", "Command Color", SC_FILE, VK_COLOR, NORULE, ON_COLORS, 13, 19,
     nullptr, nullptr, nullptr, nullptr, 3, 8, "", "",
     "One of the ten colours of KOLP's default menu, Command Color; its sample on the colour screen is Unarchiving....",
     "LtRed", "Grey, ANSI bold black, which some terminals show black"},
    {KW_PROMPTCOLOR, "PromptColor", "PromptColor", "Prompt Color", SC_FILE, VK_COLOR, NORULE, ON_COLORS, 8, 19,
     nullptr, nullptr, nullptr, nullptr, 4, 5, "", "",
     "One of the ten colours of KOLP's default menu, Prompt Color; its sample on the colour screen is Option >.",
     "Yellow", "the same colour as Input Color; Grey, ANSI bold black, which some terminals show black"},
    {KW_INPUTCOLOR, "InputColor", "InputColor", "Input Color", SC_FILE, VK_COLOR, NORULE, ON_COLORS, 9, 19, nullptr,
     nullptr, nullptr, nullptr, 5, 13, "", "",
     "One of the ten colours of KOLP's default menu, Input Color; its sample on the colour screen is Y.", "White",
     "the same colour as Prompt Color; Grey, ANSI bold black, which some terminals show black"},
    {KW_BANNERCOLOR, "BannerColor", "BannerColor", "Banner Color", SC_FILE, VK_COLOR, NORULE, ON_COLORS, 4, 19,
     nullptr, nullptr, nullptr, nullptr, 6, 11, "", "",
     "One of the ten colours of KOLP's default menu, Banner Color; its sample on the colour screen is KOLP  Version 1.00\xE1.",
     "LtBlue", "the same colour as Line Color; Grey, ANSI bold black, which some terminals show black"},
    {KW_COMMENTCOLOR, "CommentColor", "CommentColor", "Comment Color", SC_FILE, VK_COLOR, NORULE, ON_COLORS, 7, 19,
     nullptr, nullptr, nullptr, nullptr, 7, 3, "", "",
     "One of the ten colours of KOLP's default menu, Comment Color; its sample on the colour screen is PKZip/PKUnzip v1.10 ....",
     "Green", "the same colour as Option Color; Grey, ANSI bold black, which some terminals show black"},
    {KW_OPTIONCOLOR, "OptionColor", "OptionColor", "Option Color", SC_FILE, VK_COLOR, NORULE, ON_COLORS, 6, 19,
     nullptr, nullptr, nullptr, nullptr, 8, 11, "", "",
     "One of the ten colours of KOLP's default menu, Option Color; its sample on the colour screen is ZIP.",
     "LtGreen", "the same colour as Comment Color; Grey, ANSI bold black, which some terminals show black"},
    {KW_LINECOLOR, "LineColor", "LineColor", "Line Color", SC_FILE, VK_COLOR, NORULE, ON_COLORS, 5, 19, nullptr,
     nullptr, nullptr, nullptr, 9, 3, "", "",
     "One of the ten colours of KOLP's default menu, Line Color; its sample on the colour screen is a line of \xC4.",
     "Blue", "the same colour as Banner Color; Grey, ANSI bold black, which some terminals show black"},
    {KW_CLEARSCREEN, "ClearScreen", "ClearScreen", "Clear screen Upon Entry?", SC_FILE, VK_FLAG, NORULE, ON_MAIN, 15,
     28, nullptr, &data_t::clearscreen, nullptr, nullptr, 0, 0, "", "",
     "Clear the screen upon entry: Yes or No. In the file the keyword alone, ClearScreen, is Yes.", "Yes", ""},
    {KW_DEFINEPROTOCOL, "DefineProtocol", "Protocol", "Protocol", SC_PROTOCOL, VK_PROTOCOL, RULE_PROTOCOL,
     ON_PROTOCOLS, 4, 3, nullptr, nullptr, nullptr, nullptr, 0, 0, "",
     "Edit protocol command line and press [Enter]  [F1]:Help",
     "The command line of an external transfer protocol program, with [PORT] where the port number stands: KOLP uses it to find where on the command line the port number is, and starts the protocol once it has rearchived.",
     "DSZ port [PORT] sz [FILE]",
     "empty; no [PORT]; no [FILE] where other lines have it; the same line as an earlier one; with --drive, its program (a first word with a drive) not there"},
    {KW_IGNOREFILE, "IgnoreFile", "Ignore", "Download Files to Ignore", SC_IGNORE, VK_IGNORE, RULE_TAG, ON_IGNORE, 4,
     21, nullptr, nullptr, nullptr, nullptr, 0, 0, "Qwk", "Edit file ignore extension and press [Enter]",
     "A download file extension KOLP skips: if every file a caller requests matches one of these extensions, KOLP does nothing and hands over to the external transfer protocol at once.",
     "Gif", "longer than 3 characters; in the list twice"},
    {KW_IDENT, "Ident", "Ident", "Identify", SC_ARC, VK_TEXT, RULE_ARCTEXT, ON_ARCPANEL, 5, 18, nullptr, nullptr,
     &arc_t::ident, nullptr, 0, 0, "", "Change archivers identification string and press [Enter]",
     "The archiver's identification string.", "PK", "the same as an earlier archiver's"},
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

// A setting named for the sysop: "Label (Name)", e.g. "Temporary Holding
// Directory (Temppath)"; `index` is the archiver, ignore slot or protocol
// line (0-based) the name needs.
std::string namedsetting(int16_t key, int16_t index = 0);

// Default colour of each slot, ArrowColor first.
constexpr std::array<int16_t, MAX_COLORSLOTS> defaultcolors()
{
    std::array<int16_t, MAX_COLORSLOTS> out{};
    for (int16_t s = 0; s < MAX_COLORSLOTS; ++s)
        out[static_cast<std::size_t>(s)] = colorsetting(s).defcolor;
    return out;
}
constexpr std::array<int16_t, MAX_COLORSLOTS> defcolors = defaultcolors();
