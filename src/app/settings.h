// Every setting of the screens by a short, stable name, for scripts:
// --list, --get, --set and --unset. A value set goes through the rule the
// field editor applies to that field, and adding or removing a list entry
// does what Ins, Enter on the free row and Del do on the screens.
//
// Names (matched without regard to letter case; a setting's label on its
// screen is taken for its name, as "Temporary Holding Directory" or
// Arc.Zip.Add):
//   Bbs Sysop Temppath Workpath Useansi Ansimenu Txtmenu ClearScreen
//   Detectwait Recurse          the main screen, the file's own keywords
//   BannerColor ... CommandColor the ten colours, in the colour screen's order
//   Arc.N                       archiver N's tag (1..15)
//   Arc.T.Field                 a field of the archiver whose tag is T (or
//                               of archiver number T): Arccomment Ident Arccmd
//                               Unarccmd Testcmd Commentcmd Creates; a command
//                               whole, its lines joined by " | ", or one line
//                               as Arc.T.Arccmd.2
//   Ignore.1 ... Ignore.8       the extensions to ignore
//   Protocol.1 ... Protocol.36  the protocol command lines
//
// Values are CP437 here; the caller converts them from and to UTF-8.
#pragma once

#include "config/readcfg.h"
#include "config/table.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

using setvalue_t = std::optional<std::string>; // absent: the setting holds nothing

// Every setting the screens show, in the screens' order, with its value
// in `data`: yes/no for a switch, a colour by its name.
std::vector<std::pair<std::string, setvalue_t>> listsettings();

// What a setting's name or value came to.
constexpr int16_t SET_OK = 0;
constexpr int16_t SET_REFUSED = 1; // the value breaks the field's rule, or the list has no room
constexpr int16_t SET_UNKNOWN = 2; // no setting has that name

// The value of `name` now. SET_UNKNOWN for a name no setting has.
int16_t getsetting(std::string_view name, setvalue_t &value);

// Sets `name` to `value` in `data`, or unsets it (nullopt: a text absent,
// a switch off, a colour its default, a time-out 0, a whole archiver
// removed), as the screens would. SET_REFUSED with the reason in `why`
// changes nothing.
int16_t applysetting(std::string_view name, const setvalue_t &value, std::string &why);

// Whether a line of the file read set `name`, the record's value being the
// file's and not the default: where reading stopped early, a setting no
// line before the stop set may stand after it. `where` is the reader's,
// taken before any change to the record.
bool settingread(std::string_view name, const cfgwhere_t &where);

// Whether `name` is setting `st`'s: its name, or its label (letter case aside).
bool namedby(const setting_t &st, std::string_view name);

// A name split at its dots: Arc.Zip.Arccmd.2 is Arc, Zip, Arccmd, 2.
std::vector<std::string_view> nameparts(std::string_view name);

// The names closest to `name`, for a message about an unknown one.
std::vector<std::string> nearnames(std::string_view name);
