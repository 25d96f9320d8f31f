// One run's KOLP.CFG: reading it, telling the sysop what the reading
// found, and saving it back.
#pragma once

#include "config/readcfg.h"

#include <cstdint>
#include <string>

struct session_t {
    // The file as the reader takes it: a bare name is looked for in the
    // current directory, then on PATH; a name with a "/" is that file only.
    std::string name = "KOLP.CFG";
    int16_t result = RD_OK; // the reader's result
    readinfo_t info;        // what was read
    std::string saved;      // after a save: the full path of the file written
    std::string kept;       // the full path of the KOLP.BAK made in this run, if any
};

// Defaults, then the file read into `data`.
void readsession(session_t &s);

// Whether the reading left something to tell (a bad line, a file that
// could not be read); tellread then shows it in a message window.
bool readnews(const session_t &s);
void tellread(const session_t &s);

// One F10 on the main screen: true when the file was saved. False after a
// message window has said why not; every edit is still in `data`.
bool savesession(session_t &s);
