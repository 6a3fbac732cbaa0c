// The menu bar, its commands, the script's menu customisation and the window commands (headless).
#include <gtest/gtest.h>

#include "platform/font_list.h"
#include "core/sjis.h"
#include "shell/shell.h"
#include "support/test_game.h"

namespace {

using Files = std::map<std::string, std::string>;

// Searches depth first through nested submenus and returns the first leaf in bar order whose id
// matches, or nullptr; callers dereference the result directly, so the id they pass must be on the
// bar.
const MenuEntry* findItem(const std::vector<MenuEntry>& items, int id) {
    for (const MenuEntry& m : items) {
        // A submenu header is never matched by its own id; only leaves count, so an id shared by a
        // header and an item finds the item.
        if (!m.submenu && m.id == id) return &m;
        if (m.submenu)
            if (const MenuEntry* f = findItem(m.items, id)) return f;
    }
    return nullptr;
}

// Wraps a body between the definition section and end, so each script starts at *start with no
// definitions of its own.
std::string game(const std::string& body) { return "*define\ngame\n*start\n" + body + "\nend\n"; }

// The default bar has ten top-level entries, from "画面" to "終了", and its initial radio checks are
// window mode, the middle text speed and CD playback on.
TEST(MenuBar, DefaultBarIsShownWithItsCheckMarks) {
    TestGame g(Files{{"0.txt", game("")}});
    EXPECT_EQ(g.run(), "end");
    const std::vector<MenuEntry>& bar = g.platform->menuBar();
    ASSERT_EQ(bar.size(), 10u);
    EXPECT_EQ(sjisToUtf8(bar[0].caption), "画面");
    EXPECT_EQ(sjisToUtf8(bar[9].caption), "終了");
    EXPECT_TRUE(g.platform->menuShown());
    EXPECT_TRUE(findItem(bar, MenuWindow)->checked);
    EXPECT_TRUE(findItem(bar, MenuTextMiddle)->checked);
    EXPECT_TRUE(findItem(bar, MenuCdOn)->checked);  // inside the CD-DA再生 submenu
}

// The menu commands are sent by numeric id while "あ@" waits for its click, so all four apply
// before the final click ends the game; each radio group then has exactly one check, e.g.
// textSpeed 2 checks MenuTextFast and clears MenuTextMiddle.
TEST(MenuBar, ChosenCommandsTakeEffectWithRadioChecks) {
    TestGame g(Files{{"0.txt", game("あ@")}});
    EXPECT_EQ(g.run("menu 40016\nmenu 40007\nmenu 40018\nmenu 40102\nclick"), "end");
    const WindowState& w = g.e().window;
    EXPECT_EQ(w.textSpeed, 2);
    EXPECT_EQ(w.pageMode, 1);
    EXPECT_FALSE(w.soundEffectsOn);
    EXPECT_FALSE(w.smoothScaling);
    const std::vector<MenuEntry>& bar = g.platform->menuBar();
    EXPECT_TRUE(findItem(bar, MenuTextFast)->checked);
    EXPECT_FALSE(findItem(bar, MenuTextMiddle)->checked);
    EXPECT_TRUE(findItem(bar, MenuClickPage)->checked);
    EXPECT_FALSE(findItem(bar, MenuClickDef)->checked);
}

// At 550 ms autoclick 100 is still on, so menu 40007, which sets pageMode to 1 in the test above,
// leaves it at 0 here.
TEST(MenuBar, PageModeIgnoredWhileAutoclick) {
    TestGame g(Files{{"0.txt", game("autoclick 100\nあ@\nautoclick 0\nい@")}});
    EXPECT_EQ(g.run("@550 menu 40007\nclick"), "end");
    EXPECT_EQ(g.e().window.pageMode, 0);
}

// onDump samples the bar at named points in the run; moving the pointer to y 5 shows the bar while
// full screen, and the size read while full is still 640 x 480; after menu_window the bar stays
// shown and window mode is checked again.
TEST(MenuBar, FullScreenAndBackHidesTheBarAtTheTop) {
    TestGame g(Files{{"0.txt", game("menu_full\nisfull %1\ngetwindowsize %2, %3\nあ@\nmenu_window\nisfull %4")}});
    bool hiddenWhileFull = false, shownAtTop = false;
    g.platform->onDump = [&](const std::string& what) {
        if (what == "full") hiddenWhileFull = !g.platform->menuShown();
        if (what == "top") shownAtTop = g.platform->menuShown();
    };
    EXPECT_EQ(g.run("dump full\nmove 100 5\ndump top\nclick 100 300"), "end");
    EXPECT_EQ(g.num(1), 1);
    EXPECT_EQ(g.num(2), 640);
    EXPECT_EQ(g.num(3), 480);
    EXPECT_EQ(g.num(4), 0);
    EXPECT_TRUE(hiddenWhileFull);
    EXPECT_TRUE(shownAtTop);
    EXPECT_TRUE(g.platform->menuShown());
    EXPECT_TRUE(findItem(g.platform->menuBar(), MenuWindow)->checked);
}

// Command 40029 switches to full screen for an ordinary caption, but a caption beginning "WUX4"
// leaves isfull at 0; the caption also becomes the platform title.
TEST(MenuBar, AltEnterTogglesUnlessTitleStartsWithWux4) {
    TestGame plain(Files{{"0.txt", game("caption \"My game\"\nあ@\nisfull %1")}});
    EXPECT_EQ(plain.run("menu 40029\nclick"), "end");
    EXPECT_EQ(plain.num(1), 1);
    EXPECT_EQ(plain.platform->title(), "My game");
    TestGame wux(Files{{"0.txt", game("caption \"WUX4 game\"\nあ@\nisfull %1")}});
    EXPECT_EQ(wux.run("menu 40029\nclick"), "end");
    EXPECT_EQ(wux.num(1), 0);
}

// Command 40001 opens a confirmation box: "no" keeps the game, which then needs both clicks to
// end, and "yes" ends the run as "quit" with exactly one message shown.
TEST(MenuBar, CloseAsksFirst) {
    TestGame stay(Files{{"0.txt", game("あ@\nい@")}});
    EXPECT_EQ(stay.run("menu 40001\nanswer no\nclick\nclick"), "end");
    TestGame leave(Files{{"0.txt", game("あ@\nい@")}});
    EXPECT_EQ(leave.run("menu 40001\nanswer yes"), "quit");
    ASSERT_EQ(leave.e().messages.size(), 1u);
    EXPECT_EQ(sjisToUtf8(leave.e().messages[0].caption), "終了確認");
    EXPECT_EQ(sjisToUtf8(leave.e().messages[0].text), "終了しますか？");
}

TEST(MenuBar, ResetRestartsAtStart) {
    // %300 is global, so it survives the reset; the second pass through *start overwrites it later.
    TestGame g(Files{{"0.txt", "*define\ngame\n*start\ntextspeed 0\ngettimer %300\nあ@\nend\n"}});
    // Only the timer reading taken on the second pass, after the 1000 ms wait, can reach the bound
    // of 1500; the first message must be the reset confirmation.
    EXPECT_EQ(g.run("wait 1000\nmenu 40028\nanswer yes\nclick"), "end");
    EXPECT_GE(g.num(300), 1500);
    EXPECT_EQ(sjisToUtf8(g.e().messages.at(0).caption), "リセット確認");
}

// After resetmenu each insertmenu goes in front of the earlier ones, so the bar reads sub, FULL,
// end; depth-1 items go into the submenu, again newest first; killmenu 0 removes the front entry,
// the "余分" item, leaving three.
TEST(MenuCustomisation, InsertedItemsStackAndDepthReachesSubmenus) {
    TestGame g(Files{{"0.txt", game("resetmenu\ninsertmenu \"終わる\", end\ninsertmenu \"全画面\", FULL\n"
                               "insertmenu \"設定\", sub\ninsertmenu \"速度\", textspeed, 1\n"
                               "insertmenu \"音量\", dwavevolume, 1\ninsertmenu \"余分\", version\nkillmenu 0")}});
    EXPECT_EQ(g.run(), "end");
    const std::vector<MenuEntry>& bar = g.platform->menuBar();
    ASSERT_EQ(bar.size(), 3u);
    EXPECT_TRUE(bar[0].submenu);
    ASSERT_EQ(bar[0].items.size(), 2u);
    EXPECT_EQ(bar[0].items[0].id, MenuVolume);
    EXPECT_EQ(bar[0].items[1].id, MenuTextSpeedDialog);
    EXPECT_EQ(bar[1].id, MenuFull);
    EXPECT_EQ(sjisToUtf8(bar[2].caption), "終わる");
    EXPECT_TRUE(g.e().window.textSpeedItemUsed);
}

// The font submenu lists fonts whose ids index window.fontNames, each below maxFonts and captioned
// with that name, and ends with the default-font item, which starts checked.
TEST(MenuCustomisation, FontMenuEndsWithTheCheckedDefault) {
    TestGame g(Files{{"0.txt", game("resetmenu\ninsertmenu \"フォント\", font")}});
    EXPECT_EQ(g.run(), "end");
    const MenuEntry& fonts = g.platform->menuBar().at(0);
    ASSERT_TRUE(fonts.submenu);
    ASSERT_FALSE(fonts.items.empty());
    EXPECT_EQ(fonts.items.back().id, MenuDefaultFont);
    EXPECT_TRUE(fonts.items.back().checked);
    for (size_t i = 0; i + 1 < fonts.items.size(); ++i) {
        EXPECT_LT(fonts.items[i].id, WindowState::maxFonts);
        EXPECT_EQ(g.e().window.fontNames[static_cast<size_t>(fonts.items[i].id)], fonts.items[i].caption);
    }
}

// Picks the first installed family that is both fixed-pitch and TrueType and uses its index in
// japaneseFontFamilies as the menu id; without one the test is skipped rather than failed.
TEST(MenuCustomisation, ChoosingAFontMovesTheCheck) {
    std::vector<FontFamily> families = japaneseFontFamilies();
    int id = -1;
    for (size_t i = 0; i < families.size() && id < 0; ++i)
        if (families[i].fixedPitch && families[i].trueType) id = static_cast<int>(i);
    if (id < 0) GTEST_SKIP() << "no fixed-pitch Japanese font installed";
    TestGame g(Files{{"0.txt", game("resetmenu\ninsertmenu \"フォント\", font\nあ@")}});
    EXPECT_EQ(g.run("menu " + std::to_string(id) + "\nclick"), "end");
    EXPECT_EQ(sjisToUtf8(g.e().window.currentFont), families[static_cast<size_t>(id)].name);
    const MenuEntry& fonts = g.platform->menuBar().at(0);
    EXPECT_TRUE(findItem(fonts.items, id)->checked);
    EXPECT_FALSE(fonts.items.back().checked);
}

// Each misuse of menu customisation ends the run as "fatal" under the caption "エラー", with the
// listed text inside the message.
TEST(MenuCustomisation, Errors) {
    struct Case {
        const char* body;
        const char* message;
    };
    const Case cases[] = {
        {"resetmenu\nresetmenu", "resetmenuは一度だけしか使えません。"},
        {"insertmenu \"a\", end", "resetmenuを使わないとメニューをカスタムできません。"},
        {"resetmenu\ninsertmenu \"a\", nothing", "メニューカスタマイズ指定が間違っています。"},
    };
    for (const Case& c : cases) {
        TestGame g(Files{{"0.txt", game(c.body)}});
        EXPECT_EQ(g.run(), "fatal") << c.body;
        EXPECT_EQ(g.fatalCaption(), "エラー");
        EXPECT_NE(g.fatalText().find(c.message), std::string::npos) << c.body;
    }
}

// After deletemenu, switching to full screen and back does not bring the bar back.
TEST(MenuCustomisation, DeletemenuHidesTheBarForGood) {
    TestGame g(Files{{"0.txt", game("deletemenu\nmenu_full\nmenu_window")}});
    EXPECT_EQ(g.run(), "end");
    EXPECT_FALSE(g.platform->menuShown());
}

}  // namespace
