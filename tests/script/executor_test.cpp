// The executor loop: statements, text lines, user commands and the command fall-backs.
#include <gtest/gtest.h>

#include "core/sjis.h"
#include "script/decode_cache.h"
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

// The executor finds each statement's remembered entry through the statement run before it; where the
// script goes another way from one pass to the next, it runs what stands there, as with nothing
// remembered.
TEST(Executor, AChangingPathRunsAsWhenReadAfresh) {
    const std::string body =
        "for %0=1 to 8\n"
        "if %0 mod 2 == 0 goto *even\n"
        "mov %1,%1*3+1\n"
        "if %0 mod 3 == 0 inc %2:goto *join\n"
        "add %3,%0\n"
        "goto *join\n"
        "*even\n"
        "mov %1,%1*3+2\n"
        "*join\n"
        "next\n"
        "end\n";
    for (bool cacheOff : {false, true}) {
        TestGame g({{"0.txt", head + body}});
        g.e().decoded.disabled = cacheOff;
        EXPECT_EQ(g.run(), "end") << cacheOff;
        EXPECT_EQ(g.num(1), 4100) << cacheOff;
        EXPECT_EQ(g.num(2), 1) << cacheOff;
        EXPECT_EQ(g.num(3), 13) << cacheOff;
    }
}

// The executor keeps the last command's entry aside as a pointer, good while the cache's generation
// stays the same: the entries moving to make room for more must change it.
TEST(Executor, EntriesMovingChangeTheCacheGeneration) {
    TestGame g({{"0.txt", head + "end\n;" + std::string(3000, 'x') + "\n"}});
    ASSERT_EQ(g.run(), "end");
    Engine& e = g.e();
    clearDecodeCache(e);
    Decoded d;
    d.kind = DecodedKind::Label;
    rememberDecoded(e, 0, d);
    const uint32_t first = e.decoded.generation;
    const Decoded* kept = e.decoded.entries.data();
    uint32_t generation = first;
    for (int32_t offset = 1; offset < 2000; ++offset) {
        rememberDecoded(e, offset, d);
        if (e.decoded.generation == generation) {
            ASSERT_EQ(e.decoded.entries.data(), kept) << "entries moved at " << offset;
        } else {
            kept = e.decoded.entries.data();
            generation = e.decoded.generation;
        }
    }
    EXPECT_NE(generation, first) << "the entries never moved";
}

}  // namespace
