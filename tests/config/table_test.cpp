// The table of settings against the reader and the writer: every keyword
// read sets the member the table names, and every setting written comes
// back from the file under the table's keyword.

#include "cfgtest.h"
#include "config/table.h"

#include <gtest/gtest.h>

#include <string>

using namespace cfgtest;

namespace {

// A value of each kind the reader keeps as it is written here.
std::string samplevalue(const setting_t &st)
{
    switch (st.kind) {
    case VK_PATH:
        return "E:\\DSZTEMP";
    case VK_MENU:
        return "E:\\Bbs\\Menu.Ans";
    case VK_WAIT:
        return "45";
    case VK_COLOR:
        return "Yellow";
    case VK_TAG:
        return "Zip";
    case VK_EXT:
        return "Arj";
    case VK_COMMAND:
        return "PKZIP -a [FILE]";
    case VK_PROTOCOL:
        return "DSZ port [PORT] sz [FILE]";
    case VK_IGNORE:
        return "Gif";
    default:
        return "Some Words";
    }
}

// What the record holds now where the table says setting `st` lives
// (the first archiver, ignore slot and protocol line); "" for nothing.
std::string held(const setting_t &st)
{
    const arc_t &arc = data.arcdata[0];
    switch (st.kind) {
    case VK_FLAG:
        return data.*st.number ? "on" : "";
    case VK_WAIT:
        return data.*st.number ? std::to_string(data.*st.number) : "";
    case VK_COLOR:
        return std::string(colors[static_cast<std::size_t>(data.color[static_cast<std::size_t>(st.slot)])]);
    case VK_COMMAND:
        return (arc.*st.command).lines ? (arc.*st.command).cmd[0].value_or("") : "";
    case VK_PROTOCOL:
        return data.protocol[0].protocol.value_or("");
    case VK_IGNORE:
        return data.ignore[0].value_or("");
    default:
        return st.scope == SC_ARC ? (arc.*st.arctext).value_or("") : (data.*st.text).value_or("");
    }
}

} // namespace

TEST(Table, EveryKeywordSetsWhatTheTableSaysAndComesBackWritten)
{
    for (const setting_t &st : SETTINGS) {
        SCOPED_TRACE(std::string(st.keyword));
        const std::string value = samplevalue(st);
        // An archiver's own keyword needs an archiver to belong to.
        std::string text = st.scope == SC_ARC && st.kind != VK_TAG ? "DefineArc = Tag\r\n" : "";
        text += std::string(st.keyword) + (st.kind == VK_FLAG ? "" : " = " + value) + "\r\n";
        ASSERT_EQ(readfresh(text), RD_OK);
        const std::string want = st.kind == VK_FLAG ? "on" : value;
        EXPECT_EQ(held(st), want) << "read";

        const std::string written = configtext();
        EXPECT_NE(written.find(std::string(st.keyword) + (st.kind == VK_FLAG ? "\r\n" : " = ")), std::string::npos)
            << written;
        ASSERT_EQ(readfresh(written), RD_OK);
        EXPECT_EQ(held(st), want) << "written and read back";
        EXPECT_EQ(configtext(), written);
    }
}

// What the table's defaults say is what the record starts with.
TEST(Table, TheDefaultsAreTheRecordsAtStart)
{
    cleardata();
    for (const setting_t &st : SETTINGS) {
        SCOPED_TRACE(std::string(st.keyword));
        if (st.kind == VK_COLOR)
            EXPECT_EQ(data.color[static_cast<std::size_t>(st.slot)], st.defcolor);
        else
            EXPECT_EQ(held(st), "");
    }
}

// The views the screens and the writer walk hold every setting of theirs
// once, in the order of their rows.
TEST(Table, EachScreensViewRunsDownItsRows)
{
    auto down = [](const auto &view) {
        for (std::size_t i = 1; i < view.size(); ++i)
            if (settingof(view[i - 1]).row >= settingof(view[i]).row)
                return false;
        return true;
    };
    EXPECT_TRUE(down(MAINVIEW));
    EXPECT_TRUE(down(COLORVIEW));
    EXPECT_TRUE(down(PANELVIEW));
    EXPECT_EQ(MAINVIEW.size(), 10u);
    EXPECT_EQ(COLORVIEW.size(), static_cast<std::size_t>(MAX_COLORSLOTS));
    EXPECT_EQ(PANELVIEW.size(), 7u);
    std::array<int, KW_COUNT> seen{};
    for (keyid_t k : WRITEORDER)
        ++seen[static_cast<std::size_t>(k)];
    for (std::size_t k = 0; k < seen.size(); ++k)
        EXPECT_EQ(seen[k], 1) << "the writer writes " << SETTINGS[k].keyword << " " << seen[k] << " times";
}
