// What a change given on the command line names: an archiver by its tag
// (for --set-from), and an entry of a numbered list that closes up when
// saved (Protocol+=, Ignore.N past the first free one).
#pragma once

#include "app/driver.h"
#include "config/data.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// What the sysop gave for a setting, in their words: "--set NAME",
// "--set NAME+=", "--unset NAME", or "FILE:LINE: NAME" for --set-from.
std::string asked(const change_t &c);

/// A line of --list names an archiver by its number in the file it was
// listed from; here it stands for the archiver of the same tag. Arc.N=TAG
// maps N to the archiver tagged TAG, made at the end where none is (the
// name given then is the new one's number, whatever TAG holds), and
// becomes no change where one is; Arc.N.FIELD after it names that one.
// `arcs` holds each N mapped so far (0: none). False where the tag cannot
// be CP437.
bool bytag(change_t &c, std::array<int16_t, MAX_ARCS + 1> &arcs, bool &skip);

// The entries of each list that the save's closing up moves, on `err`
// after `where`: those after an entry emptied move up.
void tellmoved(std::FILE *err, const std::string &where);

// Where `c` names an entry of a list: NAME+= made the first free entry's
// name (what it took added to `added`), and a number past the first free
// one refused. Returns 0, or the exit status, said on `err` after `where`.
int slotchange(change_t &c, std::FILE *err, const std::string &where, std::vector<std::string> &added);
