// A 24-row terminal leaves row 23 out and shows the help bar in its place,
// so no window may reach row 23 or the help bar: message windows of every
// height, and the two help windows.
#include "platform/headless.h"
#include "platform/platform.h"
#include "screen/msgwin.h"
#include "screen/screen.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

struct rows_t {
    int first = -1, last = -1; // the rows a window changed
};

// Runs `show` on a screen of non-blank cells until it waits for a key, and
// tells which rows it drew on above the help bar (where a message window
// says its keys).
rows_t drawnrows(const std::function<void()> &show)
{
    headless_start();
    vidseg = getvidseg();
    for (std::size_t i = 0; i < VIDSIZE; ++i)
        vidmem[i] = static_cast<uint8_t>('!' + i % 90);
    std::vector<uint8_t> before(vidmem, vidmem + VIDSIZE);
    try {
        show();
    } catch (const keysout_t &) {
    }
    rows_t rows;
    for (int i = 0; i < (SCR_ROWS - 1) * SCR_COLS * 2; ++i)
        if (vidmem[i] != before[static_cast<std::size_t>(i)]) {
            int r = i / (SCR_COLS * 2);
            if (rows.first < 0)
                rows.first = r;
            rows.last = r;
        }
    return rows;
}

TEST(BottomRows, MessageWindowsOfEveryHeightEndAboveRow23)
{
    for (std::size_t n = 1; n <= 30; ++n) {
        SCOPED_TRACE(std::to_string(n) + " lines");
        rows_t rows = drawnrows([n] { msgwin("Title", std::vector<std::string>(n, "line")); });
        ASSERT_GE(rows.first, 0);
        EXPECT_LE(rows.last, 22);
        // A window that fits stays centred on the 25 rows; only one that
        // would reach row 23 moves up.
        int height = rows.last - rows.first + 1;
        if ((25 - height) / 2 + height - 1 <= 22) {
            EXPECT_EQ(rows.first, (25 - height) / 2);
        }
    }
    EXPECT_LE(drawnrows([] { msgwin("Title", {std::string(2000, 'w')}); }).last, 22) << "one very long word";
}

TEST(BottomRows, HelpWindowsEndAboveRow23)
{
    EXPECT_EQ(drawnrows(archelp).last, 15);
    EXPECT_EQ(drawnrows(protohelp).last, 15);
}

} // namespace
