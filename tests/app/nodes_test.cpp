// A sysop with many nodes: the runs for scripts over several PLACEs at
// once, through the real program, in a scratch tree of four nodes that
// each hold the sample file. The PLACEs are given relative to the tree, so
// that each is taken from where the command was given, not from the node
// before it.
#include "app/runprog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using testcommon::lines;
using testcommon::ran_t;
using testcommon::readfile;
using testcommon::runzavuzed;
using testcommon::spit;

namespace {

const char *const NODES[] = {"node1", "node2", "node3", "node4"};

class Nodes : public ::testing::Test {
protected:
    fs::path root;
    std::string sample;

    void SetUp() override
    {
        std::string tmpl = (fs::temp_directory_path() / "zavuzed-nodes.XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        root = tmpl;
        sample = readfile(fs::path(ZAVUZED_SOURCE_DIR) / "samples" / "KOLP.CFG").value_or("");
        ASSERT_FALSE(sample.empty());
        for (const char *n : NODES) {
            fs::create_directory(root / n);
            spit(root / n / "KOLP.CFG", sample);
        }
    }
    void TearDown() override
    {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    // The program in the tree's top, `args` then every node.
    ran_t run(std::vector<std::string> args, bool all = true)
    {
        if (all)
            args.insert(args.end(), std::begin(NODES), std::end(NODES));
        return runzavuzed(std::move(args), root);
    }
    std::string cfg(const char *node) const { return (root / node / "KOLP.CFG").string(); }
    std::string text(const char *node) const { return readfile(root / node / "KOLP.CFG").value_or(""); }
};

// The lines of `out` that begin with `prefix`.
std::vector<std::string> linesof(const std::string &out, const std::string &prefix)
{
    std::vector<std::string> got;
    for (std::size_t at = 0, nl; at < out.size(); at = nl + 1) {
        nl = out.find('\n', at);
        if (nl == std::string::npos)
            nl = out.size();
        if (out.compare(at, prefix.size(), prefix) == 0)
            got.push_back(out.substr(at + prefix.size(), nl - at - prefix.size()));
    }
    return got;
}

TEST_F(Nodes, ListAndGetNameEachFileAsGrepDoesAndOneFileAlone)
{
    const ran_t one = run({"--list", "node1"}, false);
    ASSERT_EQ(one.status, 0) << lines(one);
    const ran_t all = run({"--list"});
    ASSERT_EQ(all.status, 0) << lines(all);
    // Each file's lines are the one file's list, in the order given.
    std::string expect;
    for (const char *n : NODES)
        for (const std::string &l : linesof(one.out, ""))
            if (!l.empty())
                expect += cfg(n) + ":" + l + "\n";
    EXPECT_EQ(all.out, expect);

    const ran_t get = run({"--get", "Bbs"});
    EXPECT_EQ(get.status, 0) << lines(get);
    std::string bbs;
    for (const char *n : NODES)
        bbs += cfg(n) + ":The Dusty Modem BBS\n";
    EXPECT_EQ(get.out, bbs);
    EXPECT_EQ(run({"--get", "Bbs", "node2"}, false).out, "The Dusty Modem BBS\n");

    // A PLACE that is not there is said, the others still answer, and the
    // status is the worst.
    const ran_t gap = run({"--get", "Bbs", "node1", "node9", "node2"}, false);
    EXPECT_EQ(gap.status, 2) << lines(gap);
    EXPECT_EQ(gap.out, cfg("node1") + ":The Dusty Modem BBS\n" + cfg("node2") + ":The Dusty Modem BBS\n");
    EXPECT_EQ(gap.err, "zavuzed: node9: No such file or directory\n");

    // --explain's lines, each file's value in them, each named too.
    spit(root / "node2" / "KOLP.CFG", sample + "DetectWait = 99\n");
    const ran_t alone = run({"--explain", "Detectwait", "node2"}, false);
    ASSERT_EQ(alone.status, 0) << lines(alone);
    const ran_t both = run({"--explain", "Detectwait", "node1", "node2"}, false);
    ASSERT_EQ(both.status, 0) << lines(both);
    const std::vector<std::string> first = linesof(both.out, cfg("node1") + ":");
    const std::vector<std::string> second = linesof(both.out, cfg("node2") + ":");
    EXPECT_EQ(first.size() + second.size(), linesof(both.out, "").size()) << both.out;
    EXPECT_EQ(second, linesof(alone.out, ""));
    EXPECT_NE(first, second) << "each file's own value";
}

TEST_F(Nodes, CheckReadsEveryFileAndEndsWithTheWorstStatus)
{
    const ran_t clean = run({"--check"});
    EXPECT_EQ(clean.status, 0) << lines(clean);
    spit(root / "node3" / "KOLP.CFG", "Sysopp = Dave\n" + sample);
    const ran_t r = run({"--check"});
    EXPECT_EQ(r.status, 1) << lines(r);
    EXPECT_EQ(linesof(r.out, cfg("node3") + ":1: error: ").size(), 1u) << r.out;
    for (const char *n : {"node1", "node2", "node4"})
        EXPECT_EQ(linesof(r.out, cfg(n) + ":1: error: ").size(), 0u) << r.out;
}

TEST_F(Nodes, SetSavesEachFileWithItsOwnLines)
{
    const ran_t r = run({"--set", "Detectwait=45"});
    ASSERT_EQ(r.status, 0) << lines(r);
    for (const char *n : NODES) {
        SCOPED_TRACE(n);
        EXPECT_NE(r.err.find("Saved " + cfg(n) + "\n"), std::string::npos) << r.err;
        EXPECT_NE(text(n).find("DetectWait = 45"), std::string::npos) << text(n);
        EXPECT_TRUE(fs::exists(root / n / "KOLP.BAK"));
    }
    // The dry run shows each file's diff and writes none.
    const ran_t dry = run({"--dry-run", "--set", "Bbs=The Quiet Modem", "node1", "node2"}, false);
    EXPECT_EQ(dry.status, 0) << lines(dry);
    for (const char *n : {"node1", "node2"}) {
        EXPECT_NE(dry.out.find("--- " + cfg(n) + "\n"), std::string::npos) << dry.out;
        EXPECT_EQ(text(n).find("The Quiet Modem"), std::string::npos);
    }
}

TEST_F(Nodes, ARefusalInOneFileSavesNoneAndNamesThatFile)
{
    // node3 stops reading at a bad line, so a set would lose what follows it.
    spit(root / "node3" / "KOLP.CFG", "Sysopp = Dave\n" + sample);
    std::string two = sample;
    const std::string clink = "DefineProtocol = CLINK /p[PORT] /s [FILE]";
    ASSERT_NE(two.find(clink), std::string::npos);
    two.erase(two.find(clink), clink.size());
    spit(root / "node2" / "KOLP.CFG", two);
    struct {
        std::vector<std::string> args;
        int status;
        std::string says; // a line of stderr
    } cases[] = {
        {{"--set", "Bbs=The Quiet Modem"}, 1, "zavuzed: " + cfg("node3") + ":1: unknown keyword \"Sysopp\""},
        {{"--set", "Bbs=The Quiet Modem", "node1", "node2", "node9"}, 2, "zavuzed: node9: No such file or directory"},
        {{"--set", "Bbs=The Quiet Modem", "node1", "node2", "node1"}, 2, "zavuzed: " + cfg("node1") + ": given twice"},
        // A value only node2 refuses: it has two protocols, so a fourth would be its third.
        {{"--set", "Protocol.4=HS [FILE]", "node1", "node2", "node4"},
         1,
         "zavuzed: " + cfg("node2") + ": --set Protocol.4: Protocol.3 is the first that holds nothing, and the "
                                      "protocol lines close up when saved; give Protocol.3, or Protocol+=; nothing "
                                      "is saved"},
        {{"--set", "Detectwait=1000", "node1", "node2"},
         1,
         "zavuzed: " + cfg("node2") + ": --set Detectwait: the value is longer than the field's 3 characters; "
                                      "nothing is saved"},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.args.back());
        const bool all = c.args.size() == 2;
        const std::size_t files = all ? 4 : c.args.size() - 2;
        const ran_t r = run(c.args, all);
        EXPECT_EQ(r.status, c.status) << lines(r);
        EXPECT_NE(r.err.find(c.says + "\n"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("zavuzed: nothing is saved in any of the " + std::to_string(files) + " files\n"),
                  std::string::npos)
            << r.err;
        EXPECT_EQ(r.err.find("Saved"), std::string::npos) << r.err;
        for (const char *n : NODES) {
            EXPECT_EQ(text(n).find("The Quiet Modem"), std::string::npos) << n;
            EXPECT_EQ(text(n).find("HS [FILE]"), std::string::npos) << n;
            EXPECT_FALSE(fs::exists(root / n / "KOLP.BAK")) << n;
        }
        if (c.says.find("Protocol.4") != std::string::npos) { // refused in node2 alone
            for (const char *n : {"node1", "node4"})
                EXPECT_EQ(r.err.find(cfg(n) + ": --set"), std::string::npos) << r.err;
        }
    }
}

TEST_F(Nodes, AppendingTakesEachFilesFirstFreeEntryAndSaysWhich)
{
    // node2 has a fourth protocol already, node3 a fifth extension.
    std::string more = sample + "DefineProtocol = GSZ port [PORT] sz [FILE]\n";
    spit(root / "node2" / "KOLP.CFG", more);
    spit(root / "node3" / "KOLP.CFG", sample + "IgnoreFile = Txt\n");
    const ran_t r = run({"--set", "Protocol+=DSZ port [PORT] rz", "--set", "Ignore+=Zip"});
    ASSERT_EQ(r.status, 0) << lines(r);
    const struct {
        const char *node;
        int protocol, ignore;
    } took[] = {{"node1", 4, 5}, {"node2", 5, 5}, {"node3", 4, 6}, {"node4", 4, 5}};
    for (const auto &w : took) {
        SCOPED_TRACE(w.node);
        EXPECT_NE(r.err.find("zavuzed: " + cfg(w.node) + ": --set Protocol+= takes Protocol." +
                             std::to_string(w.protocol) + "\n"),
                  std::string::npos)
            << r.err;
        EXPECT_NE(r.err.find("zavuzed: " + cfg(w.node) + ": --set Ignore+= takes Ignore." + std::to_string(w.ignore) +
                             "\n"),
                  std::string::npos)
            << r.err;
        const ran_t got = run({"--get", "Protocol." + std::to_string(w.protocol), w.node}, false);
        EXPECT_EQ(got.out, "DSZ port [PORT] rz\n") << lines(got);
        EXPECT_EQ(run({"--get", "Ignore." + std::to_string(w.ignore), w.node}, false).out, "Zip\n");
    }

    // A number past the first free one would not keep it once saved.
    const ran_t gap = run({"--set", "Protocol.7=HS [FILE]", "node1"}, false);
    EXPECT_EQ(gap.status, 1) << lines(gap);
    EXPECT_NE(gap.err.find("Protocol.5 is the first that holds nothing"), std::string::npos) << gap.err;
    EXPECT_EQ(run({"--set", "Bbs+=x", "node1"}, false).status, 2);
    // node4 has room for three more extensions: a fourth saves none of them.
    const std::string before = text("node4");
    const ran_t full = run({"--set", "Ignore+=Arj", "--set", "Ignore+=Lzh", "--set", "Ignore+=Pak", "--set",
                            "Ignore+=Zoo", "node4"},
                           false);
    EXPECT_EQ(full.status, 1) << lines(full);
    EXPECT_NE(full.err.find("--set Ignore+=: all 8 extensions to ignore hold something; nothing is saved"),
              std::string::npos)
        << full.err;
    EXPECT_EQ(text("node4"), before);

    // Removing a line says which move up, and they do.
    const ran_t out = run({"--unset", "Protocol.2", "node2"}, false);
    ASSERT_EQ(out.status, 0) << lines(out);
    EXPECT_NE(out.err.find("zavuzed: Protocol.3 to Protocol.5 move up to Protocol.2 to Protocol.4, as the protocol "
                           "lines close up when saved\n"),
              std::string::npos)
        << out.err;
    EXPECT_EQ(run({"--get", "Protocol.4", "node2"}, false).out, "DSZ port [PORT] rz\n");
    EXPECT_EQ(run({"--get", "Protocol.5", "node2"}, false).status, 1);
}

// The lines of --list that begin with `prefix`, each after "PATH:" where
// several files were listed, the paths taken off.
std::vector<std::string> settingsof(const std::string &out, const std::string &path, const std::string &prefix)
{
    return linesof(out, path + ":" + prefix);
}

TEST_F(Nodes, SetFromCopiesAnArchiverByItsTagMadeWhereMissingUpdatedWherePresent)
{
    const std::vector<std::string> rar = {"--set", "Arc.Rar.Arccmd=RAR a -y [FILE].[EXT] | RAR c [FILE].[EXT]",
                                          "--set", "Arc.Rar.Unarccmd=RAR x -y [FILE].[EXT]",
                                          "--set", "Arc.Rar.Creates=Rar"};
    std::vector<std::string> args = rar;
    args.insert(args.end(), {"node1", "node2", "node3"});
    ASSERT_EQ(run(args, false).status, 0);
    // node1's Rar tests its archives; node2 and node3 have an older Rar, node4 none.
    ASSERT_EQ(run({"--set", "Arc.Rar.Testcmd=RAR t [FILE].[EXT]", "--set", "Arc.Rar.Ident=Rar!", "node1"}, false).status,
              0);

    const ran_t listed = run({"--list", "node1"}, false);
    ASSERT_EQ(listed.status, 0) << lines(listed);
    std::string lines1 = "# node1's Rar, blank lines and comments passed over\n\n";
    for (const std::string &l : linesof(listed.out, "Arc.Rar"))
        lines1 += "Arc.Rar" + l + "\n";
    spit(root / "rar.txt", lines1);
    const ran_t r = run({"--set-from", "rar.txt", "node2", "node3", "node4"}, false);
    ASSERT_EQ(r.status, 0) << lines(r);
    for (const char *n : {"node2", "node3", "node4"})
        EXPECT_NE(r.err.find("Saved " + cfg(n) + "\n"), std::string::npos) << r.err;

    const ran_t all = run({"--list"});
    ASSERT_EQ(all.status, 0) << lines(all);
    const std::vector<std::string> want = settingsof(all.out, cfg("node1"), "Arc.Rar.");
    ASSERT_EQ(want.size(), 7u) << all.out;
    for (const char *n : NODES) {
        SCOPED_TRACE(n);
        EXPECT_EQ(settingsof(all.out, cfg(n), "Arc.Rar."), want);
        // Made at the end where missing; the others left as they were.
        EXPECT_EQ(settingsof(all.out, cfg(n), "Arc.4="), std::vector<std::string>{"Rar"});
        EXPECT_EQ(settingsof(all.out, cfg(n), "Arc.5="), std::vector<std::string>{});
    }

    // A whole list copied matches every archiver by its tag, wherever it
    // stands: node4 without Zip gets it at the end, Arj keeps its place.
    ASSERT_EQ(run({"--unset", "Arc.Zip", "node4"}, false).status, 0);
    spit(root / "node1.txt", listed.out);
    const ran_t whole = run({"--set-from", "node1.txt", "node4"}, false);
    ASSERT_EQ(whole.status, 0) << lines(whole);
    const ran_t four = run({"--list", "node4"}, false);
    EXPECT_EQ(linesof(four.out, "Arc.1="), std::vector<std::string>{"Arj"});
    EXPECT_EQ(linesof(four.out, "Arc.4="), std::vector<std::string>{"Zip"});
    EXPECT_EQ(linesof(four.out, "Arc.Zip.Ident="), linesof(listed.out, "Arc.Zip.Ident="));
    EXPECT_EQ(linesof(four.out, "Arc.Rar.Ident="), std::vector<std::string>{"Rar!"});

    // A refused line names the file it came from and its line, and the
    // node it was refused in; no node is saved. Standard input works as a file.
    const std::string before = text("node2");
    spit(root / "bad.txt", "Bbs=The Quiet Modem\nDetectwait=soon\n");
    const ran_t bad = testcommon::runprog(
        {{ZAVUZED_BIN, "--set-from", "-", "node2", "node3"}, root, "/usr/bin:/bin", "", {}, (root / "bad.txt").string()});
    EXPECT_EQ(bad.status, 1) << lines(bad);
    EXPECT_NE(bad.err.find("zavuzed: " + cfg("node2") + ": standard input:2: Detectwait: "), std::string::npos)
        << bad.err;
    EXPECT_EQ(text("node2"), before);
    spit(root / "worse.txt", "Bbs=The Quiet Modem\nDetectwait\n");
    const ran_t worse = run({"--set-from", "worse.txt", "node2"}, false);
    EXPECT_EQ(worse.status, 2) << lines(worse);
    EXPECT_NE(worse.err.find("zavuzed: --set-from worse.txt:2: give it as NAME=VALUE\n"), std::string::npos)
        << worse.err;
}

TEST_F(Nodes, SetWithCheckGivesTheWarningsOfWhatItSavesOrWouldSave)
{
    // node1's layout is its own: the lines a save writes are not the file's.
    spit(root / "node1" / "KOLP.CFG", "; node one\n\n" + sample);
    const std::vector<std::string> set = {"--set", "Detectwait=400", "--set", "Arc.Rar.Creates=Rar", "--check"};
    std::vector<std::string> args = set;
    args.insert(args.begin(), "--dry-run");
    args.insert(args.end(), {"node1", "node2"});
    const ran_t dry = run(args, false);
    ASSERT_EQ(dry.status, 0) << lines(dry);
    EXPECT_EQ(text("node2"), sample) << "a dry run writes nothing";

    args = set;
    args.insert(args.end(), {"node1", "node2"});
    const ran_t r = run(args, false);
    ASSERT_EQ(r.status, 0) << lines(r);
    EXPECT_EQ(r.err.find(" warning"), std::string::npos) << "no count: the warnings are told in full\n" << r.err;
    const ran_t check = run({"--check", "node1", "node2"}, false);
    ASSERT_EQ(check.status, 0) << lines(check);
    // What the set printed is what --check finds in the saved files, and
    // what the dry run said would be found.
    EXPECT_EQ(r.out, check.out);
    std::string drywarnings;
    for (const char *n : {"node1", "node2"})
        for (const std::string &l : linesof(dry.out, cfg(n) + ":"))
            if (l.find(": warning: ") != std::string::npos)
                drywarnings += cfg(n) + ":" + l + "\n";
    EXPECT_EQ(drywarnings, check.out);
    for (const char *n : {"node1", "node2"})
        EXPECT_NE(check.out.find(cfg(n) + ":5: warning: Method Input Timeout (Detectwait) 400 is more than 300"),
                  std::string::npos)
            << check.out;

    // With --strict a warning fails the run, once the files are saved.
    const ran_t strict = run({"--set", "Detectwait=401", "--check", "--strict", "node2"}, false);
    EXPECT_EQ(strict.status, 1) << lines(strict);
    EXPECT_NE(text("node2").find("DetectWait = 401"), std::string::npos);
}

TEST_F(Nodes, KeptCopiesAreListedNewestFirstRestoredAndPruned)
{
    // Four saves over a file with a comment added each time keep four copies.
    for (int v = 31; v <= 34; ++v) {
        spit(root / "node1" / "KOLP.CFG", text("node1") + "; note " + std::to_string(v) + "\n");
        ASSERT_EQ(run({"--set", "Detectwait=" + std::to_string(v), "node1"}, false).status, 0);
    }
    // Not of the series, so never listed nor removed.
    spit(root / "node1" / "KOLP.OLD", sample);
    spit(root / "node1" / "NOTES.BAK", sample);
    const ran_t listed = run({"--copies", "node1"}, false);
    ASSERT_EQ(listed.status, 0) << lines(listed);
    std::vector<std::string> names;
    for (const std::string &l : linesof(listed.out, ""))
        names.push_back(l.substr(0, l.find(' ')));
    EXPECT_EQ(names, (std::vector<std::string>{"KOLP.B03", "KOLP.B02", "KOLP.B01", "KOLP.BAK"})) << listed.out;
    // The oldest is the sample itself: its settings as the file's but one,
    // the next a comment later with the first change.
    EXPECT_NE(listed.out.find("KOLP.BAK  "), std::string::npos);
    EXPECT_NE(linesof(listed.out, "KOLP.BAK").front().find(" bytes  1 setting differs: Detectwait"), std::string::npos)
        << listed.out;

    // Restored: the copy's bytes back as they are, the file replaced kept in turn.
    const std::string now = text("node1");
    const std::string b01 = readfile(root / "node1" / "KOLP.B01").value_or("");
    const ran_t dry = run({"--dry-run", "--restore", "node1/KOLP.B01"}, false);
    ASSERT_EQ(dry.status, 0) << lines(dry);
    EXPECT_NE(dry.out.find("--- " + cfg("node1") + "\n"), std::string::npos) << dry.out;
    EXPECT_EQ(text("node1"), now) << "a dry run writes nothing";
    const ran_t back = run({"--restore", "node1/KOLP.B01"}, false);
    ASSERT_EQ(back.status, 0) << lines(back);
    EXPECT_EQ(text("node1"), b01);
    EXPECT_NE(back.err.find((root / "node1" / "KOLP.B04").string() + " kept (the file as it was before KOLP.B01 was put "
                                                                       "back)"),
              std::string::npos)
        << back.err;
    EXPECT_EQ(readfile(root / "node1" / "KOLP.B04"), now);
    // Only a copy of that file's own series is put back.
    for (const char *other : {"node1/KOLP.OLD", "node1/NOTES.BAK", "node2/KOLP.CFG"}) {
        SCOPED_TRACE(other);
        const ran_t r = run({"--restore", other, "node1"}, false);
        EXPECT_EQ(r.status, 1) << lines(r);
        EXPECT_NE(r.err.find("is no kept copy of " + cfg("node1")), std::string::npos) << r.err;
        EXPECT_EQ(text("node1"), b01);
    }

    // Pruned to the two newest, each removal named; nothing else goes.
    const ran_t before = run({"--copies", "node1"}, false);
    std::vector<std::string> order;
    for (const std::string &l : linesof(before.out, ""))
        order.push_back(l.substr(0, l.find(' ')));
    ASSERT_EQ(order.size(), 5u) << before.out;
    const ran_t pruned = run({"--prune", "2", "node1", "node2"}, false);
    ASSERT_EQ(pruned.status, 0) << lines(pruned);
    std::string removed;
    for (std::size_t i = 2; i < order.size(); ++i)
        removed += cfg("node1") + ":removed " + (root / "node1" / order[i]).string() + "\n";
    EXPECT_EQ(pruned.out, removed);
    for (const std::string &n : {order[0], order[1], std::string("KOLP.OLD"), std::string("NOTES.BAK"),
                                 std::string("KOLP.CFG")})
        EXPECT_TRUE(fs::exists(root / "node1" / n)) << n;
    for (std::size_t i = 2; i < order.size(); ++i)
        EXPECT_FALSE(fs::exists(root / "node1" / order[i])) << order[i];
    EXPECT_EQ(run({"--prune", "two", "node1"}, false).status, 2);
}

} // namespace
