// Script commands of the main window: the title, the menu bar, full screen and the menu commands.
#include <cctype>

#include "script/variables.h"
#include "platform/font_list.h"
#include "core/sjis.h"
#include "script/dispatch.h"
#include "script/reader.h"
#include "engine/engine.h"
#include "shell/shell.h"
#include "window/window.h"

namespace {

// Pairs a keyword that insertmenu accepts with the menu id it puts on the new entry.
struct NamedCommand {
    const char* name;
    int id;
};

// The names `insertmenu` accepts.
constexpr NamedCommand menuCommands[] = {
    {"RESET", MenuReset}, {"END", MenuEnd}, {"FULL", MenuFull}, {"WINDOW", MenuWindow},
    {"VERSION", MenuVersion}, {"SKIP", MenuSkip}, {"AUTO", MenuAuto}, {"CDDRIVE", MenuCdDrive},
    {"DWAVEVOLUME", MenuVolume}, {"WAVEON", MenuWaveOn}, {"WAVEOFF", MenuWaveOff}, {"CDON", MenuCdOn},
    {"CDOFF", MenuCdOff}, {"TEXTSLOW", MenuTextSlow}, {"TEXTMIDDLE", MenuTextMiddle}, {"TEXTFAST", MenuTextFast},
    {"CLICKDEF", MenuClickDef}, {"CLICKPAGE", MenuClickPage}, {"KIDOKUON", MenuKidokuOn},
    {"KIDOKUOFF", MenuKidokuOff}, {"TEXTSPEED", MenuTextSpeedDialog}, {"AUTOSPEED", MenuAutoSpeedDialog},
};

// The title is kept in the window state as well as passed to the platform.
void cmdCaption(Engine& e) {
    e.window.title = readStringArgument(e);
    e.platform.setTitle(e.window.title);
}

// resetmenu may run only once; a second call is a fatal script error. Setting menuCustomised is
// what later allows insertmenu.
void cmdResetmenu(Engine& e) {
    if (e.window.menuCustomised) fatalScriptError(e, "エラー", "resetmenuは一度だけしか使えません。");
    e.window.menuCustomised = true;
    e.window.menuBar.clear();
    updateMenuBar(e);
}

// A submenu holding the default item and the fixed-pitch Japanese font families.
MenuEntry fontMenu(Engine& e, const std::string& caption) {
    // The default item is checked and comes first. Each accepted font is inserted just before the
    // last item, so fonts keep their list order and the default item ends up last: fonts A and B
    // give A, B, default.
    WindowState& w = e.window;
    MenuEntry m;
    m.caption = caption;
    m.submenu = true;
    MenuEntry def;
    def.caption = sj("デフォルト");
    def.id = MenuDefaultFont;
    def.checked = true;
    m.items.push_back(def);
    std::vector<FontFamily> families = japaneseFontFamilies();
    // Only the first maxFonts families are looked at. An item's id is its position in the family
    // list, so skipped families leave gaps in the ids, and fontNames is indexed the same way.
    for (size_t pos = 0; pos < families.size() && pos < static_cast<size_t>(WindowState::maxFonts); ++pos) {
        const FontFamily& f = families[pos];
        // Families that are not fixed-pitch, are not TrueType, or whose name starts with '@' are
        // skipped.
        if (!f.fixedPitch || !f.trueType || f.name[0] == '@') continue;
        MenuEntry font;
        font.caption = utf8ToSjis(f.name);
        font.id = static_cast<int>(pos);
        w.fontNames[pos] = font.caption;
        m.items.insert(m.items.end() - 1, font);
    }
    w.fontItem = MenuDefaultFont;
    return m;
}

// The arguments are a caption, a keyword, and an optional depth that defaults to 0. The keyword is
// upper-cased before matching, so "full" and "FULL" are the same.
void cmdInsertmenu(Engine& e) {
    WindowState& w = e.window;
    if (!w.menuCustomised) fatalScriptError(e, "エラー", "resetmenuを使わないとメニューをカスタムできません。");
    std::string caption = readStringArgument(e);
    expectComma(e);
    std::string keyword = readToken(e);
    int depth = acceptComma(e) ? readNumericArgument(e) : 0;
    for (char& c : keyword) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));

    // The target: the first submenu, `depth` times over.
    std::vector<MenuEntry>* target = &w.menuBar;
    // Each level descends into the first submenu entry of the current list. Depth 0 targets the
    // menu bar itself, and depth 2 targets the first submenu inside the bar's first submenu. If a
    // level has no submenu, target becomes null and the loop stops.
    for (int i = 0; i < depth && target; ++i) {
        std::vector<MenuEntry>* next = nullptr;
        for (MenuEntry& m : *target)
            if (m.submenu) {
                next = &m.items;
                break;
            }
        target = next;
    }
    // This flag is set before the keyword is checked, so it stays set even if the keyword then
    // proves invalid.
    if (keyword == "TEXTSPEED") w.textSpeedItemUsed = true;
    // The new entry goes at the front of the target list, so entries inserted in turn come out
    // reversed: inserting A and then B gives B, A.
    MenuEntry entry;
    entry.caption = caption;
    for (const NamedCommand& c : menuCommands)
        if (keyword == c.name) entry.id = c.id;
    // An id still at 0 after the table scan means no table keyword matched, so FONT and SUB are
    // tried next. Anything else is fatal.
    if (entry.id == 0) {
        if (keyword == "FONT") entry = fontMenu(e, caption);
        else if (keyword == "SUB") entry.submenu = true;
        else fatalScriptError(e, "エラー", "メニューカスタマイズ指定が間違っています。");
    }
    // A missing submenu is a menu failure: nothing happens, as with every menu failure.
    if (target) target->insert(target->begin(), entry);
    // The menu bar is refreshed even when no target list was found and nothing was inserted.
    updateMenuBar(e);
}

// Only top-level entries can be removed, and a position outside the bar is ignored.
void cmdKillmenu(Engine& e) {
    int32_t pos = readNumericArgument(e);
    std::vector<MenuEntry>& bar = e.window.menuBar;
    if (pos >= 0 && pos < static_cast<int32_t>(bar.size())) bar.erase(bar.begin() + pos);
    updateMenuBar(e);
}

// The entries stay in menuBar; only the noMenu flag changes.
void cmdDeletemenu(Engine& e) {
    e.window.noMenu = true;
    updateMenuBar(e);
}

void cmdMinimizewindow(Engine& e) { e.platform.minimizeWindow(); }

// Stores 1 in full screen and 0 otherwise.
void cmdIsfull(Engine& e) {
    int32_t v = readNumberVariable(e, "isfullの引数は数字変数です。");
    storeClamped(e, v, e.platform.isFullscreen() ? 1 : 0);
}

// Both variables are read before either is stored. The values stored are the script's screen size,
// not the platform window's size.
void cmdGetwindowsize(Engine& e) {
    int32_t w = readNumberVariable(e, "getwindowsizeの第一引数は数字変数です。");
    expectComma(e);
    int32_t h = readNumberVariable(e, "getwindowsizeの第ニ引数は数字変数です。");
    storeClamped(e, w, e.screen.screenWidth);
    storeClamped(e, h, e.screen.screenHeight);
}

// menu_*: let the window settle, run the menu command, let it settle again.
void postMenuCommand(Engine& e, int id, bool idlePump) {
    // Runs 50 pump passes, each followed by a 1 ms sleep.
    for (int i = 0; i < 50; ++i) {
        pumpOnce(e);
        e.platform.sleepMs(1);
    }
    menuCommand(e, id);
    for (int i = 0; i < 50; ++i) {
        // With idlePump, the passes after the command use pumpIdle and do not sleep; only
        // menu_cd_off asks for this.
        if (idlePump) {
            pumpIdle(e);
        } else {
            pumpOnce(e);
            e.platform.sleepMs(1);
        }
    }
}

void cmdMenuEnd(Engine& e) { postMenuCommand(e, MenuEnd, false); }
void cmdMenuFull(Engine& e) { postMenuCommand(e, MenuFull, false); }
void cmdMenuWindow(Engine& e) { postMenuCommand(e, MenuWindow, false); }
void cmdMenuClickDef(Engine& e) { postMenuCommand(e, MenuClickDef, false); }
void cmdMenuClickPage(Engine& e) { postMenuCommand(e, MenuClickPage, false); }
void cmdMenuAutomode(Engine& e) { postMenuCommand(e, MenuAuto, false); }
void cmdMenuDwavvol(Engine& e) { postMenuCommand(e, MenuVolume, false); }
void cmdMenuCdOn(Engine& e) { postMenuCommand(e, MenuCdOn, false); }
void cmdMenuCdOff(Engine& e) { postMenuCommand(e, MenuCdOff, true); }

}  // namespace

// Binds the script command names to their handlers; the menu_* names all go through
// postMenuCommand.
void registerWindowCommands(CommandTable& t) {
    t.add("caption", cmdCaption);
    t.add("resetmenu", cmdResetmenu);
    t.add("insertmenu", cmdInsertmenu);
    t.add("killmenu", cmdKillmenu);
    t.add("deletemenu", cmdDeletemenu);
    t.add("minimizewindow", cmdMinimizewindow);
    t.add("isfull", cmdIsfull);
    t.add("getwindowsize", cmdGetwindowsize);
    t.add("menu_end", cmdMenuEnd);
    t.add("menu_full", cmdMenuFull);
    t.add("menu_window", cmdMenuWindow);
    t.add("menu_click_def", cmdMenuClickDef);
    t.add("menu_click_page", cmdMenuClickPage);
    t.add("menu_automode", cmdMenuAutomode);
    t.add("menu_dwavvol", cmdMenuDwavvol);
    t.add("menu_cd_on", cmdMenuCdOn);
    t.add("menu_cd_off", cmdMenuCdOff);
}
