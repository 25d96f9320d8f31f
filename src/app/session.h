// One run's KOLP.CFG: reading it, telling the sysop what the reading
// found, and saving it back without losing what the sysop or another
// program wrote.
#pragma once

#include "config/data.h"
#include "config/fileid.h"
#include "config/readcfg.h"
#include "config/save.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

struct session_t {
    // The file as the reader takes it: a bare name is looked for in the
    // current directory, then on PATH; a name with a "/" is that file only.
    std::string name = "KOLP.CFG";
    // What was read. Its `notfile` also tells when the save's name is no
    // regular file: such a name is neither read nor replaced.
    readinfo_t info;
    // What a save may replace without asking: the version read, or what
    // stood under the save's name at start when that is another file;
    // after a save, the file it wrote.
    fileid_t base;
    // The file under the save's name at start, `readid`, is to be kept
    // before a save replaces it: its text is not what the writer writes for
    // its settings. `keepwhy` says why, in the words of the line after the
    // end. Cleared once a copy of it is kept.
    bool keepread = false;
    fileid_t readid;
    std::string keepwhy;
    // The writer's text of the settings as read, or as last saved: what
    // Esc on the main screen throws away is whatever differs from it.
    std::string readtext;
    // The record as read, or as last saved, for edited().
    data_t readdata;
    std::string saved;        // after a save: the full path of the file written
    bool confirmed = false;   // that save is done and on disk
    std::vector<kept_t> kept; // every copy kept in this run, as full paths
    // What a save writes in place of the writer's text of `data`: a kept
    // copy's bytes put back as they are.
    std::optional<std::string> text;
};

// Defaults, then the file read into `data`, and what the save's name
// holds at start.
void readsession(session_t &s);

// Whether a setting was changed since the read or the last save, compared
// setting by setting without writing the text (an edit undone by hand
// counts as none).
bool edited(const session_t &s);

// Whether the reading left something to tell (a bad line, a file that
// could not be read, no regular file); tellread then shows it in a
// message window.
bool readnews(const session_t &s);
void tellread(const session_t &s);

// What another program's change to the file since it was read asks of a
// save: whether to save anyway (keeping that version, where there is one).
// `now` is the file as it is, `plan` what the save would keep.
using askchange_t = std::function<bool(const fileid_t &now, const keepplan_t &plan)>;

// The one save of `data` for `s`, for the editor, for --set and --unset,
// and for anything else that saves: look at the file, plan what is kept,
// ask where another program changed it, save, and try again where it
// changed once more under the save. SAVE_DECLINED where `ask` said no;
// SAVE_FAILED with the reason in `error` where the file cannot be saved
// (no file, a link loop, the series full, kept changing); else how
// savefile ended. With `dry`, everything but the save itself: SAVE_DONE
// with the copies it would keep, or the refusal it would give.
saveresult_t saveconfig(session_t &s, const askchange_t &ask, bool dry = false);

// The sentences that tell the sysop how `r`, a save of `s`, ended (none
// for SAVE_DONE), with the system's paths: the editor's windows and
// --set's lines say them alike.
std::vector<std::string> savetold(const session_t &s, const saveresult_t &r);

// What F10 on the main screen comes to.
constexpr int16_t AFTER_DONE = 0;  // saved and confirmed on disk
constexpr int16_t AFTER_BACK = 1;  // not (yet): back to the main screen, every edit still in `data`
constexpr int16_t AFTER_RETRY = 2; // not: the sysop asks to try again at once
constexpr int16_t AFTER_LEAVE = 3; // not: the sysop leaves without saving

// One F10 on the main screen: saveconfig, asking in a window when another
// program changed the file since it was read (Enter goes back, F10 saves
// and keeps that file). After a save that did not go through, a message
// window says why and its key decides: Enter back, F10 again, Esc leave.
// A later call keeps what this one owed.
int16_t savesession(session_t &s);

// The steps a save of `s` owes when the save's name holds `now`: replace
// only `now`, and keep the version read where `s` says it is to be kept.
keepplan_t saveplan(const session_t &s, const fileid_t &now);

// Takes into `s` what a save did: the copies kept, and, where the file was
// replaced, the version written as the new base and its text as read.
void savedas(session_t &s, const saveresult_t &r);

// The name a save of `s` writes, as given (savename of `s.name`).
std::string savetarget(const session_t &s);

// The full path of the file a save of `s` writes.
std::string savepath(const session_t &s);

// The words for why `k` was kept, as the line after the end gives them.
std::string keptwords(const session_t &s, const kept_t &k);
