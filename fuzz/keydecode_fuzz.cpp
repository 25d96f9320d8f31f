// The key decoder on arbitrary terminal input with arbitrary pauses: it
// must never crash, every result must be a key keys.h names, a 27 may
// only come from an Esc begun that no sequence follows (its delay passed,
// or a byte came that goes on with no key), one at a time, never from
// inside a paste or a control sequence; every mouse report and paste comes
// with its details, a paste holds no control character, and nothing begun
// may grow without bound.
//
// Input: the first byte picks the character set; then chunks, each a
// control byte (low four bits: how many bytes follow; bit 4: the Esc
// delay passes afterwards) and its bytes.
#include "platform/keydecode.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

// Whether `k` is a getch result keys.h names: a typed character (128..137
// marked with KEY_CHAR), or a key that is none, with its modifiers.
bool validkey(int k)
{
    if (k >= 0 && k < KEY_F10)
        return true;
    if ((k & ~0xFF) == KEY_CHAR)
        return (k & 0xFF) >= KEY_F10 && (k & 0xFF) <= KEY_PGDN;
    if (k > 0x7FFF)
        return false;
    if (k >= KEY_F10 && k < 0x100)
        return k <= KEY_PGDN || k >= 138; // the ten, or a character above them
    return iskey(static_cast<int16_t>(k));
}

void check(keydecoder_t &kd, bool mayesc)
{
    int escs = 0;
    for (int k; (k = keynext(kd)) >= 0;) {
        const bool mouse = k == KEY_MOUSE, paste = k == KEY_PASTE;
        if ((kd.lastevent == KE_MOUSE) != mouse || (kd.lastevent == KE_PASTE) != paste)
            std::abort(); // an event without its details, or details without their event
        if (paste && kd.pasted.size() > PASTEMAX)
            std::abort();
        for (char c : paste ? kd.pasted : std::string())
            if (static_cast<uint8_t>(c) < 32 || c == 127)
                std::abort();
        if (mouse && (kd.mouse.row < -1 || kd.mouse.col < -1))
            std::abort();
        if (mouse && (kd.mouse.button < MB_NONE || kd.mouse.button > MB_OTHER))
            std::abort();
        if (!mouse && !paste && !validkey(k))
            std::abort();
        if (k == 27 && (!mayesc || ++escs > 1)) // a 27 that no lone Esc made
            std::abort();
    }
    if (kd.pend.size() > 32 || kd.pastebuf.size() > PASTEMAX || kd.pasteend.size() > 5 || kd.pasteu8.size() > 3)
        std::abort();
    if (!kd.mice.empty() || !kd.pastes.empty()) // all handed out, so no details may be left over
        std::abort();
}

// Whether an Esc is begun that the next byte or the delay may make a
// lone Esc: an Esc alone, or one with the start of a key no control
// sequence begins.
bool escbegun(const keydecoder_t &kd)
{
    const std::string &p = kd.pend;
    return !kd.pasting && !kd.x10 && !p.empty() && p[0] == '\033' && (p.size() == 1 || (p[1] != '[' && p[1] != 'O'));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    keydecoder_t kd;
    int charset = data[0] % 3;
    keyinit(kd, charset);
    if (charset == CS_OTHER)
        for (int i = 0; i < 128; ++i)
            kd.high[i] = static_cast<int16_t>(i % 3 ? 0x80 + i : -1);
    size_t i = 1;
    while (i < size) {
        uint8_t ctl = data[i++];
        for (size_t n = ctl & 0x0F; n > 0 && i < size; --n) {
            bool esc = escbegun(kd);
            keyfeed(kd, data[i++]);
            check(kd, esc);
        }
        if (ctl & 0x10) {
            bool lone = escbegun(kd);
            keytimeout(kd);
            if (keywaiting(kd))
                std::abort();
            check(kd, lone);
        }
    }
    bool lone = escbegun(kd);
    keytimeout(kd);
    check(kd, lone);
    return 0;
}
