// Helpers for the toolkit tests: key scripts as a terminal sends them, and a busy
// screen so that any stray write shows.
#pragma once

#include "platform/headless.h"
#include "platform/platform.h"

#include <cstring>
#include <string>
#include <vector>

// The keys the tests use, as a terminal sends them (pushtext runs them
// through the key decoder): the VT220's and xterm's sequences.
inline const std::string F1 = "\x1bOP";
inline const std::string F2 = "\x1bOQ";
inline const std::string F5 = "\x1b[15~";
inline const std::string F9 = "\x1b[20~";
inline const std::string F10 = "\x1b[21~";
inline const std::string F11 = "\x1b[23~";
inline const std::string F12 = "\x1b[24~";
inline const std::string LEFT = "\x1b[D";
inline const std::string RIGHT = "\x1b[C";
inline const std::string UP = "\x1b[A";
inline const std::string DOWN = "\x1b[B";
inline const std::string INS = "\x1b[2~";
inline const std::string DEL = "\x1b[3~";
inline const std::string PGUP = "\x1b[5~";
inline const std::string PGDN = "\x1b[6~";
inline const std::string HOME = "\x1b[H";
inline const std::string END = "\x1b[F";
inline const std::string CTRLUP = "\x1b[1;5A";
inline const std::string BS = "\b";
inline const std::string ENTER = "\r";
inline const std::string CTRLE = "\x05";
inline const std::string CTRLF = "\x06";
inline const std::string CTRLP = "\x10";

// `key` pressed `n` times.
inline std::string times(const std::string &key, int n)
{
    std::string s;
    for (int i = 0; i < n; ++i)
        s += key;
    return s;
}

// Every cell a different character/attribute mix, none of them blank.
inline void fillpattern()
{
    for (int i = 0; i < 2000; ++i) {
        vidmem[i * 2] = static_cast<uint8_t>('!' + i % 90);
        vidmem[i * 2 + 1] = static_cast<uint8_t>(0x41 + i * 7 % 180);
    }
}

inline std::vector<uint8_t> screenshot() { return std::vector<uint8_t>(vidmem, vidmem + VIDSIZE); }

// Cells (as "row,col") where the screen differs from `before`, outside the
// run of cells from (row, c1) to (row, c2), which may go on past column 79
// as video memory does; a test so names every stray write.
inline std::string strays(const std::vector<uint8_t> &before, int row, int c1, int c2)
{
    std::string out;
    for (int i = 0; i < 2000; ++i) {
        int r = i / 80, c = i % 80;
        if (i >= row * 80 + c1 && i <= row * 80 + c2)
            continue;
        if (before[i * 2] != vidmem[i * 2] || before[i * 2 + 1] != vidmem[i * 2 + 1])
            out += std::to_string(r) + "," + std::to_string(c) + " ";
    }
    return out;
}
