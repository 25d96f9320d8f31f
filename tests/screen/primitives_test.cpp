#include "platform/headless.h"
#include "platform/platform.h"
#include "screen/screen.h"

#include <gtest/gtest.h>

TEST(Primitives, AbsentTextShowsBlanksOfTheWidth)
{
    headless_start();
    text_t none;
    printf_at(5, 28, "%-32s", none);
    EXPECT_EQ(celltext(5, 28, 32), std::string(32, ' '));
    EXPECT_EQ(cellattr(5, 28), AT_VALUE);
    EXPECT_EQ(cellattr(5, 59), AT_VALUE);
    EXPECT_EQ(cellchar(5, 60), 0);
}
