// createdebugwindow, debuglog, chkdbg and grptest.
#include <algorithm>
#include <cstdio>

#include "archive/resources.h"
#include "core/sjis.h"
#include "debug/aids.h"
#include "engine/engine.h"
#include "graphics/decode/picture.h"
#include "graphics/drawing.h"
#include "script/dispatch.h"
#include "script/reader.h"
#include "script/variables.h"

namespace {

// The area grptest shows and analyses.
constexpr int analysedWidth = 640, analysedHeight = 480;

void cmdCreatedebugwindow(Engine& e) { openDebugWindow(e); }

// Any nonzero argument turns the trace on; 0 turns it off.
void cmdDebuglog(Engine& e) { e.debug.trace = readNumericArgument(e) != 0; }

void cmdChkdbg(Engine& e) {
    int32_t v = readNumberVariable(e, "chkdbgの第一引数は数字変数です。");
    // The stored value is 1 when a file with this name exists and 0 otherwise.
    storeUnclamped(e, v, e.files.exists("40396152") ? 1 : 0);
}

void cmdGrptest(Engine& e) {
    std::string name = readStringArgument(e);
    std::optional<std::vector<char>> bytes = readResource(e, name);
    ImageSurface pic;
    std::string why;
    // A missing resource and a picture that fails to decode give the same message, and nothing is
    // drawn.
    if (!bytes || !decodePicture(pic, name, *bytes, why)) {
        std::fprintf(stderr, "velmora: grptest: cannot read the picture \"%s\"\n", sjisToUtf8(name).c_str());
        return;
    }
    // Converted to 24-bit first, because blit() and the histogram read three bytes a pixel.
    Surface colour = as24Bit(pic.dib);
    // Shown at the top left of the window, over what it showed.
    Surface& shown = e.screen.windowPicture;
    // create() zeroes the pixels, so when the size changes, what the window showed before is lost.
    if (shown.width != e.screen.screenWidth || shown.height != e.screen.screenHeight)
        shown.create(e.screen.screenWidth, e.screen.screenHeight);
    int w = std::min({colour.width, analysedWidth, shown.width});
    int h = std::min({colour.height, analysedHeight, shown.height});
    blit(colour, 0, 0, shown, 0, 0, w, h);
    presentToWindow(e, shown, {0, 0, w - 1, h - 1});
    std::string report = histogramReport(name, differenceHistogram(colour));
    // Beside the game's other written files: the save folder (the game folder unless told otherwise).
    FileStatus s = e.saveFiles.write("out.txt", report.data(), report.size());
    // A refused write is not reported; any other failure is.
    if (s != FileStatus::ok && !isRefusal(s)) std::fprintf(stderr, "velmora: grptest: cannot write \"out.txt\"\n");
}

}  // namespace

// Walking storage rows from height - rows up to the last one covers the top `rows` rows of the
// picture, lowest first. previous carries over from row to row. Example: blue bytes 10 then 4 give
// differences 10 and -6, counted in bins 265 and 249.
DifferenceHistogram differenceHistogram(const Surface& p) {
    DifferenceHistogram h{};
    int w = std::min(p.width, analysedWidth), rows = std::min(p.height, analysedHeight);
    int previous[3] = {0, 0, 0};
    // The top rows shown, in memory order: the lowest of them first, as the picture is stored.
    for (int r = p.height - rows; r < p.height; ++r) {
        const uint8_t* row = p.pixels.data() + static_cast<size_t>(r) * static_cast<size_t>(p.stride);
        for (int x = 0; x < w; ++x) {
            for (int c = 0; c < 3; ++c) {
                int v = row[x * 3 + c];
                ++h[static_cast<size_t>(v - previous[c] + 255)];
                previous[c] = v;
            }
        }
    }
    return h;
}

std::string histogramReport(const std::string& name, const DifferenceHistogram& h) {
    // The name is written in its Shift-JIS bytes, as the engine holds it.
    std::string out = "\"" + name + "\" " + sj("解析結果") + "\r\n";
    for (size_t i = 0; i < h.size(); ++i)
        if (h[i] != 0) out += std::to_string(static_cast<int>(i) - 255) + " = " + std::to_string(h[i]) + "\r\n";
    return out;
}

void registerDebugCommands(CommandTable& t) {
    t.add("createdebugwindow", cmdCreatedebugwindow);
    t.add("debuglog", cmdDebuglog);
    t.add("chkdbg", cmdChkdbg);
    t.add("grptest", cmdGrptest);
}
