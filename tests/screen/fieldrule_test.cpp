// The one field rule through the three ways a value comes in: typed into
// the field editor, pasted into it, and given to --set. Typing and pasting
// drop what the rule does not take and go on; --set refuses the whole
// value instead of cutting it.

#include "app/settings.h"
#include "config/data.h"
#include "config/table.h"
#include "platform/headless.h"
#include "screen/screen.h"
#include "screentest.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

struct rulecase_t {
    const char *what;
    int16_t key;           // the setting, whose rule the field editor gets
    const char *name;      // the same setting for --set
    std::string text;      // typed, pasted or set
    std::string kept;      // what typing or pasting leaves in the field
    bool settakes;         // --set takes it whole (and stores `kept`), or refuses it
    const char *why = "";  // a word of --set's reason
};

const rulecase_t CASES[] = {
    {"a name as it is", KW_BBS, "Bbs", "My BBS", "My BBS", true},
    {"a path in upper case", KW_TEMPPATH, "Temppath", "c:\\bbs\\tmp", "C:\\BBS\\TMP", true},
    {"a menu file in upper case", KW_ANSIMENU, "Ansimenu", "d:\\kolp.ans", "D:\\KOLP.ANS", true},
    {"an extension proper-cased", KW_IGNOREFILE, "Ignore.1", "zIP", "Zip", true},
    {"proper case after a dot", KW_IGNOREFILE, "Ignore.2", "a.b", "A.B", true},
    {"digits", KW_DETECTWAIT, "Detectwait", "45", "45", true},
    {"a letter in a digits field", KW_DETECTWAIT, "Detectwait", "4x5", "45", false, "other than a digit"},
    {"longer than the field", KW_IGNOREFILE, "Ignore.3", "Jpeg", "Jpe", false, "longer than the field's 3"},
    {"a control code", KW_BBS, "Bbs", "a\tb", "ab", false, "control character"},
    {"a ';' in a name", KW_BBS, "Bbs", "Joe;s BBS", "Joes BBS", false, "\";\""},
    {"a ';' in a path", KW_WORKPATH, "Workpath", "C:\\A;B", "C:\\AB", false, "\";\""},
    {"a ';' in an extension", KW_IGNOREFILE, "Ignore.4", "A;", "A", false, "\";\""},
    {"a ';' in a command line", KW_ARCCMD, "Arc.Zip.Arccmd.1", "PKZIP a;b", "PKZIP ab", false, "\";\""},
    {"a ';' in an archiver's comment", KW_ARCCOMMENT, "Arc.Zip.Arccomment", "PKZip; fast", "PKZip fast", false, "\";\""},
    {"a ';' in a protocol line", KW_DEFINEPROTOCOL, "Protocol.1", "DSZ port [PORT];sz", "DSZ port [PORT]sz", false,
     "\";\""},
    {"a ';' alone", KW_SYSOP, "Sysop", ";", "", false, "comment"},
};

// What the field editor leaves after `text` came in, typed or pasted.
std::string edited(const setting_t &st, const std::string &text, bool paste)
{
    headless_start();
    char buff[BUFFLEN] = "";
    if (paste)
        pushpaste(text);
    else
        pushtext(text);
    pushtext(ENTER);
    lineedit(buff, 8, 10, st.rule.len, st.rule.type);
    EXPECT_EQ(keysleft(), 0u);
    return buff;
}

} // namespace

TEST(FieldRule, OneRuleForTypingPastingAndSet)
{
    for (const rulecase_t &c : CASES) {
        SCOPED_TRACE(c.what);
        const setting_t &st = settingof(c.key);
        EXPECT_EQ(edited(st, c.text, false), c.kept) << "typed";
        EXPECT_EQ(edited(st, c.text, true), c.kept) << "pasted";

        cleardata();
        data.archives = 1;
        data.arcdata[0].arctag = "Zip";
        std::string why;
        const int16_t r = applysetting(c.name, c.text, why);
        std::optional<std::string> now;
        ASSERT_EQ(getsetting(c.name, now), SET_OK);
        if (c.settakes) {
            EXPECT_EQ(r, SET_OK) << why;
            EXPECT_EQ(now, c.kept);
        } else {
            EXPECT_EQ(r, SET_REFUSED);
            EXPECT_NE(why.find(c.why), std::string::npos) << why;
            EXPECT_TRUE(!now || *now == "0") << "a refused value is stored anyway: " << *now;
        }
    }
}

// The labels of the screens are names too, so a warning's "Label (Name)"
// can be fixed with either.
TEST(FieldRule, ALabelIsTakenForItsName)
{
    cleardata();
    data.archives = 1;
    data.arcdata[0].arctag = "Rar";
    std::string why;
    const std::pair<const char *, const char *> same[] = {
        {"Arc.Rar.Add", "Arc.Rar.Arccmd"},
        {"arc.rar.extract", "Arc.Rar.Unarccmd"},
        {"Arc.Rar.Identify", "Arc.Rar.Ident"},
        {"Arc.Rar.Comment", "Arc.Rar.Arccomment"},
        {"Temporary Holding Directory", "Temppath"},
        {"Banner Color", "BannerColor"},
        {"use ansi?", "Useansi"},
    };
    for (const auto &[label, name] : same) {
        SCOPED_TRACE(label);
        const std::string value = std::string(name) == "Useansi" ? "yes" : std::string(name) == "BannerColor" ? "Red" : "X1";
        ASSERT_EQ(applysetting(label, value, why), SET_OK) << why;
        std::optional<std::string> byname, bylabel;
        ASSERT_EQ(getsetting(name, byname), SET_OK);
        ASSERT_EQ(getsetting(label, bylabel), SET_OK);
        EXPECT_EQ(byname, value);
        EXPECT_EQ(bylabel, value);
    }
}
