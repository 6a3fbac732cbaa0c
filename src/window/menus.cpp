// The menu bar: its default layout, check marks, the menu commands and the settings dialogs.
#include <algorithm>
#include <charconv>
#include <climits>

#include "core/sjis.h"
#include "engine/engine.h"
#include "window/window.h"

namespace {

// Captions are written in UTF-8 and converted with sj before they are stored.
MenuEntry item(const char* captionUtf8, int id, bool checked = false) {
    MenuEntry m;
    m.caption = sj(captionUtf8);
    m.id = id;
    m.checked = checked;
    return m;
}

MenuEntry submenu(const char* captionUtf8, std::vector<MenuEntry> items) {
    MenuEntry m;
    m.caption = sj(captionUtf8);
    m.submenu = true;
    m.items = std::move(items);
    return m;
}

// Visits leaves only: submenus are walked into but never passed to f.
template <typename F>
void forEachItem(std::vector<MenuEntry>& items, F&& f) {
    for (MenuEntry& m : items) {
        if (m.submenu) forEachItem(m.items, f);
        else f(m);
    }
}

// Gives `id` the check mark and takes it from its partners.
void radioCheck(Engine& e, int id, std::initializer_list<int> group) {
    // Items whose ids are outside the group keep their mark; every item inside it, in any submenu,
    // is set to whether it is id.
    forEachItem(e.window.menuBar, [&](MenuEntry& m) {
        if (std::find(group.begin(), group.end(), m.id) != group.end()) m.checked = (m.id == id);
    });
    updateMenuBar(e);
}

// The default-font item, or an index into the font table whose name is not empty.
bool isFontItem(const WindowState& w, int id) {
    return id == MenuDefaultFont || (id >= 0 && id < WindowState::maxFonts && !w.fontNames[static_cast<size_t>(id)].empty());
}

// The default font is stored as an empty name; the check marks are then reset over every font
// item.
void checkFont(Engine& e, int id) {
    WindowState& w = e.window;
    w.fontItem = id;
    w.currentFont = id == MenuDefaultFont ? std::string() : w.fontNames[static_cast<size_t>(id)];
    forEachItem(w.menuBar, [&](MenuEntry& m) {
        if (isFontItem(w, m.id)) m.checked = (m.id == id);
    });
    updateMenuBar(e);
}

// A decimal integer, blanks around it allowed, nothing else.
bool wholeNumber(const std::string& text, long long& out) {
    // " 42 " is trimmed to "42" and accepted; "4x" stops before x and is refused; an empty or
    // blank text, a leading '+' and a value too big for long long are refused too.
    size_t from = text.find_first_not_of(" \t"), to = text.find_last_not_of(" \t");
    if (from == std::string::npos) return false;
    const char* first = text.data() + from;
    const char* last = text.data() + to + 1;
    auto [stop, ec] = std::from_chars(first, last, out);
    return ec == std::errc() && stop == last;
}

void versionInfo(Engine& e) {
    // Outside debug mode the item shows only the version box.
    if (!e.window.debugMode) {
        showMessage(e, sj("バージョン情報"), sj("Velmora Version 2.82"), BoxButtons::Ok, BoxIcon::Info);
        return;
    }
    // Debug mode: set a numeric variable by hand.
    std::string number, value;
    if (!e.platform.inputDialog(sj("バージョン情報"), sj("変数番号"), number)) return;
    if (!e.platform.inputDialog(sj("バージョン情報"), sj("値"), value)) return;
    // Only whole numbers: a mistyped entry changes nothing rather than setting %0 or a wrapped value.
    long long n = 0, v = 0;
    if (!wholeNumber(number, n) || !wholeNumber(value, v)) return;
    // The variable number must lie inside the variable table and the value inside int32, so the
    // casts below cannot wrap.
    if (n < 0 || n >= Variables::count || v < INT32_MIN || v > INT32_MAX) return;
    storeUnclamped(e, static_cast<int32_t>(n), static_cast<int32_t>(v));
}

// When the music slider is deleted only two sliders go to the dialog, which is why apply checks
// the size before reading the third.
void volumeDialog(Engine& e) {
    WindowState& w = e.window;
    std::vector<Slider> s(3);
    s[0] = {sj("ボイス"), 0, 100, w.voiceAttenuation, true, true};
    s[1] = {sj("効果音"), 0, 100, w.effectAttenuation, true, true};
    s[2] = {sj("ＢＧＭ"), 0, 100, w.musicAttenuation, !w.musicSliderDeleted, true};
    if (w.musicSliderDeleted) s.pop_back();
    auto apply = [&e, &w](const std::vector<Slider>& v) {
        w.voiceAttenuation = v[0].value;
        w.effectAttenuation = v[1].value;
        if (v.size() > 2) w.musicAttenuation = v[2].value;
        if (e.sound.settingsChanged) e.sound.settingsChanged(e);  // moving a slider applies at once
    };
    // The dialog calls apply as sliders move; the call after it returns applies the final values
    // once more.
    e.platform.sliderDialog(sj("ボリューム"), s, apply);
    apply(s);
}

// One slider over a range; the current value is clamped into it first.
void rangeDialog(Engine& e, const char* captionUtf8, SliderRange& r) {
    // Clamping between the smaller and larger bound also handles a reversed range, for example min
    // 10, max 0 and value 15 give 10.
    r.value = std::clamp(r.value, std::min(r.min, r.max), std::max(r.min, r.max));
    std::vector<Slider> s(1);
    s[0] = {sj(captionUtf8), r.min, r.max, r.value, true, false};
    e.platform.sliderDialog(sj(captionUtf8), s, [&r](const std::vector<Slider>& v) { r.value = v[0].value; });
    r.value = s[0].value;
}

void cdDriveDialog(Engine& e) {
    // CD audio plays from the game folder's cd/ tracks: the only drive is the default one.
    std::vector<std::string> drives{sj("デフォルト")};
    int selected = 0;
    // Confirming the only choice clears cdDrive; cancelling leaves it as it was.
    if (e.platform.choiceDialog(sj("演奏ドライブ選択"), drives, selected)) e.window.cdDrive.clear();
}

}  // namespace

// The marks start on Window, the default font, the default display mode, normal speed, sound on
// and CD on, and the scaling mark follows smoothScaling.
void buildDefaultMenu(WindowState& w) {
    w.menuBar = {
        submenu("画面", {item("フルスクリーン", MenuFull), item("ウィンドウ", MenuWindow, true),
                         item("なめらかに拡大", MenuScaleSmooth, w.smoothScaling),
                         item("くっきり拡大", MenuScaleCrisp, !w.smoothScaling)}),
        submenu("フォント", {item("デフォルト", MenuDefaultFont, true)}),
        submenu("表示形式", {item("デフォルト", MenuClickDef, true), item("一ページごと", MenuClickPage)}),
        submenu("文字速度", {item("低速", MenuTextSlow), item("普通", MenuTextMiddle, true), item("高速", MenuTextFast)}),
        submenu("ボリューム", {item("オン", MenuWaveOn, true), item("オフ", MenuWaveOff), item("ボリューム", MenuVolume)}),
        item("選択肢まで進む", MenuSkip),
        item("オートモード", MenuAuto),
        submenu("CD-DA", {item("演奏ドライブ選択", MenuCdDrive),
                          submenu("CD-DA再生", {item("オン", MenuCdOn, true), item("オフ", MenuCdOff)})}),
        item("バージョン情報", MenuVersion),
        item("終了", MenuEnd),
    };
    w.menuCustomised = false;
    w.textSpeedItemUsed = false;
    w.fontItem = MenuDefaultFont;
    w.currentFont.clear();
}

void updateMenuBar(Engine& e) {
    const WindowState& w = e.window;
    // The bar is hidden when noMenu is set, or in full screen when menuHidden is set.
    bool shown = !w.noMenu && !(e.platform.isFullscreen() && w.menuHidden);
    e.platform.setMenuBar(w.menuBar, shown);
}

void menuCommand(Engine& e, int id) {
    WindowState& w = e.window;
    switch (id) {
    case MenuEnd: requestClose(e); break;
    case MenuFull:
    case MenuWindow:
        // Choosing the mode already active does nothing; if the switch does not take effect, the
        // mark goes back to the other item.
        if (e.platform.isFullscreen() == (id == MenuFull)) break;
        radioCheck(e, id, {MenuFull, MenuWindow});
        switchFullscreen(e, id == MenuFull);
        if (e.platform.isFullscreen() != (id == MenuFull))
            radioCheck(e, id == MenuFull ? MenuWindow : MenuFull, {MenuFull, MenuWindow});
        break;
    case MenuDefaultFont: checkFont(e, MenuDefaultFont); break;
    case MenuVersion: versionInfo(e); break;
    case MenuSkip:
        // With read-skip on, skipping starts only on text the player has read before.
        if (!w.readSkipOn || !e.read.checking || !e.read.tracked || statementRead(e.read, e.src.scriptPos))
            e.read.skipMode = true;
        break;
    case MenuClickPage:
        // Page mode is refused while an auto-click interval is set.
        if (e.input.autoClickMs != 0) break;
        w.pageMode = 1;
        radioCheck(e, id, {MenuClickPage, MenuClickDef});
        break;
    case MenuClickDef:
        w.pageMode = 0;
        radioCheck(e, id, {MenuClickPage, MenuClickDef});
        break;
    case MenuTextSlow: case MenuTextMiddle: case MenuTextFast:
        // The speed is the id's offset from MenuTextSlow.
        w.textSpeed = id - MenuTextSlow;
        radioCheck(e, id, {MenuTextSlow, MenuTextMiddle, MenuTextFast});
        break;
    case MenuWaveOn: case MenuWaveOff:
        w.soundEffectsOn = (id == MenuWaveOn);
        radioCheck(e, id, {MenuWaveOn, MenuWaveOff});
        break;
    case MenuAuto: e.read.autoMode = true; break;
    case MenuCdDrive: cdDriveDialog(e); break;
    case MenuCdOn: case MenuCdOff:
        w.cdOn = (id == MenuCdOn);
        radioCheck(e, id, {MenuCdOn, MenuCdOff});
        if (e.sound.settingsChanged) e.sound.settingsChanged(e);  // CD on plays the recorded track
        break;
    case MenuVolume: volumeDialog(e); break;
    case MenuKidokuOn: case MenuKidokuOff:
        w.readSkipOn = (id == MenuKidokuOn);
        radioCheck(e, id, {MenuKidokuOn, MenuKidokuOff});
        break;
    case MenuReset:
        // Only a Yes answer asks for the reset; it is carried out elsewhere.
        if (showMessage(e, sj("リセット確認"), sj("リセットしますか？"), BoxButtons::YesNo, BoxIcon::Question) ==
            BoxAnswer::Yes)
            e.exec.resetRequested = true;
        break;
    case MenuToggleFull:
        // When the window title starts with "WUX4" the toggle does nothing; otherwise it goes
        // through the MenuFull and MenuWindow case above.
        if (w.title.compare(0, 4, "WUX4") != 0) menuCommand(e, e.platform.isFullscreen() ? MenuWindow : MenuFull);
        break;
    case MenuTextSpeedDialog: rangeDialog(e, "文字速度", w.textSpeedSlider); break;
    case MenuAutoSpeedDialog: rangeDialog(e, "オートモード", w.autoWaitSlider); break;
    case MenuScaleSmooth: case MenuScaleCrisp:
        w.smoothScaling = (id == MenuScaleSmooth);
        e.platform.setSmoothScaling(w.smoothScaling);
        radioCheck(e, id, {MenuScaleSmooth, MenuScaleCrisp});
        break;
    default:
        // Font items use their font table index as their id, so any other id that is not a font
        // item is ignored.
        if (isFontItem(w, id)) checkFont(e, id);
        break;
    }
}
