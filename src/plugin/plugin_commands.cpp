// The plug-in commands: exec_dll, setlayer, layermessage and dllfont.
#include <cstring>

#include "graphics/graphics.h"
#include "plugin/plugin.h"
#include "script/dispatch.h"
#include "script/reader.h"

namespace {

// A result buffer holding the current result text, so that a plug-in that writes nothing leaves the
// result registers as they were.
struct ResultBuffer {
    // Starts as the result register's number, so a plug-in that never writes through the pointer
    // hands the same number back to store().
    int number;
    // The plug-in writes its result text straight into this fixed array, so no reply can be longer
    // than VELM_RESULT_CAPACITY bytes, terminator included.
    char text[VELM_RESULT_CAPACITY];

    // Copies at most capacity minus one bytes and zero-fills the rest, so the text always ends in
    // a terminator; a register text longer than that is cut short, not refused.
    explicit ResultBuffer(const ResultRegister& r) : number(r.number) {
        size_t n = std::min(r.text.size(), sizeof text - 1);
        std::memcpy(text, r.text.data(), n);
        std::memset(text + n, 0, sizeof text - n);
    }
    // Reads up to the first zero byte, but never past the array, so an unterminated buffer still
    // yields at most capacity bytes.
    void store(ResultRegister& r) const {
        r.number = number;
        r.text.assign(text, strnlen(text, sizeof text));
    }
};

// exec_dll takes one "library/parameter" string and calls VelmPlugInMain; a missing entry stops
// the game unless the library was only refused for lack of --allow-plugins.
void cmdExecDll(Engine& e) {
    std::string library, parameter;
    splitLibraryParameter(readStringArgument(e), library, parameter);
    auto entry = reinterpret_cast<VelmPlugInMainEntry>(pluginEntry(e, library, "VelmPlugInMain"));
    if (!entry) {
        if (pluginRefused(e, library)) return;  // the player did not allow plug-ins: the call is skipped
        fatalScriptError(e, "エラー", "exec_dllへのDLL指定が不正です");
    }
    ResultBuffer result(e.result);
    int repaint = callPlugin(e, [&] { return entry(nullptr, VelmGetWindow(), parameter.c_str(), &result.number, result.text); });
    // The plug-in may have filled the whole buffer without a terminator; this forces one before
    // the text is stored.
    result.text[sizeof result.text - 1] = '\0';
    result.store(e.result);
    // Only a return of exactly 1 repaints, and the rectangle is inclusive: a 640×480 screen gives
    // {0, 0, 639, 479}.
    if (repaint == 1) presentToWindow(e, e.screen.displaySurface, {0, 0, e.screen.screenWidth - 1, e.screen.screenHeight - 1});
}

// All three arguments are read before the layer number is checked, so the script position has
// moved past the command even when it stops here.
void cmdSetlayer(Engine& e) {
    int32_t n = readNumericArgument(e);
    expectComma(e);
    int32_t interval = readNumericArgument(e);
    expectComma(e);
    std::string text = readStringArgument(e);
    if (n < 0 || n >= Plugins::layerCount) fatalScriptError(e, "エラー", "レイヤ番号が不正です");
    Layer& l = e.plugins.layers[n];
    std::string library;
    splitLibraryParameter(text, library, l.parameter);
    l.interval = interval;
    // The library is loaded once by the first of these lookups; the next four find it in the
    // cache, and any entry it lacks stays null.
    l.initialize = pluginEntry(e, library, "Initialize");
    l.finalize = pluginEntry(e, library, "Finalize");
    l.timer = pluginEntry(e, library, "Timer");
    l.draw = pluginEntry(e, library, "Draw");
    l.message = pluginEntry(e, library, "Message");
    // Kept on the layer so that layermessage can skip the call instead of stopping when plug-ins
    // were not allowed.
    l.refused = pluginRefused(e, library);
}

void cmdLayermessage(Engine& e) {
    int32_t n = readNumericArgument(e);
    expectComma(e);
    std::string message = readStringArgument(e);
    Layer* l = n >= 0 && n < Plugins::layerCount ? &e.plugins.layers[n] : nullptr;
    if (!l || !l->message) {
        if (l && l->refused) return;  // the player did not allow plug-ins: the call is skipped
        fatalScriptError(e, "エラー", "そのレイヤにはメッセージ関数がありません。");
    }
    auto entry = reinterpret_cast<VelmLayerMessageEntry>(l->message);
    ResultBuffer result(e.result);
    int redraw = callPlugin(e, [&] { return entry(message.c_str(), &result.number, result.text); });
    result.text[sizeof result.text - 1] = '\0';
    result.store(e.result);
    // Any nonzero return marks the screen dirty, unlike exec_dll, which repaints only on exactly
    // 1.
    if (redraw) markScreenDirty(e);
}

void cmdDllfont(Engine& e) {
    std::string library = readStringArgument(e);
    // An empty name clears the glyph library; a library without a Font entry clears it as well.
    e.gfx.glyphLibrary = library.empty() ? nullptr : reinterpret_cast<GlyphLibraryFont>(pluginEntry(e, library, "Font"));
}

}  // namespace

void registerPluginCommands(CommandTable& t) {
    t.add("exec_dll", cmdExecDll);
    t.add("setlayer", cmdSetlayer);
    t.add("layermessage", cmdLayermessage);
    t.add("dllfont", cmdDllfont);
}
