// Typed answers: the input dialogs (inputstr, input, inputnum) and the inline text field.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>

#include "script/variables.h"
#include "core/sjis.h"
#include "script/dispatch.h"
#include "script/reader.h"
#include "engine/engine.h"
#include "window/window.h"
#include "text/choices.h"

namespace {

// Every byte at an even position starts a double-byte character (and has its second byte).
bool allFullWidth(const std::string& s) {
    if (s.size() % 2 != 0) return false;
    for (size_t i = 0; i < s.size(); i += 2)
        if (!isSjisLead(static_cast<unsigned char>(s[i]))) return false;
    return true;
}

// The longest whole-character prefix of at most max bytes.
size_t wholeCharacters(const std::string& s, size_t max) {
    size_t i = 0;
    while (i < s.size()) {
        size_t n = sjisCharLength(s, i);
        if (i + n > max) break;
        i += n;
    }
    return i;
}

// Digits, with one leading minus sign allowed.
bool isNumberText(const std::string& s) {
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '-' && i == 0) continue;
        if (s[i] < '0' || s[i] > '9') return false;
    }
    return true;
}

// The decimal value, held to the 32-bit range.
int32_t numberValue(const std::string& s) {
    bool negative = !s.empty() && s[0] == '-';
    int64_t v = 0;
    for (size_t i = negative ? 1 : 0; i < s.size(); ++i) v = std::min<int64_t>(v * 10 + (s[i] - '0'), int64_t(1) << 32);
    v = negative ? -v : v;
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// The four optional sizes in points, converted for a 96 dots-per-inch screen.
void readSizes(Engine& e, PromptSpec& spec) {
    if (!acceptComma(e)) return;
    int* sizes[] = {&spec.dialogWidth, &spec.dialogHeight, &spec.fieldWidth, &spec.fieldHeight};
    for (size_t i = 0; i < 4; ++i) {
        if (i) expectComma(e);
        *sizes[i] = std::max(0, readNumericArgument(e)) * 96 / 72;
    }
}

// Shows the dialog until an acceptable answer; returns false when it was cancelled (with a default)
// or the game is closing.
template <class Check>
bool askText(Engine& e, PromptSpec spec, std::string& text, Check check) {
    std::string start = text;
    for (;;) {
        std::string typed = start;
        if (!e.platform.promptDialog(spec, typed)) {
            if (spec.cancellable) return false;
            // Without a default text the dialog cannot be cancelled: it opens again, unless the
            // player closed the game meanwhile.
            pumpOnce(e);
            if (e.exec.closing || e.exec.resetRequested) return false;
            continue;
        }
        if (check(typed)) {
            text = typed;
            return true;
        }
        start = typed;
        if (e.exec.closing) return false;
    }
}

void textDialog(Engine& e, bool withDefault) {
    int32_t v = readTextVariable(e, withDefault ? "inputの第一引数は文字変数です。" : "inputstrの第一引数は文字変数です。");
    expectComma(e);
    PromptSpec spec;
    spec.caption = sj("文字列入力");
    spec.prompt = readStringArgument(e);
    expectComma(e);
    std::string defaultText;
    if (withDefault) {
        defaultText = readStringArgument(e);
        expectComma(e);
    }
    int32_t maxBytes = readNumericArgument(e);
    expectComma(e);
    bool fullWidth = readNumericArgument(e) != 0;
    readSizes(e, spec);
    spec.cancellable = !defaultText.empty();

    std::string text = defaultText;
    auto check = [&](const std::string& t) {
        const char* problem = nullptr;
        if (t.empty()) problem = "文字列を入力してください。";
        else if (static_cast<int64_t>(t.size()) > maxBytes) problem = "文字列が長すぎます。";
        else if (fullWidth && !allFullWidth(t)) problem = "全て全角文字で入力してください。";
        if (problem) showMessage(e, sj("文字列入力"), sj(problem), BoxButtons::Ok, BoxIcon::Warning);
        return problem == nullptr;
    };
    bool answered = askText(e, spec, text, check);
    if (answered || spec.cancellable) storeText(e, v, answered ? text : defaultText);
}

void cmdInputstr(Engine& e) { textDialog(e, false); }
void cmdInput(Engine& e) { textDialog(e, true); }

void cmdInputnum(Engine& e) {
    int32_t v = readNumberVariable(e, "inputnumの第一引数は数字変数です。");
    expectComma(e);
    PromptSpec spec;
    spec.caption = sj("数値入力");
    spec.prompt = readStringArgument(e);
    readSizes(e, spec);
    spec.cancellable = false;
    std::string text;
    auto check = [&](const std::string& t) {
        if (isNumberText(t)) return true;
        showMessage(e, sj("数値入力"), sj("数値を入力してください。"), BoxButtons::Ok, BoxIcon::Warning);
        return false;
    };
    if (askText(e, spec, text, check)) storeClamped(e, v, numberValue(text));
}

// textfield $v, x1, y1, x2, y2, font height, full-width flag, font width
void cmdTextfield(Engine& e) {
    int32_t target = readTextVariable(e, "textfield命令の第一引数は文字列変数です", "エラー");
    int32_t values[7];
    for (int32_t& v : values) {
        expectComma(e);
        v = readNumericArgument(e);
    }
    TextFieldSpec spec;
    spec.rect = {values[0], values[1], values[2] - 1, values[3] - 1};
    spec.fontHeight = values[4];
    bool fullWidth = values[5] != 0;
    spec.fontWidth = values[6];
    e.result.number = 0;
    std::string text = e.vars.str[static_cast<size_t>(target)];
    e.platform.awaitPlayer(AwaitKind::TextField);
    for (;;) {
        FieldEnd end = e.platform.textField(spec, text);
        if (text.size() > 255) text.resize(wholeCharacters(text, 255));
        if (fullWidth && !allFullWidth(text)) {
            showMessage(e, sj("文字列入力"), sj("全て全角文字で入力してください。"), BoxButtons::Ok, BoxIcon::Warning);
            if (e.exec.closing) return;
            continue;
        }
        if (end == FieldEnd::Tab) e.result.number = 1;
        storeText(e, target, std::move(text));
        return;
    }
}

}  // namespace

void registerPromptCommands(CommandTable& t) {
    t.add("inputstr", cmdInputstr);
    t.add("input", cmdInput);
    t.add("inputnum", cmdInputnum);
    t.add("textfield", cmdTextfield);
}
