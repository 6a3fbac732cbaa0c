// Labels: the scan, case folding, duplicates, and label arguments.
#include <gtest/gtest.h>

#include <cctype>
#include <random>

#include "script/source/labels.h"
#include "script/source/source.h"
#include "shell/shell.h"
#include "support/test_game.h"

namespace {

// A minimal script start: a definition block closed by game, then the *start label.
const char* head = "*define\ngame\n*start\n";

TEST(Labels, JumpsFoldCaseAndLandBehindTheName) {
    // goto *SECOND reaches *second by case folding, and the goto written after that label on the
    // same line runs; labelexist takes a bare label or a string beginning with *.
    TestGame g({{"0.txt", std::string(head) + "goto *SECOND\nend\n*first ;comment\nend\n*second goto *third\nend\n"
                                              "*a *third\nlabelexist %1,*Second\nlabelexist %2,\"*nowhere\"\nend\n"}});
    EXPECT_EQ(g.run(), "end");
    EXPECT_EQ(g.num(1), 1);
    EXPECT_EQ(g.num(2), 0);
    EXPECT_TRUE(g.e().labels.log.count("third"));
    ASSERT_NE(findLabel(g.e().labels, "a"), nullptr);
    // In "*a *third" the blank after a is skipped, so a's offset is the * of third; third's is 6
    // bytes of "*third" plus its LF further on, 7 in all.
    EXPECT_EQ(findLabel(g.e().labels, "a")->offset + 7, findLabel(g.e().labels, "third")->offset)
        << "two labels on one line each get the offset behind their own name";
}

// The state dump names the label the script last jumped to or passed, whether the jump's argument
// was remembered or read afresh.
TEST(Labels, DumpNamesTheLastLabelJumpedToOrPassed) {
    struct Case {
        const char* body;
        const char* label;
    };
    const Case cases[] = {
        {"goto *A\nend\n*a\nend", "a"},
        {"gosub *sub\nend\n*sub\nreturn", "sub"},                          // return leaves it as it is
        {"for %0=1 to 2\ngosub *s\nif %0==1 gosub *u\nnext\nend\n*s\nreturn\n*u\nreturn", "s"},  // remembered
        {"for %0=1 to 3\ngosub *s\nnext\nend\n*s\n*t\nreturn", "t"},     // a label line passed
        {"goto *x\n*x\nmov %1,1:*Zed\nend", "zed"},                        // a `*name` statement the scan skips
        {"goto *x\n*x\nmov %1,1:*Zed\ngoto *x2\n*x2\nend", "x2"},
    };
    for (const Case& c : cases) {
        // Every case runs with the decode cache on and off, so a remembered jump must update the
        // dump just as a fresh reading does.
        for (bool cacheOff : {false, true}) {
            TestGame g({{"0.txt", std::string(head) + c.body + "\n"}});
            g.e().decoded.disabled = cacheOff;
            EXPECT_EQ(g.run(), "end") << c.body;
            EXPECT_NE(dumpState(g.e()).find(std::string("\"label\": \"") + c.label + "\""), std::string::npos)
                << c.body << " cache off " << cacheOff << "\n" << dumpState(g.e()).substr(0, 300);
        }
    }
}

TEST(Labels, Errors) {
    struct Case {
        std::string script;
        const char* caption;
        const char* text;
    };
    const Case cases[] = {
        {std::string(head) + "end\n*Twice\n*twice\n", "エラー", "ラベル*twiceの多重定義です。"},
        {std::string(head) + "end\n*1a\n*2b\n", "エラー", "ラベル*の多重定義です。"},
        {std::string(head) + "goto *Missing\n", "ラベルエラー", "ラベル*missingは存在しません"},
        {std::string(head) + "goto \"start\"\n", "実行時エラー", "文字列の先頭が*ではありません。"},
        {std::string(head) + "goto start\n", "構文エラー", "ラベル名が来るべきところにラベル名が来ませんでした。"},
        {std::string(head) + "labelexist $1,*start\n", "エラー", "labelexistの第一引数は数字変数です。"},
        {"game\n", "ラベルエラー", "ラベル*defineは存在しません"},
    };
    for (const Case& c : cases) {
        TestGame g({{"0.txt", c.script}});
        g.expectFatal("", c.caption, c.text, c.script);
    }
}

TEST(Labels, TenThousandLoadAndOneMoreIsFatal) {
    std::string many;
    // The 9998 generated labels plus define and start make 10000 entries, which still load; one
    // more is fatal.
    for (int i = 0; i < 9998; ++i) many += "*l" + std::to_string(i) + "\n";
    TestGame ok({{"0.txt", std::string(head) + "end\n" + many}});
    EXPECT_EQ(ok.run(), "end");
    EXPECT_EQ(ok.e().labels.entries.size(), 10000u);
    TestGame full({{"0.txt", std::string(head) + "end\n" + many + "*onemore\n"}});
    EXPECT_EQ(full.run(), "fatal");
    EXPECT_EQ(full.fatalCaption(), "エラー");
}

TEST(Labels, LastLabelBeforeTheEndGetsTheEndOffset) {
    // The script ends in "*last" with no LF of its own.
    TestGame g({{"0.txt", std::string(head) + "end\n*last"}});
    g.run();
    // The loader ends every file with an LF, which the label swallows.
    EXPECT_EQ(findLabel(g.e().labels, "last")->offset, g.e().src.fileEnds[0] + 1);
}

// The label scan against a plain reading of the same script, line by line: a `*` that begins a
// statement (after blanks, line feeds or the end of a label's name) is a label, any other line is
// passed whole, and a NUL that begins a statement ends the scan.
std::vector<std::pair<int32_t, std::string>> scanLineByLine(const std::string& text, std::string& error) {
    std::vector<std::pair<int32_t, std::string>> found;
    size_t pos = 0;
    // Bounds-checked, so skipping blanks stops at the end of the text.
    auto blank = [&](size_t p) { return p < text.size() && (text[p] == ' ' || text[p] == '\t'); };
    // The scan stops at the text's end or at a NUL met where a statement begins; a NUL inside a
    // skipped line is passed over.
    while (pos < text.size() && text[pos] != '\0') {
        char c = text[pos];
        // Blanks and LFs between statements are skipped one byte at a time.
        if (c == ' ' || c == '\t' || c == '\n') {
            ++pos;
        } else if (c == '*') {
            ++pos;
            while (blank(pos)) ++pos;
            std::string name;
            for (; pos < text.size(); ++pos) {
                char l = static_cast<char>(std::tolower(static_cast<unsigned char>(text[pos])));
                // Names take letters (folded to lower case), underscores, and digits only after
                // the first character.
                if (!((l >= 'a' && l <= 'z') || l == '_' || (l >= '0' && l <= '9' && !name.empty()))) break;
                name += l;
            }
            while (blank(pos)) ++pos;
            // On a duplicate the scan stops; the error's last word is the offset behind the name
            // and its blanks, which the test compares with the scanner's.
            for (const auto& [offset, other] : found)
                if (other == name) {
                    error = name + " twice at " + std::to_string(pos);
                    return found;
                }
            // One LF after the name is swallowed, so the offset lands at the start of the next
            // line.
            if (pos < text.size() && text[pos] == '\n') ++pos;
            found.push_back({static_cast<int32_t>(pos), name});
        } else {
            // Any other statement is passed to its line's LF, or to the text's end when none; so
            // in "*j:*k" only j is a label, while in "*h *i" both are.
            pos = std::min(text.find('\n', pos), text.size());
        }
    }
    return found;
}

TEST(Labels, ScanMatchesALineByLineReading) {
    // A fixed seed keeps the 500 rounds repeatable; each joins up to 11 random pieces, piece 12
    // ("NUL") standing for one zero byte.
    std::mt19937 rng(5);
    const char* pieces[] = {"*a", "*B2", "* c", "x*d", "\t*e", "\n", "\n", " ", "goto *f", ";*g", "*h *i",
                            "mov %1,2*3", "NUL", "*j:*k", "*_l", "\n*m"};
    for (int round = 0; round < 500; ++round) {
        std::string text;
        for (int k = static_cast<int>(rng() % 12); k > 0; --k) {
            size_t i = rng() % (sizeof pieces / sizeof *pieces);
            text += i == 12 ? std::string(1, '\0') : std::string(pieces[i]);
        }
        ScriptSource src;
        // Built as the loader builds it: length excludes the trailing NUL pushed after the text.
        src.text.assign(text.begin(), text.end());
        src.length = static_cast<int32_t>(text.size());
        src.text.push_back('\0');
        LabelTable table;
        std::string expectedError;
        auto expected = scanLineByLine(text, expectedError);
        auto error = scanLabelTable(src, table);
        std::string shown = text;
        // NUL is shown as '0' and LF as '|' so a failing text reads on one line.
        for (char& c : shown) c = c == '\0' ? '0' : c == '\n' ? '|' : c;
        ASSERT_EQ(error.has_value(), !expectedError.empty()) << shown;
        if (error) {
            ASSERT_EQ(std::to_string(error->offset), expectedError.substr(expectedError.rfind(' ') + 1)) << shown;
            continue;
        }
        ASSERT_EQ(table.entries.size(), expected.size()) << shown;
        for (size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(table.entries[i].offset, expected[i].first) << shown;
            EXPECT_EQ(table.entries[i].name, expected[i].second) << shown;
        }
    }
}

}  // namespace
