// Movies: `avi`, `mpegplay`, `mpegplay2` and `movie`. The picture is decoded a frame at a time and
// drawn over the window's picture at the movie's rectangle when the frame's time comes on the movie's
// clock: in a window whose sound card plays the movie's sound, the sound the card has played; else
// the platform clock (the virtual clock headless, which also pulls the mixer, so picture and sound
// keep step there too). The sound plays through the mixer at the music volume. A blocking movie runs
// its own wait loop; an asynchronous one is moved on by the 30 ms timer.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "archive/archive.h"
#include "core/sjis.h"
#include "script/reader.h"
#include "script/values.h"
#include "script/variables.h"
#include "sound/sound.h"
#include "window/window.h"

namespace {

void deleteTempFile(Engine& e, MovieState& mv) {
    const std::string& p = mv.tempPath;
    if (!p.empty() && !e.tempDir.empty() && p.compare(0, e.tempDir.size() + 1, e.tempDir + "/") == 0)
        ::unlink(p.c_str());
    mv.tempPath.clear();
}

// The file a movie plays: the loose file, held open as the file gate found it and named through its
// descriptor (`fd`), so the decoder reads that very file whatever the folder holds by then; or the
// archive entry extracted into the temporary folder. Empty when the name is found nowhere and
// `noloaderror` is in force.
std::string resolveMovie(Engine& e, const std::string& name, bool& extracted, int& fd) {
    extracted = false;
    fd = -1;
    std::string path;
    UniqueFd file;
    if (e.files.open(name, file) == FileStatus::ok) {
        fd = file.release();
        path = "/proc/self/fd/" + std::to_string(fd);
    } else {
        path = extractToTemp(e, name);
        extracted = !path.empty();
    }
    if (path.empty() && !e.gfx.quietLoad)
        fatalSjis(e, sj("ロードエラー"), sj("ファイル") + name + sj("を開けません。"));
    return path;
}

void closeMovieFile(MovieState& mv) {
    if (mv.file >= 0) ::close(mv.file);
    mv.file = -1;
}

// Converts the current picture into the movie's rectangle and shows it.
void showFrame(Engine& e, MovieState& mv) {
    Rect r = pasteMovieFrame(mv, e.screen.windowPicture);
    if (!r.empty()) presentToWindow(e, e.screen.windowPicture, r);
}

// The pass's next picture is due `ms` after its start: has the platform clock reached it?
bool reached(const MovieState& mv, double ms, uint32_t now) {
    return static_cast<double>(static_cast<int32_t>(now - mv.startMs)) >= ms;
}

// The next pass of a looping movie: picture and sound from the start together, at the moment the
// last pass ended, so that neither drifts from the other however many times it loops.
bool restartPass(Engine& e, MovieState& mv) {
    if (!mv.video->rewind()) return false;
    mv.lastShown = mv.framePending = false;
    const uint64_t soundStart = e.sound.mixer->setStream(StreamMovie, mv.video->openSound());
    // On the sound card's clock the pass starts when its sound is heard: after what the mixer had
    // already handed over when the last pass ended.
    mv.startMs = mv.soundClock ? mixerMs(soundStart) : mv.passEndsMs;
    return true;
}

// Shows the picture whose time has come; a picture whose successor is due as well is late and is
// skipped, so a movie that fell behind catches up at once. False when the movie is over (not
// looping): its last picture has stayed for its length.
bool advanceMovie(Engine& e) {
    MovieState& mv = e.sound.movie;
    if (!mv.video) return false;
    if (mv.held) return true;
    const uint32_t now = movieNowMs(e, mv);
    for (int guard = 0; guard < 1000; ++guard) {
        if (mv.lastShown) {
            if (static_cast<int32_t>(now - mv.passEndsMs) < 0) return true;
            if (!mv.loop || !restartPass(e, mv)) return false;
        }
        if (!mv.framePending) {
            if (!mv.video->next()) return false;  // a pass without a single picture
            mv.framePending = true;
        }
        const double due = mv.video->seconds() * 1000.0;
        if (!reached(mv, due, now)) return true;
        const double following = mv.video->followingSeconds();
        if (std::isfinite(following) && reached(mv, following * 1000.0, now)) {
            ++mv.droppedPictures;
        } else {
            showFrame(e, mv);
            ++mv.shownPictures;
        }
        mv.framePending = false;
        if (!std::isfinite(following)) {
            mv.lastShown = true;
            mv.passEndsMs = mv.startMs + static_cast<uint32_t>(std::max(due + mv.video->frameSeconds() * 1000.0, 0.0));
        }
    }
    return true;
}

// When the movie next has something to do on the platform clock (0: nothing it waits for).
uint32_t nextFrameDue(Engine& e, const MovieState& mv) {
    if (!mv.video || mv.held) return 0;
    uint32_t due;
    if (mv.lastShown) due = mv.passEndsMs;
    else if (mv.framePending) due = mv.startMs + static_cast<uint32_t>(std::max(mv.video->seconds() * 1000.0, 0.0));
    else return 0;
    if (!mv.soundClock) return due;
    // From the sound card's clock to the platform's: as far ahead of now.
    return e.platform.nowMs() + (due - movieNowMs(e, mv));
}

struct MovieSpec {
    int x = 0, y = 0, width = 0, height = 0;
    bool loop = false, click = false, async = false;
};

// Opens the movie and starts its sound; false (nothing playing, the temporary copy gone) when the
// file holds no video this engine decodes.
bool startMovie(Engine& e, const std::string& name, const std::string& path, bool extracted, int fd, const MovieSpec& spec) {
    stopMovie(e);
    MovieState& mv = e.sound.movie;
    mv.tempPath = extracted ? path : "";
    mv.file = fd;
    std::string why;
    mv.video = MovieVideo::open(MovieInput{path, nullptr}, why);
    if (!mv.video) {
        std::fprintf(stderr, "velmora: the movie %s cannot be played: %s\n", sjisToUtf8(name).c_str(), why.c_str());
        deleteTempFile(e, mv);
        closeMovieFile(mv);
        return false;
    }
    mv.name = name;
    mv.x = spec.x;
    mv.y = spec.y;
    // A rectangle larger than any picture is cut to the largest a movie may have.
    mv.width = std::min(spec.width > 0 ? spec.width : e.screen.screenWidth, kMaxMovieSide);
    mv.height = std::min(spec.height > 0 ? spec.height : e.screen.screenHeight, kMaxMovieSide);
    mv.loop = spec.loop;
    mv.click = spec.click;
    mv.async = spec.async;
    mv.framePending = false;
    // The movie is drawn over what the window shows (the scene, when nothing was shown yet).
    Surface& shown = e.screen.windowPicture;
    if (!shown.loaded()) shown = e.screen.displaySurface;
    if (shown.width != e.screen.screenWidth || shown.height != e.screen.screenHeight)
        shown.create(e.screen.screenWidth, e.screen.screenHeight);
    Mixer& m = *e.sound.mixer;
    m.setStreamLevel(StreamMovie, levelOfAttenuation(e.window.musicAttenuation));
    // Not looped by itself: a looping movie starts its sound again with its pictures.
    std::unique_ptr<AudioStream> sound = mv.video->openSound();
    // With its sound played by a sound card, the movie keeps its pictures to the sound the card has
    // played; otherwise (no sound, no card, headless) to the platform clock.
    uint64_t played;
    mv.soundClock = sound && e.platform.audioPlayedFrames(played);
    const uint64_t soundStart = m.setStream(StreamMovie, std::move(sound));
    mv.path = path;
    mv.playing = true;
    mv.lastShown = mv.held = false;
    mv.shownPictures = mv.droppedPictures = 0;
    mv.startMs = mv.soundClock ? mixerMs(soundStart) : e.platform.nowMs();
    advanceMovie(e);
    return true;
}

// The wait of a blocking movie: until its end, a click when clicking ends it, or a reset or close.
void playBlocking(Engine& e) {
    MovieState& mv = e.sound.movie;
    InputState& in = e.input;
    in.leftClicked = false;
    while (advanceMovie(e)) {
        if (e.exec.resetRequested || e.exec.closing) break;
        pumpIdle(e, nextFrameDue(e, mv));
        if (mv.click && in.leftClicked) break;
    }
    stopMovie(e);
}

// `avi` and `mpegplay`: file, click flag; the whole screen.
bool playWholeScreen(Engine& e, const std::string& name, bool click) {
    bool extracted;
    int fd;
    std::string path = resolveMovie(e, name, extracted, fd);
    if (path.empty()) return false;
    MovieSpec spec;
    spec.click = click;
    if (!startMovie(e, name, path, extracted, fd, spec)) return false;
    playBlocking(e);
    return true;
}

void cmdAvi(Engine& e) {
    std::string name = readStringArgument(e);
    expectComma(e);
    bool click = readNumericArgument(e) != 0;
    playWholeScreen(e, name, click);
}

void cmdMpegplay(Engine& e) {
    std::string name = readStringArgument(e);
    expectComma(e);
    bool click = readNumericArgument(e) != 0;
    playWholeScreen(e, name, click);
    e.input.leftClicked = false;
}

void cmdMpegplay2(Engine& e) {
    int32_t v = readNumberVariable(e, "mpegplay2の第一引数は数字変数です。");
    expectComma(e);
    std::string name = readStringArgument(e);
    expectComma(e);
    bool click = readNumericArgument(e) != 0;
    bool played = playWholeScreen(e, name, click);
    storeUnclamped(e, v, played ? 1 : 0);
    e.input.leftClicked = false;
}

void cmdMovie(Engine& e) {
    skipBlanks(e);
    const int32_t at = e.src.scriptPos;
    char c = peek(e);
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_') {
        std::string word = readToken(e);
        if (word == "stop") {
            stopMovie(e);
            return;
        }
        if (e.sound.movie.video) fatalScriptError(e, "エラー", "movie命令への指定が間違っています。");
        e.src.scriptPos = at;  // a string alias names the file
    }
    std::string name = readStringArgument(e);
    MovieSpec spec;
    while (acceptComma(e)) {
        std::string option = readToken(e);
        if (option == "pos" || option == "position") {
            int32_t* to[4] = {&spec.x, &spec.y, &spec.width, &spec.height};
            for (int32_t* p : to) {
                expectComma(e);
                *p = readNumericArgument(e);
            }
        } else if (option == "click") {
            spec.click = true;
        } else if (option == "loop") {
            spec.loop = true;
        } else if (option == "async") {
            spec.async = true;
        } else {
            fatalScriptError(e, "エラー", "movie命令に与えるパラメータが間違っています。");
        }
    }
    bool extracted;
    int fd;
    std::string path = resolveMovie(e, name, extracted, fd);
    if (path.empty()) return;
    if (!startMovie(e, name, path, extracted, fd, spec)) return;
    if (spec.async) return;
    playBlocking(e);
    e.input.leftClicked = false;
}

}  // namespace

void stopMovie(Engine& e) {
    MovieState& mv = e.sound.movie;
    if (!mv.video && mv.tempPath.empty() && mv.file < 0) return;
    const bool shown = mv.playing;
    mv.video.reset();
    e.sound.mixer->setStream(StreamMovie, nullptr);
    deleteTempFile(e, mv);
    closeMovieFile(mv);
    mv.playing = mv.async = mv.loop = mv.click = false;
    mv.framePending = mv.lastShown = mv.held = mv.soundClock = false;
    mv.path.clear();
    mv.name.clear();
    mv.frame.clear();
    // The scene comes back where the movie was.
    if (shown && e.screen.displaySurface.loaded())
        presentToWindow(e, e.screen.displaySurface, {0, 0, e.screen.screenWidth - 1, e.screen.screenHeight - 1});
}

void movieTimerWork(Engine& e) {
    MovieState& mv = e.sound.movie;
    if (mv.video && mv.async && !advanceMovie(e)) stopMovie(e);
}

const Surface* movieWindowPicture(const Engine& e) {
    return e.sound.movie.playing ? &e.screen.windowPicture : nullptr;
}

void registerMovieCommands(CommandTable& t) {
    t.add("avi", cmdAvi);
    t.add("mpegplay", cmdMpegplay);
    t.add("mpegplay2", cmdMpegplay2);
    t.add("movie", cmdMovie);
}
