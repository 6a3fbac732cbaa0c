// The text renderer's page flow: in-line controls, waits, kinsoku, clickstr, ruby, direction, errors.
#include <gtest/gtest.h>

#include "core/sjis.h"
#include "support/test_game.h"

namespace {

// Every case appends its own statements and an `end` after this.
const std::string head = "*define\ngame\n*start\n";

// The text cursor and page as they stood at each wait for the player.
struct Snap {
    // `waitKind` copies `flags.lastWaitKind`. In these tests it is 0 after an `@` click wait and 1
    // after a `\` page wait.
    int column, line, waitKind;
    bool vertical;
    std::string page;  // UTF-8
};

// The input holds one `dump x` and one `click` per expected wait. The `onDump` callback copies the
// cursor, direction and page at the moment the dump is taken, so there is one snapshot per wait
// reached. When `exit` is given, it receives the run's exit reason.
std::vector<Snap> playAndRecord(TestGame& g, int waits, std::string* exit = nullptr) {
    std::vector<Snap> snaps;
    g.platform->onDump = [&](const std::string&) {
        const TextPage& t = g.e().text;
        snaps.push_back({t.column, t.line, t.flags.lastWaitKind, t.window.vertical != 0, sjisToUtf8(t.page)});
    };
    std::string input;
    for (int i = 0; i < waits; ++i) input += "dump x\nclick\n";
    std::string r = g.run(input);
    if (exit) *exit = r;
    return snaps;
}

// A narrow window: 5 characters a line, 4 lines, no delay between characters.
const std::string narrow = "setwindow 8,8,5,4,20,20,0,4,0,0,0,#000000,0,0,300,200\n";

// The braces set `%5` to 12 and `$1` to ねこ. The text line then substitutes both, writing the
// number as the full-width digits １２ and ending the page with a line feed.
TEST(Renderer, SubstitutesVariablesIntoTextLines) {
    TestGame g({{"0.txt", head + "{%5,12,$1,ねこ}\n吾輩は$1である%5\nend\n"}});
    EXPECT_EQ(g.run(), "end");
    EXPECT_EQ(g.num(5), 12);
    EXPECT_EQ(g.str(1), "ねこ");
    EXPECT_EQ(sjisToUtf8(g.e().text.page), "吾輩はねこである１２\n");
}

// The `@` comes after three characters (column 3, kind 0), and the `\` after five (column 5, kind
// 1).
TEST(Renderer, ClickAndPageWaitsMoveTheCursor) {
    TestGame g({{"0.txt", head + "textspeed 0\nあいう@えお\\\nend\n"}});
    std::string exit;
    auto s = playAndRecord(g, 2, &exit);
    EXPECT_EQ(exit, "end");
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[0].column, 3);
    EXPECT_EQ(s[0].waitKind, 0);
    EXPECT_EQ(s[1].column, 5);
    EXPECT_EQ(s[1].waitKind, 1);
    // The page wait cleared the window and the line ended without a line feed.
    EXPECT_EQ(g.e().text.column, 0);
    EXPECT_EQ(g.e().text.line, 0);
    EXPECT_EQ(g.e().text.page, "");
    // The committed page is the five characters with no trailing line feed.
    ASSERT_EQ(g.e().text.backlog.size(), 1u);
    EXPECT_EQ(sjisToUtf8(g.e().text.backlog[0]), "あいうえお");
}

TEST(Renderer, InlineControls) {
    struct Case {
        const char* what;
        std::string lines;
        int waits;       // waits for the player expected
        int column, line;  // cursor at the end
        std::string page;
    };
    const Case cases[] = {
        {"underscore drops the wait", "あ_@い\n", 0, 0, 1, "あい\n"},
        {"slash keeps the line", "あい/\nう\n", 0, 0, 1, "あいう\n"},
        {"blanks are skipped", "あ い\tう\n", 0, 0, 1, "あいう\n"},
        {"a lone ! is dropped", "あ!い\n", 0, 0, 1, "あい\n"},
        {"speed escape", "あ!s0い!sdう\n", 0, 0, 1, "あいう\n"},
        {"colours", "#ff0000あ&3い\n", 0, 0, 1, "あい\n"},
        {"ruby is logged as written", "(漢字/かんじ)\n", 0, 0, 1, "(漢字/かんじ)\n"},
        {"text button", "<12ボタン>\n", 0, 0, 1, "ボタン\n"},
        {"braces draw nothing", "あ{%7,3}い\n", 0, 0, 1, "あい\n"},
        {"page wait", "あ\\い\n", 1, 0, 1, "い\n"},
    };
    for (const Case& c : cases) {
        // `setcolor 3` defines the colour that the `&3` escape picks in the colour case.
        TestGame g({{"0.txt", head + "textspeed 0\nsetcolor 3,#00ff00\n" + c.lines + "end\n"}});
        std::string exit;
        auto s = playAndRecord(g, c.waits, &exit);
        EXPECT_EQ(exit, "end") << c.what << ": " << g.fatalText();
        EXPECT_EQ(static_cast<int>(s.size()), c.waits) << c.what;
        EXPECT_EQ(g.e().text.column, c.column) << c.what;
        EXPECT_EQ(g.e().text.line, c.line) << c.what;
        EXPECT_EQ(sjisToUtf8(g.e().text.page), c.page) << c.what;
    }
}

// After `&3` the style holds the green set for colour 3. `<次>` has no number, so it takes 13, the
// one after the 12 of the previous button.
TEST(Renderer, ColourAndButtonRecords) {
    TestGame g({{"0.txt", head + "textspeed 0\nsetcolor 3,#00ff00\n#ff0000あ<12ボタン><次>&3い\nend\n"}});
    EXPECT_EQ(g.run(), "end");
    const TextPage& t = g.e().text;
    EXPECT_EQ(t.style.red, 0);
    EXPECT_EQ(t.style.green, 255);
    ASSERT_EQ(t.buttons.records.size(), 2u);
    EXPECT_EQ(t.buttons.records[0].number, 12);
    EXPECT_EQ(sjisToUtf8(t.buttons.records[0].text), "ボタン");
    // With a left edge of 21 and a pitch of 26 pixels, the button starts after あ at 21 + 26. Its
    // three characters end at 21 + 4 × 26 − 1 = 124.
    EXPECT_EQ(t.buttons.records[0].left, 21 + 26);
    EXPECT_EQ(t.buttons.records[0].right, 21 + 4 * 26 - 1);
    EXPECT_EQ(t.buttons.records[1].number, 13);
    EXPECT_EQ(t.buttons.count, 2);
}

// Each input arrives at 520 ms, 15 ms after the game starts. `!d` ends on a click or Enter, while
// `!w` ends on Enter only.
TEST(Renderer, TimedEscapes) {
    struct Case {
        const char* what;
        const char* text;
        const char* input;
        bool early;  // the wait ended before its 500 ms (the game starts at 505 ms)
    };
    const Case cases[] = {
        {"!d ends on a click", "あ!d500い", "@520 click\n", true},
        {"!w ignores a click", "あ!w500い", "@520 click\n", false},
        {"!d ends on Enter", "あ!d500い", "@520 key Return\n", true},
        {"!w ends on Enter", "あ!w500い", "@520 key Return\n", true},
    };
    for (const Case& c : cases) {
        TestGame g({{"0.txt", head + "textspeed 0\n" + c.text + "\nend\n"}});
        EXPECT_EQ(g.run(c.input), "end") << c.what;
        // A wait that runs its whole 500 ms ends past 1000 ms. A wait cut short at 520 ends well
        // under 900, so that threshold tells the two apart.
        EXPECT_EQ(g.e().platform.nowMs() < 900, c.early) << c.what << " at " << g.e().platform.nowMs();
    }
}

// Five characters at 50 ms each need at least 250 ms after the 505 ms start. A click at 530 draws
// the rest of the line at once, so the run ends before 605 ms.
TEST(Renderer, CharacterSpeedAndClickForTheRestOfTheLine) {
    TestGame slow({{"0.txt", head + "textspeed 50\nあいうえお\nend\n"}});
    EXPECT_EQ(slow.run(), "end");
    EXPECT_GE(slow.e().platform.nowMs(), 505u + 250u);
    TestGame clicked({{"0.txt", head + "textspeed 50\nあいうえお\nend\n"}});
    EXPECT_EQ(clicked.run("@530 click\n"), "end");
    EXPECT_LT(clicked.e().platform.nowMs(), 505u + 100u);
}

TEST(Renderer, KinsokuMovesTheCharacterBeforeAFullStop) {
    for (bool on : {true, false}) {
        TestGame g({{"0.txt", head + narrow + (on ? "" : "kinsoku off\n") + "あいうえお。@\nend\n"}});
        auto s = playAndRecord(g, 1);
        ASSERT_EQ(s.size(), 1u);
        EXPECT_EQ(s[0].line, 1);
        EXPECT_EQ(s[0].column, on ? 2 : 1) << (on ? "お goes with 。" : "。 begins the line");
    }
    TestGame bracket({{"0.txt", head + narrow + "あいうえ「お@\nend\n"}});
    auto s = playAndRecord(bracket, 1);
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].line, 1);
    EXPECT_EQ(s[0].column, 2) << "「 never ends a line: it starts the next one";
}

TEST(Renderer, ClickstrWaitsAndPageWaitsOnTheLastLines) {
    // The same with kinsoku off, where nothing but the clickstr test looks at the next characters.
    for (const char* kinsoku : {"", "kinsoku off\n"}) {
        SCOPED_TRACE(kinsoku);
        TestGame g({{"0.txt", head + narrow + kinsoku + "clickstr \"。\",1\nあ。い\nう。。え\nお。@か\nき。く\nend\n"}});
        std::string exit;
        auto s = playAndRecord(g, 4, &exit);
        EXPECT_EQ(exit, "end") << g.fatalText();
        ASSERT_EQ(s.size(), 4u);
        // Line 0: after 。; line 1: only after the second 。; line 2: 。 directly before @ waits once;
        // line 3 is the last line: a page wait.
        EXPECT_EQ(s[0].line, 0);
        EXPECT_EQ(s[0].column, 2);
        EXPECT_EQ(s[0].waitKind, 0);
        EXPECT_EQ(s[1].column, 3);
        EXPECT_EQ(s[1].waitKind, 0);
        EXPECT_EQ(s[2].line, 2);
        EXPECT_EQ(s[2].waitKind, 0);
        EXPECT_EQ(s[3].line, 3);
        EXPECT_EQ(s[3].waitKind, 1);
        // After the page wait the page holds only what followed: く.
        EXPECT_EQ(sjisToUtf8(g.e().text.page), "く\n");
    }
}

// At 13 pixels a character, the four ruby characters span 52 pixels over a 26-pixel base. The span
// covers two columns: あ (1) + ruby (2) + い (1) = column 4.
TEST(Renderer, RubyWiderThanItsBaseCentresTheBase) {
    TestGame g({{"0.txt", head + "textspeed 0\nrubyon\nあ(字/じじじじ)い@\nend\n"}});
    auto s = playAndRecord(g, 1);
    ASSERT_EQ(s.size(), 1u);
    // The ruby (4 x 13 pixels) is 26 pixels wider than the base: the cursor passes the whole ruby.
    EXPECT_EQ(s[0].column, 4);
    const TextLayer& L = g.e().text.layer;
    // Counts the covered pixels in the half-open rectangle [x0, x1) × [y0, y1). The coverage is
    // stored row by row, `L.width` pixels wide.
    auto inkIn = [&](int x0, int x1, int y0, int y1) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) n += L.coverage[size_t(y) * L.width + x] > 0;
        return n;
    };
    // The top of the base is 18: the 28-pixel line pitch less the 26-pixel glyph.
    int baseTop = 16 + (28 - 26);  // ruby space above the first line
    int x0 = 21 + 26;              // where the ruby span starts
    // The 26-pixel excess puts the base 13 pixels into the span, so the first 10 pixels stay
    // empty.
    EXPECT_EQ(inkIn(x0, x0 + 10, baseTop + 2, baseTop + 24), 0) << "the base starts half the excess in";
    EXPECT_GT(inkIn(x0 + 13, x0 + 39, baseTop, baseTop + 26), 50) << "the base";
    EXPECT_GT(inkIn(x0, x0 + 52, baseTop - 13, baseTop), 30) << "the ruby above it";
    EXPECT_EQ(inkIn(x0, x0 + 52, 0, baseTop - 13), 0) << "nothing above the ruby";
}

TEST(Renderer, TateyokoTakesEffectAtTheNextPage) {
    TestGame g({{"0.txt", head + "textspeed 0\nあ@\ntateyoko 1\nい@\nう\\\nえ@\nend\n"}});
    auto s = playAndRecord(g, 4);
    ASSERT_EQ(s.size(), 4u);
    EXPECT_FALSE(s[0].vertical);
    EXPECT_FALSE(s[1].vertical) << "still horizontal in the middle of the page";
    EXPECT_EQ(s[1].line, 1);
    EXPECT_TRUE(s[2].vertical) << "the page wait switches";
    EXPECT_TRUE(s[3].vertical);
    // Vertical writing: the characters run down the first (rightmost) line.
    EXPECT_EQ(s[3].column, 1);
    EXPECT_EQ(s[3].line, 0);
}

// With `textmode 0`, bare `@` and `\` waits still run, but the first character is fatal.
TEST(Renderer, TextmodeOffForbidsCharactersButPassesWaits) {
    TestGame waits({{"0.txt", head + "textmode 0\n@\\\nend\n"}});
    EXPECT_EQ(waits.run(), "end");
    TestGame text({{"0.txt", head + "textmode 0\nあ\nend\n"}});
    EXPECT_EQ(text.run(), "fatal");
    EXPECT_EQ(text.fatalCaption(), "エラー！");
    EXPECT_NE(text.fatalText().find("textmodeが非表示設定なのに文字を書こうとしました。"), std::string::npos);
}

TEST(Renderer, Errors) {
    struct Case {
        std::string lines;
        const char* caption;
        const char* text;
    };
    const Case cases[] = {
        {narrow + "あ\nい\nう\nえ\nお\n", "エラー", "文字が枠をはみ出してしまいました。"},
        {narrow + "あいうえおかきくけこさしすせそたちつてとな\n", "エラー", "文字が枠をはみ出してしまいました。"},
        {"setwindow 8,8,5,4,20,20,0,4,0,0,0,#000000,0,0,60,200\nあいう\n", "エラー！", "文字がウィンドウからはみ出ました"},
        {"あ/い\n", "エラー", "表示文中の、/の次は改行文字でなければなりません。"},
        {"あ{#1,2}\n", "エラー", "表示文中の{}の指定が間違っています。"},
        {"setwindow 8,8,-1,4,20,20,0,4,0,0,0,#000000,0,0,60,200\n", "エラー", "setwindowの縦横文字数指定が間違っています。"},
        {"kinsoku maybe\n", "エラー", "kinsoku命令にはonかoffを指定してください。"},
        {"setcolor 256,#ffffff\n", "エラー", "setcolorの番号は0-255です"},
        {"ispage $1\n", "構文エラー", "ispageの引数は数字変数です。"},
    };
    for (const Case& c : cases) {
        TestGame g({{"0.txt", head + "textspeed 0\n" + c.lines + "end\n"}});
        // The message text doubles as the case name in failure reports.
        g.expectFatal("", c.caption, c.text, c.text);
    }
}

// Four full lines of five characters fill the window exactly. The `\` clears the page before な, so
// no error is raised and な starts the new page.
TEST(Renderer, AFullLastLineBeforeAPageWaitIsNoOverflow) {
    TestGame g({{"0.txt", head + narrow + "あいうえお\nかきくけこ\nさしすせそ\nたちつてと\\\nな\nend\n"}});
    EXPECT_EQ(g.run("click\n"), "end") << g.fatalText();
    EXPECT_EQ(sjisToUtf8(g.e().text.page), "な\n");
}

TEST(Renderer, CursorCommands) {
    TestGame g({{"0.txt", head + "textspeed 0\nlocate 3,2\ngetcursorpos %1,%2\ngetnextline %3,%4\nあ/\nbr\nispage %5\n"
                                  "gettext $1\nend\n"}});
    EXPECT_EQ(g.run(), "end") << g.fatalText();
    EXPECT_EQ(g.num(1), 21 + 3 * 26);
    EXPECT_EQ(g.num(2), 16 + 2 * 28);
    EXPECT_EQ(g.num(3), 21);
    EXPECT_EQ(g.num(4), 16 + 3 * 28);
    EXPECT_EQ(g.e().text.column, 0);
    EXPECT_EQ(g.e().text.line, 3);
    EXPECT_EQ(g.str(1), "あ");
}

}  // namespace

namespace {

// `textgosub` hands each wait to `*hook`, which increments `%1`. The first call (`@`) returns, so
// the click wait happens there, at column 1. The second call (`\`) runs `texec`.
TEST(Renderer, TextgosubTakesOverTheWaits) {
    // The routine counts the waits it was handed; texec finishes a page wait, return a click wait.
    TestGame g({{"0.txt", head + "textspeed 0\ntextgosub *hook\nあ@い\\\nう\nend\n"
                                 "*hook\ninc %1\nispage %2\nif %1 == 2 texec\nreturn\n"}});
    std::string exit;
    auto s = playAndRecord(g, 1, &exit);
    EXPECT_EQ(exit, "end") << g.fatalText();
    EXPECT_EQ(g.num(1), 2);
    // The `@` handed over first comes back through return as a real click wait.
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].column, 1);
    // The `\` was finished by texec: a new page holds う.
    EXPECT_EQ(sjisToUtf8(g.e().text.page), "う\n");
    ASSERT_EQ(g.e().text.backlog.size(), 1u);
    EXPECT_EQ(sjisToUtf8(g.e().text.backlog[0]), "あい");
}

}  // namespace

namespace {

// A 100000-pixel ruby pushes the base out of the window and ends in the overflow error. A very
// tall or negative ruby size still runs to the end.
TEST(Renderer, AbsurdRubySizesEndInAnErrorOrDrawNothing) {
    TestGame huge({{"0.txt", head + "textspeed 0\nrubyon 100000,100000\n(字/じ)\nend\n"}});
    EXPECT_EQ(huge.run(), "fatal");
    EXPECT_NE(huge.fatalText().find("文字がウィンドウからはみ出ました"), std::string::npos) << "the base is pushed out";
    TestGame tall({{"0.txt", head + "textspeed 0\nrubyon 10,1000000\n(字/じ)\nrubyon -5,-5\n(字/じ)\nend\n"}});
    EXPECT_EQ(tall.run(), "end") << tall.fatalText();
}

}  // namespace

namespace {

// `waits` counts dump-and-click pairs, as in `InlineControls`. An empty `firstLogged` skips the
// backlog check.
TEST(Renderer, PageModesIndentAndEnglish) {
    struct Case {
        const char* what;
        std::string lines;
        int waits;
        std::string page;  // at the end
        std::string firstLogged;  // the first committed page, if any
    };
    // `linepage` page-waits after each line. `linepage2 2` click-waits, then page-waits once the
    // last lines are reached, committing all three lines as one page. `indent 2` starts the
    // wrapped line two full-width spaces in. In `english` mode, `(`, `)` and `/` are drawn as
    // text.
    const Case cases[] = {
        {"linepage ends every line with a page wait", "linepage\nあ\nい\n", 2, "", "あ"},
        {"linepage2 waits for a click and page-waits on the last lines", narrow + "linepage2 2\nあ\nい\nう\n", 3, "",
         "あ\nい\nう"},
        {"indent starts wrapped lines further in", narrow + "indent 2\nあいうえおかき\n", 0, "あいうえお\n　　かき\n", ""},
        {"english mode draws the control bytes", "english\n>ab(c)/\n", 0, "ab(c)/\n", ""},
    };
    for (const Case& c : cases) {
        TestGame g({{"0.txt", head + "textspeed 0\n" + c.lines + "end\n"}});
        std::string exit;
        auto s = playAndRecord(g, c.waits, &exit);
        EXPECT_EQ(exit, "end") << c.what << ": " << g.fatalText();
        EXPECT_EQ(static_cast<int>(s.size()), c.waits) << c.what;
        EXPECT_EQ(sjisToUtf8(g.e().text.page), c.page) << c.what;
        if (!c.firstLogged.empty()) {
            ASSERT_FALSE(g.e().text.backlog.empty()) << c.what;
            EXPECT_EQ(sjisToUtf8(g.e().text.backlog[0]), c.firstLogged) << c.what;
        }
    }
}

}  // namespace
