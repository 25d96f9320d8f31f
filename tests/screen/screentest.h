// Helpers for the toolkit tests: key scripts as getch bytes, and a busy
// screen so that any stray write shows.
#pragma once

#include "platform/headless.h"
#include "platform/platform.h"

#include <cstring>
#include <string>
#include <vector>

// getch results of the keys the tests use; an extended key is 0 + scan.
inline std::string ext(int16_t scan) { return std::string(1, '\0') + static_cast<char>(scan); }
inline const std::string F1 = ext(SCAN_F1);
inline const std::string F5 = ext(SCAN_F5);
inline const std::string F10 = ext(SCAN_F10);
inline const std::string LEFT = ext(SCAN_LEFT);
inline const std::string RIGHT = ext(SCAN_RIGHT);
inline const std::string UP = ext(SCAN_UP);
inline const std::string DOWN = ext(SCAN_DOWN);
inline const std::string INS = ext(SCAN_INS);
inline const std::string DEL = ext(SCAN_DEL);
inline const std::string PGUP = ext(SCAN_PGUP);
inline const std::string PGDN = ext(SCAN_PGDN);
inline const std::string HOME = ext(SCAN_HOME);
inline const std::string END = ext(SCAN_END);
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
