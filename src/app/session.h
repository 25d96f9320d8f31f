// One run's KOLP.CFG: reading it, telling the sysop what the reading
// found, and saving it back without losing what another program wrote.
#pragma once

#include "config/fileid.h"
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
    std::string changed;    // the full path of the KOLP.CHG made in this run, if any
    // What a save may replace without asking: the version read, or what
    // stood under the save's name at start when that is another file;
    // after a save, the file it wrote.
    fileid_t base;
    // The save's name is no regular file: "a FIFO", "a directory", ...
    std::string notfile;
    // Settings of the file under the save's name are not in `data` (a bad
    // line, or it could not be read): a save keeps that file first.
    bool keepread = false;
};

// Defaults, then the file read into `data`, and what the save's name
// holds at start.
void readsession(session_t &s);

// Whether the reading left something to tell (a bad line, a file that
// could not be read, no regular file); tellread then shows it in a
// message window.
bool readnews(const session_t &s);
void tellread(const session_t &s);

// One F10 on the main screen: true when the file was saved. When another
// program changed the file since it was read, the sysop chooses first:
// Enter goes back (false), F10 saves and keeps that file. False after a
// message window has said why not; every edit is still in `data`.
bool savesession(session_t &s);
