// A storm on the real program's terminal: keys, mouse reports and pastes
// cut into pieces, with the window resized between the pieces through
// sizes too small to work in and back. The program must live through it,
// never act on a paste as keys (no F10 or Esc in the storm but those
// inside pastes, so the program may not end), send nothing to the terminal
// that is no part of its own sequences, and save a whole file at the end.
#include "common/pty.h"
#include "app/cfgtexts.h"
#include "config/cfgtest.h"
#include "config/data.h"
#include "config/readcfg.h"
#include "reliability/ptyrun.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

const std::string CFG = defaultswith({{1, "BBS = Storm Board"}, {3, "UseAnsi"}});

// Keys that move about and edit, but neither save nor leave.
const char *const KEYS[] = {"\x1b[A", "\x1b[B", "\x1b[C", "\x1b[D", "\r",    "\x1b[5~", "\x1b[6~", "\x1b[2~",
                            "\x1b[3~", "\x1bOP", "x",      "Zq",     "\x7f", "\x06",   "\x10",   "\x05"};
// Paste texts that would save or leave if they were taken for keys.
const char *const PASTES[] = {"\rHIJACK\r\x1b[21~", "\x1b\x1b\x1b", "text\x03more", "\x1b[21~\x1b[21~\r",
                              "\x1b[<0;5;6M\x1b[M !!"};
// Sizes the window passes through: too small, 24 rows, the picture, larger.
const std::pair<int, int> SIZES[] = {{20, 60}, {25, 79}, {24, 80}, {25, 80}, {30, 100}, {23, 80}};

// Writes `bytes` and reads what the program answers, without waiting long
// for an answer that may never come.
void type(ptyrun::pty_t &p, const std::string &bytes)
{
    ptyrun::write(p, bytes);
    ptyrun::settle(p, 20, 40, 1000);
}

// One seed a test, so that the seeds run side by side.
struct PtyStorm : testing::TestWithParam<int> {};

TEST_P(PtyStorm, PastesCutByResizesThroughTooSmallSizesNeverActAsKeys)
{
    NEED_PTY();
    long events = 0, smallpastes = 0;
    {
        const int seed = GetParam();
        cfgtest::tempdir_t tmp;
        cfgtest::spit(tmp / "KOLP.CFG", CFG);
        ptyrun::pty_t p;
        ASSERT_TRUE(ptyrun::start(p, ZAVUZED_BIN, tmp.path) && ptyrun::waitout(p, "[Esc]:Abort/Exit"));
        std::mt19937 rng(static_cast<unsigned>(seed));
        auto pick = [&](std::size_t n) { return static_cast<std::size_t>(rng() % n); };
        for (int e = 0; e < 60; ++e, ++events) {
            if (pick(3) == 0) {
                // Cut after its opening bracket, which a terminal sends in one
                // piece: a pause inside it longer than a key may take would
                // make the rest typed text.
                std::string paste = "\x1b[200~" + std::string(PASTES[pick(std::size(PASTES))]) + "\x1b[201~";
                std::size_t cut1 = 6 + pick(paste.size() - 6), cut2 = cut1 + pick(paste.size() - cut1);
                type(p, paste.substr(0, cut1));
                auto [r, c] = SIZES[pick(std::size(SIZES))];
                smallpastes += r < 24 || c < 80;
                ptyrun::resize(p, r, c);
                type(p, paste.substr(cut1, cut2 - cut1));
                auto [r2, c2] = SIZES[pick(std::size(SIZES))];
                ptyrun::resize(p, r2, c2);
                type(p, paste.substr(cut2));
            } else {
                type(p, KEYS[pick(std::size(KEYS))]);
            }
            ASSERT_FALSE(p.ended) << "the program ended at event " << e;
        }
        ptyrun::resize(p, 25, 80);
        ptyrun::settle(p, 100);
        // Out of whatever help window, field and sub-screens the storm left
        // it in (Enter closes the first two, F10 does nothing in them), and
        // F10 on the main screen saves.
        for (int i = 0; i < 3 && !p.ended; ++i) {
            type(p, "\x1b[21~\x1b[21~\x1b[21~");
            ptyrun::drain(p, 50);
            if (::waitpid(p.pid, &p.status, WNOHANG) == p.pid)
                p.ended = true;
            else
                type(p, "\r");
        }
        ASSERT_TRUE(p.ended || ptyrun::finish(p, 2000)) << "the program did not end";
        EXPECT_TRUE(WIFEXITED(p.status) && WEXITSTATUS(p.status) == 0) << "status " << p.status;
        cleardata();
        EXPECT_EQ(readconfigtext(cfgtest::slurp(tmp / "KOLP.CFG")), RD_OK) << "the file saved at the end reads whole";
        std::string what;
        EXPECT_EQ(ptyrun::straycontrol(p.out, &what), std::string::npos) << what;
    }
    std::printf("pty storm, seed %d: %ld events, %ld pastes cut by a resize to a size too small\n", GetParam(), events,
                smallpastes);
}

INSTANTIATE_TEST_SUITE_P(Seeds, PtyStorm, testing::Range(1, 21));

} // namespace
