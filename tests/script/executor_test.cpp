// The executor loop: statements, text lines, user commands and the command fall-backs.
#include <gtest/gtest.h>

#include "core/sjis.h"
#include "support/test_game.h"

namespace {

const std::string head = "*define\ngame\n*start\n";

TEST(Executor, StatementsCommentsAndTextLines) {
    TestGame g({{"0.txt", head + "goto *a:end\n*a ;comment : end\nこんにちは@世界\\\n二ページ目@\nend\n"}});
    EXPECT_EQ(g.run("click\nclick\nclick\n"), "end");
    ASSERT_EQ(g.e().text.backlog.size(), 1u);
    EXPECT_EQ(g.e().text.page, utf8ToSjis("二ページ目\n"));  // the line end is part of the page
}

TEST(Executor, Errors) {
    struct Case {
        std::string script;
        const char* caption;
        const char* text;
    };
    const Case cases[] = {
        {head + "goto *x\n*x", "スクリプトエラー", "ファイルの終端に達しました。"},
        {"*define\nテキスト\ngame\n*start\nend\n", "定義ブロックエラー", "*defineブロックには、表示文はおけません。"},
        {head + "nosuchthing\n", "構文エラー", "不正な命令\"nosuchthing\"です。"},
        {head + "rmenu \"a\",nothing\n", "エラー", "rmenu命令へのパラメータが間違っています。"},
    };
    for (const Case& c : cases) {
        TestGame g({{"0.txt", c.script}});
        g.expectFatal("", c.caption, c.text, c.script);
    }
}

TEST(Executor, DefineresetLoadsAndRunsTheDefinitionBlockAgain) {
    TestGame g({{"0.txt", head + "definereset\n"}});
    // Each start of the definition block clears the labels' visit log; the second start ends the run.
    std::string r = g.run("", 2000);
    EXPECT_EQ(r, "time-limit") << "definereset restarts for ever here, each time through the definition block";
}

}  // namespace
