/*
 * Runs the engine with no window: loadInput checks every scripted line up front and queues it, and
 * the run then consumes that queue strictly in order. The virtual clock `now_` moves only through
 * sleepMs, which also extends the WAV file to the new time. Lines that act at once are run by
 * runImmediateLines; pointer, key, wheel and menu lines become events through pollEvent and the
 * `pending_` queue; answer and text lines are taken by the dialog methods. A run ends by throwing
 * RunEnd when the time limit passes or when the player is awaited and no input is left.
 */
#include "platform/headless/headless.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdint>
#include <vector>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "core/sjis.h"

namespace {

// Splits on spaces and tabs. A word starting with `"` runs to the last `"` of the whole line, or
// to its end if there is none, so `text "a b"` gives {"text", "a b"} and the quoted argument keeps
// its spaces.
std::vector<std::string> splitArgs(const std::string& rest) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i < rest.size()) {
        while (i < rest.size() && (rest[i] == ' ' || rest[i] == '\t')) ++i;
        if (i >= rest.size()) break;
        if (rest[i] == '"') {
            size_t end = rest.rfind('"');
            if (end <= i) end = rest.size();
            out.push_back(rest.substr(i + 1, end - i - 1));
            i = end + 1;
            continue;
        }
        size_t j = i;
        while (j < rest.size() && rest[j] != ' ' && rest[j] != '\t') ++j;
        out.push_back(rest.substr(i, j - i));
        i = j;
    }
    return out;
}

// A decimal number (digits after an optional minus sign) from min to max: a number the line's
// event cannot hold is refused with the line rather than wrapped.
bool isNumberIn(const std::string& s, long long min, long long max) {
    long long v = 0;
    const char* end = s.data() + s.size();
    auto [stop, ec] = std::from_chars(s.data(), end, v);
    return !s.empty() && ec == std::errc() && stop == end && v >= min && v <= max;
}

// Coordinates are checked to fit an int, so the later std::atoi calls on them cannot overflow.
bool isCoordinate(const std::string& s) { return isNumberIn(s, INT_MIN, INT_MAX); }
// Durations are never negative, which lets `atMs == -1` mean "no @ prefix".
bool isDuration(const std::string& s) { return isNumberIn(s, 0, LLONG_MAX); }

}  // namespace

// Besides the named keys, a lowercase letter maps to its own character code, and F1 to F12 map to
// consecutive codes from KeyF1. For example, "F5" gives KeyF1 + 4, while "A" or "F13" give
// KeyNone.
int keyFromName(const std::string& n) {
    static const std::pair<const char*, int> names[] = {
        {"Return", KeyReturn}, {"Escape", KeyEscape}, {"space", KeySpace}, {"Tab", KeyTab},
        {"Up", KeyUp}, {"Down", KeyDown}, {"Left", KeyLeft}, {"Right", KeyRight},
        {"PageUp", KeyPageUp}, {"PageDown", KeyPageDown}, {"Insert", KeyInsert}, {"Delete", KeyDelete},
        {"Home", KeyHome}, {"End", KeyEnd}, {"Control", KeyControl}, {"Shift", KeyShift}, {"Alt", KeyAlt},
    };
    for (const auto& [name, key] : names)
        if (n == name) return key;
    if (n.size() == 1 && n[0] >= 'a' && n[0] <= 'z') return n[0];
    if (n.size() >= 2 && n[0] == 'F' && isNumberIn(n.substr(1), 1, 12)) return KeyF1 + std::atoi(n.c_str() + 1) - 1;
    return KeyNone;
}

bool HeadlessPlatform::loadInput(const std::string& text, std::string& error) {
    std::istringstream in(text);
    std::string raw;
    int lineNo = 0;
    while (std::getline(in, raw)) {
        ++lineNo;
        size_t hash = raw.find('#');
        // A `#` inside a quoted text argument belongs to the text.
        size_t quote = raw.find('"');
        // The comment is cut only when the first `#` comes before the first quote. `click 3 4 # x`
        // loses its tail, while `text "a#b"` keeps the `#`.
        if (hash != std::string::npos && (quote == std::string::npos || hash < quote)) raw.resize(hash);
        std::vector<std::string> words = splitArgs(raw);
        if (words.empty()) continue;
        ScriptedLine l;
        l.lineNo = lineNo;
        if (words[0][0] == '@') {
            if (!isDuration(words[0].substr(1))) {
                error = "line " + std::to_string(lineNo) + ": '" + words[0] + "' is not @MS";
                return false;
            }
            // The prefix has already passed isDuration, so atoll reads it exactly.
            l.atMs = std::atoll(words[0].c_str() + 1);
            words.erase(words.begin());
            if (words.empty()) {
                error = "line " + std::to_string(lineNo) + ": an @MS prefix needs an event";
                return false;
            }
        }
        l.verb = words[0];
        l.args.assign(words.begin() + 1, words.end());
        const std::string& v = l.verb;
        size_t n = l.args.size();
        bool ok;
        // A click with no coordinates clicks at the last pointer position.
        if (v == "click" || v == "rclick") ok = n == 0 || (n == 2 && isCoordinate(l.args[0]) && isCoordinate(l.args[1]));
        else if (v == "move") ok = n == 2 && isCoordinate(l.args[0]) && isCoordinate(l.args[1]);
        else if (v == "wheel" || v == "menu") ok = n == 1 && isNumberIn(l.args[0], INT_MIN, INT_MAX);
        else if (v == "wait") ok = n == 1 && isDuration(l.args[0]);
        else if (v == "key" || v == "keydown" || v == "keyup") ok = n == 1 && keyFromName(l.args[0]) != KeyNone;
        else if (v == "answer") ok = n == 1 && (l.args[0] == "yes" || l.args[0] == "no" || l.args[0] == "ok" ||
                                               l.args[0] == "cancel" || l.args[0] == "retry");
        else if (v == "text" || v == "screenshot" || v == "dump") ok = n == 1;
        else if (v == "step") ok = n == 1 && (l.args[0] == "on" || l.args[0] == "off");
        else ok = false;
        if (!ok) {
            error = "line " + std::to_string(lineNo) + ": cannot understand '" + raw + "'";
            return false;
        }
        lines_.push_back(std::move(l));
    }
    return true;
}

void HeadlessPlatform::dropPendingClicks() {
    // Removes only releases and character events that were queued but not yet polled. Moves,
    // presses, wheel, key and menu events stay in the queue.
    std::erase_if(pending_, [](const Event& ev) { return ev.type == EventType::MouseUp || ev.type == EventType::Char; });
}

HeadlessPlatform::HeadlessPlatform(const WorldStart& world)
    : startDate_(world.date ? *world.date : currentLocalTime()), seed_(world.seed.value_or(kDefaultSeed)) {}

// Codes outside 1 to 511 read as not held instead of indexing outside `keys_`.
bool HeadlessPlatform::keyHeld(int key) const { return key > 0 && key < 512 && keys_[key]; }

void HeadlessPlatform::checkRealTime() const {
    auto real = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - realStart_);
    // The same RunEnd reason as the virtual limit, so callers cannot tell the two limits apart.
    if (real.count() >= maxMs_) throw RunEnd{"time-limit"};
}

void HeadlessPlatform::sleepMs(uint32_t ms) {
    int64_t to = now_ + ms;
    // Audio is written only up to the limit, so the file never runs past it. For example, with
    // `now_` at 3599998, a limit of 3600000 and a 5 ms sleep, the audio stops at 3600000 while the
    // clock reaches 3600003 and the run ends.
    if (audioFile_) writeAudioUntil(std::min(to, maxMs_));
    now_ = to;
    if (now_ >= maxMs_) throw RunEnd{"time-limit"};
    checkRealTime();
}

namespace {

void putWavHeader(std::FILE* f, uint64_t frames) {
    // Each stereo 16-bit frame takes 4 bytes. The size is clamped so that the RIFF size, 36 +
    // data, still fits in 32 bits.
    uint32_t data = static_cast<uint32_t>(std::min<uint64_t>(frames * 4, 0xffffffffu - 36));
    std::vector<uint8_t> h;
    auto tag = [&](const char* t) { h.insert(h.end(), t, t + 4); };
    auto le = [&](uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) h.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    tag("RIFF");
    le(36 + data, 4);
    tag("WAVE");
    tag("fmt ");
    le(16, 4);
    le(1, 2);       // PCM
    le(2, 2);       // stereo
    le(44100, 4);
    // Byte rate 176400 (44100 frames of 4 bytes), then block align 4 and 16 bits per sample.
    le(44100 * 4, 4);
    le(4, 2);
    le(16, 2);
    tag("data");
    le(data, 4);
    // The header is written over the first 44 bytes, and the file position returns to the end so
    // that later samples append.
    std::fseek(f, 0, SEEK_SET);
    std::fwrite(h.data(), 1, h.size(), f);
    std::fseek(f, 0, SEEK_END);
}

// The output frames of the first `ms` milliseconds of virtual time.
uint64_t framesAt(int64_t ms) { return static_cast<uint64_t>(ms) * 441 / 10; }

}  // namespace

bool HeadlessPlatform::setAudioOut(const std::string& path) {
    audioPath_ = path;
    audioTemp_ = path + ".part";
    // Samples go to `path.part`; only finishAudio renames that file to `path`.
    audioFile_ = std::fopen(audioTemp_.c_str(), "wb");
    if (!audioFile_) return false;
    audioBuffer_.resize(1 << 18);
    std::setvbuf(audioFile_, audioBuffer_.data(), _IOFBF, audioBuffer_.size());
    // A header with zero frames holds the 44 bytes in place until finishAudio writes the real
    // count.
    putWavHeader(audioFile_, 0);
    audioFrames_ = 0;
    return true;
}

void HeadlessPlatform::writeAudioUntil(int64_t to) {
    // Frames are counted from virtual time 0, so each call continues exactly where the previous
    // one stopped. A target at or before `audioFrames_` writes nothing.
    uint64_t end = framesAt(to);
    static constexpr int kChunk = 4096;
    int16_t buf[2 * kChunk];
    while (audioFrames_ < end) {
        int n = static_cast<int>(std::min<uint64_t>(end - audioFrames_, kChunk));
        // The samples are interleaved left and right, 2 * n values for n frames, and are silent
        // while no source has been started.
        if (audio_) audio_->pull(buf, n);
        else std::fill(buf, buf + 2 * n, int16_t{0});
        std::fwrite(buf, sizeof(int16_t), 2 * static_cast<size_t>(n), audioFile_);
        audioFrames_ += static_cast<uint64_t>(n);
    }
}

bool HeadlessPlatform::finishAudio() {
    if (!audioFile_) return true;
    putWavHeader(audioFile_, audioFrames_);
    // The file is closed even when flushing failed, and every failure removes the partial file, so
    // `path` appears only when complete.
    bool ok = std::fflush(audioFile_) == 0 && !std::ferror(audioFile_);
    ok = std::fclose(audioFile_) == 0 && ok;
    audioFile_ = nullptr;
    if (ok) ok = std::rename(audioTemp_.c_str(), audioPath_.c_str()) == 0;
    if (!ok) std::remove(audioTemp_.c_str());
    return ok;
}

// A file that finishAudio never completed is discarded, not left behind as `.part`.
HeadlessPlatform::~HeadlessPlatform() {
    if (audioFile_) {
        std::fclose(audioFile_);
        std::remove(audioTemp_.c_str());
    }
}

void HeadlessPlatform::awaitPlayer(AwaitKind) {
    // Untimed event lines are due only while `awaiting_` is set, and pollEvent clears it again.
    awaiting_ = true;
    runImmediateLines();
    // Both queues must be checked: a click may still have its release pending after its line is
    // gone.
    if (lines_.empty() && pending_.empty()) throw RunEnd{"input-exhausted"};
}

void HeadlessPlatform::pushPointerEvents(const ScriptedLine& l, bool right) {
    if (l.args.size() == 2) {
        // Explicit coordinates move the recorded pointer for good, and the next bare `click`
        // reuses them.
        px_ = std::atoi(l.args[0].c_str());
        py_ = std::atoi(l.args[1].c_str());
    }
    Event ev;
    ev.x = px_;
    ev.y = py_;
    ev.button = right ? MouseButton::Right : MouseButton::Left;
    ev.type = EventType::MouseMove;
    pending_.push_back(ev);
    ev.type = EventType::MouseDown;
    pending_.push_back(ev);
    ev.type = EventType::MouseUp;
    pending_.push_back(ev);
}

// Never skips a line: it stops at the first line that is not yet due (a timed line by the clock,
// an untimed one by `notBefore_`) or that needs pollEvent or a dialog.
void HeadlessPlatform::runImmediateLines() {
    while (!lines_.empty()) {
        ScriptedLine& l = lines_.front();
        if (l.atMs >= 0 && now_ < l.atMs) return;
        if (l.atMs < 0 && now_ < notBefore_) return;
        if (l.verb == "keydown" || l.verb == "keyup") {
            // The key name was checked at load, so the lookup cannot give KeyNone here.
            keys_[keyFromName(l.args[0])] = (l.verb == "keydown");
        } else if (l.verb == "step") {
            stepTicked_ = l.args[0] == "on";
        } else if (l.verb == "wait") {
            // A wait longer than the clock can count holds the next line back for good.
            int64_t ms = std::atoll(l.args[0].c_str());
            // For example, at now 1000, `wait 500` lets the next untimed line go at 1500.
            notBefore_ = ms > INT64_MAX - now_ ? INT64_MAX : now_ + ms;
        } else if (l.verb == "screenshot" || l.verb == "dump") {
            // Untimed snapshots are taken only while the player is awaited, so they capture the
            // screen the player would be looking at.
            if (!awaiting_ && l.atMs < 0) return;
            if (l.verb == "dump" && onDump) onDump(l.args[0]);
            if (l.verb == "screenshot" && onScreenshot) onScreenshot(l.args[0]);
        } else {
            return;
        }
        lines_.pop_front();
    }
}

// Only queues events: `ev` is scratch space, and pollEvent hands out the first queued event
// afterwards.
bool HeadlessPlatform::takeEvent(const ScriptedLine& l, Event& ev) {
    const std::string& v = l.verb;
    if (v == "click" || v == "rclick") {
        pushPointerEvents(l, v == "rclick");
    } else if (v == "move") {
        px_ = std::atoi(l.args[0].c_str());
        py_ = std::atoi(l.args[1].c_str());
        ev.type = EventType::MouseMove;
        ev.x = px_;
        ev.y = py_;
        pending_.push_back(ev);
    } else if (v == "wheel") {
        ev.type = EventType::Wheel;
        ev.wheel = std::atoi(l.args[0].c_str());
        ev.x = px_;
        ev.y = py_;
        pending_.push_back(ev);
    } else if (v == "key") {
        ev.type = EventType::KeyDown;
        ev.key = keyFromName(l.args[0]);
        pending_.push_back(ev);
        ev.type = EventType::KeyUp;
        pending_.push_back(ev);
    } else if (v == "menu") {
        ev.type = EventType::Menu;
        ev.menuId = std::atoi(l.args[0].c_str());
        pending_.push_back(ev);
    } else {
        // The line stays first in the queue, so events after it wait until a dialog takes it.
        return false;  // answer and text lines belong to dialogs
    }
    return true;
}

bool HeadlessPlatform::pollEvent(Event& ev) {
    checkRealTime();
    // A new line is taken only once the last line's events are all handed out. A click's move,
    // press and release therefore take three calls.
    if (pending_.empty()) {
        runImmediateLines();
        if (lines_.empty()) return false;
        const ScriptedLine& l = lines_.front();
        bool due = l.atMs >= 0 ? now_ >= l.atMs : (awaiting_ && now_ >= notBefore_);
        if (!due) return false;
        // A copy, because pop_front destroys the front line that `l` refers to, and the copy is
        // still read afterwards.
        ScriptedLine taken = l;
        Event tmp;
        if (!takeEvent(taken, tmp)) return false;
        lines_.pop_front();
        // A menu choice or a pointer move does not end a wait by itself: the wait still wants the player.
        if (taken.atMs < 0 && taken.verb != "menu" && taken.verb != "move") awaiting_ = false;
    }
    ev = pending_.front();
    pending_.pop_front();
    return true;
}

// The box is looked at after every command: a `step` line is taken as soon as it is next.
bool HeadlessPlatform::debugStepTicked() {
    runImmediateLines();
    return stepTicked_;
}

BoxAnswer HeadlessPlatform::messageBox(const std::string& caption, const std::string& text, BoxButtons buttons,
                                       BoxIcon) {
    // Shift-JIS is converted so the terminal shows readable text.
    std::fprintf(stderr, "[%s] %s\n", sjisToUtf8(caption).c_str(), sjisToUtf8(text).c_str());
    runImmediateLines();
    // Without an answer line, the box takes its first button: Yes, Retry or Ok.
    BoxAnswer fallback = (buttons == BoxButtons::YesNo) ? BoxAnswer::Yes
                         : (buttons == BoxButtons::RetryCancel) ? BoxAnswer::Retry : BoxAnswer::Ok;
    // Unlike scriptedAnswer, a box needs no pending wait for the player. "ok" and any unlisted
    // answer give Ok.
    if (!lines_.empty() && lines_.front().verb == "answer" && lines_.front().atMs < 0) {
        std::string a = lines_.front().args[0];
        lines_.pop_front();
        if (a == "yes") return BoxAnswer::Yes;
        if (a == "no") return BoxAnswer::No;
        if (a == "cancel") return BoxAnswer::Cancel;
        if (a == "retry") return BoxAnswer::Retry;
        return BoxAnswer::Ok;
    }
    // A box with a choice waits for the player: with nothing left to answer, the run ends.
    if (buttons != BoxButtons::Ok && lines_.empty()) throw RunEnd{"input-exhausted"};
    return fallback;
}

bool HeadlessPlatform::inputDialog(const std::string& caption, const std::string&, std::string& text) {
    runImmediateLines();
    if (!lines_.empty() && lines_.front().verb == "text" && lines_.front().atMs < 0) {
        // The script is UTF-8 and the engine works in Shift-JIS.
        text = utf8ToSjis(lines_.front().args[0]);
        lines_.pop_front();
        return true;
    }
    if (lines_.empty()) throw RunEnd{"input-exhausted"};
    // Cancelling leaves the next line in place for whatever comes after the dialog.
    std::fprintf(stderr, "[%s] (no text line in the input: cancelled)\n", sjisToUtf8(caption).c_str());
    return false;
}

// A dialog that cannot be cancelled waits for a `text` line: without one the run cannot go on.
bool HeadlessPlatform::promptDialog(const PromptSpec& spec, std::string& text) {
    runImmediateLines();
    // `answer cancel` presses the dialog's Cancel button.
    if (spec.cancellable && !lines_.empty() && lines_.front().verb == "answer" && lines_.front().args[0] == "cancel" &&
        lines_.front().atMs < 0) {
        lines_.pop_front();
        return false;
    }
    bool textNext = !lines_.empty() && lines_.front().verb == "text" && lines_.front().atMs < 0;
    if (!textNext && !spec.cancellable) {
        std::fprintf(stderr, "[%s] (no text line in the input for a dialog that needs one)\n",
                     sjisToUtf8(spec.caption).c_str());
        throw RunEnd{"input-exhausted"};
    }
    // From here on, inputDialog either takes the text line or, for a dialog that can be cancelled,
    // cancels.
    return inputDialog(spec.caption, spec.prompt, text);
}

// The save/load dialog: a `text "N"` line chooses line N (from 1) and presses OK; anything else
// (`answer cancel`) cancels it.
bool HeadlessPlatform::slotDialog(const std::string& caption, const std::string&, const std::vector<std::string>& items,
                                  int& selected) {
    runImmediateLines();
    if (lines_.empty()) throw RunEnd{"input-exhausted"};
    ScriptedLine l = lines_.front();
    // A timed line is never taken by the dialog; it cancels the dialog and stays queued.
    if (l.atMs >= 0) return false;
    if (l.verb != "text" && l.verb != "answer") {
        std::fprintf(stderr, "[%s] (no text line in the input: cancelled)\n", sjisToUtf8(caption).c_str());
        return false;
    }
    lines_.pop_front();
    if (l.verb == "answer") return false;
    int n = std::atoi(l.args[0].c_str());
    // For example, `text "2"` with three items selects index 1. An out-of-range number is consumed
    // and cancels the dialog.
    if (n < 1 || n > static_cast<int>(items.size())) return false;
    selected = n - 1;
    return true;
}

// A confirmation drawn by the engine takes an `answer` line that is next, as a box would.
bool HeadlessPlatform::scriptedAnswer(BoxAnswer& answer) {
    runImmediateLines();
    // Taken only while the player is awaited and any `wait` has passed, just as an untimed event
    // line would be.
    if (!awaiting_ || lines_.empty() || lines_.front().verb != "answer" || lines_.front().atMs >= 0 || now_ < notBefore_)
        return false;
    const std::string a = lines_.front().args[0];
    lines_.pop_front();
    awaiting_ = false;
    // Only yes and no keep their meaning; ok, retry and cancel all give Cancel.
    answer = a == "yes" ? BoxAnswer::Yes : a == "no" ? BoxAnswer::No : BoxAnswer::Cancel;
    return true;
}

void HeadlessPlatform::showFatalError(const std::string& caption, const std::string& text) {
    // Written straight to stderr with no wait for input, so a scripted run still ends.
    std::fprintf(stderr, "%s: %s\n", sjisToUtf8(caption).c_str(), sjisToUtf8(text).c_str());
}
