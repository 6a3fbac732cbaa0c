// Image tags: "<filters>:attributes;name", the file lookup behind them, and the image-loading
// settings (transmode, jpegmode, noloaderror, spi).
#include <algorithm>
#include <cstring>

#include "archive/resources.h"
#include "graphics/graphics.h"
#include "platform/game_files.h"
#include "core/sjis.h"
#include "script/dispatch.h"
#include "script/reader.h"
#include "engine/engine.h"
#include "graphics/decode/picture.h"
#include "platform/memory_budget.h"

namespace {

// loadImageTag cuts every tag to this many characters first, so a longer tag is parsed and
// compared with the cached tag as its first 511 characters.
constexpr size_t maxTagLength = 511;

// No return: the parsers call this in the middle of a scan and need no fallback value after it.
[[noreturn]] void tagError(Engine& e) { fatalScriptError(e, "タグエラー", "タグの指定がおかしいです。"); }

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Decimal digits at tag[i] (an optional sign first when signed); at most 9 digits count.
int32_t tagNumber(const std::string& tag, size_t& i) {
    int64_t v = 0;
    int digits = 0;
    // Digits past the ninth are consumed but ignored: "1234567890" gives 123456789, with i left
    // after all ten. Nine digits always fit an int32_t. With no digit at tag[i], the result is 0
    // and i does not move.
    while (i < tag.size() && isDigit(tag[i])) {
        if (digits++ < 9) v = v * 10 + (tag[i] - '0');
        ++i;
    }
    return static_cast<int32_t>(v);
}

// The colour factors scale each channel by n/255, so the default 255 leaves a channel as it is.
struct Filters {
    int32_t brightness = -1;  // -1: none
    bool colour = false;
    int32_t r = 255, g = 255, b = 255;
};

// Parses the "<...>" section. On entry i is at '<'; on return it is just past '>'. Blanks, tabs
// and commas separate items, so "<B128, RGB255,0,0>" sets brightness 128 and keeps only red. An
// unknown letter, or a tag that ends before '>', is a tag error.
void readFilters(Engine& e, const std::string& tag, size_t& i, Filters& f) {
    ++i;  // '<'
    for (;;) {
        while (i < tag.size() && (tag[i] == ' ' || tag[i] == '\t' || tag[i] == ',')) ++i;
        if (i >= tag.size()) tagError(e);
        char c = tag[i];
        if (c == '>') {
            ++i;
            return;
        }
        if (c == 'B' || c == 'b') {
            ++i;
            f.brightness = tagNumber(tag, i);
        } else if (c == 'R' || c == 'r') {
            ++i;
            // 'R' must be followed by "gb" in any case, and the three numbers must be separated by
            // single commas with nothing else between them.
            if (i + 1 >= tag.size() || (tag[i] != 'g' && tag[i] != 'G') || (tag[i + 1] != 'b' && tag[i + 1] != 'B'))
                tagError(e);
            i += 2;
            f.colour = true;
            f.r = tagNumber(tag, i);
            if (i >= tag.size() || tag[i] != ',') tagError(e);
            ++i;
            f.g = tagNumber(tag, i);
            if (i >= tag.size() || tag[i] != ',') tagError(e);
            ++i;
            f.b = tagNumber(tag, i);
        } else {
            tagError(e);
        }
    }
}

// "/cells,delay,animMode" with delay a number or "<d1,d2,...>".
void readCells(Engine& e, ImageSurface& s, const std::string& tag, size_t& i) {
    ++i;  // '/'
    // At least one cell: "/0,..." still gives a one-cell picture.
    s.cellCount = std::max(1, tagNumber(tag, i));
    if (i >= tag.size() || tag[i] != ',') tagError(e);
    ++i;
    if (i < tag.size() && tag[i] == '<') {
        ++i;
        // A delay of -1 tells cellDelay in scene.cpp to read the per-cell list. For example,
        // "/3,<100,200,300>,0" gives the list {100,200,300}.
        s.cellDelay = -1;
        s.cellDelays.clear();
        for (int32_t k = 0; k < s.cellCount; ++k) {
            while (i < tag.size() && !isDigit(tag[i])) ++i;
            if (i >= tag.size()) tagError(e);
            s.cellDelays.push_back(tagNumber(tag, i));
        }
        if (i >= tag.size() || tag[i] != '>') tagError(e);
        ++i;
    } else {
        s.cellDelay = tagNumber(tag, i);
    }
    if (i >= tag.size() || tag[i] != ',') tagError(e);
    ++i;
    s.animMode = tagNumber(tag, i);
    // advanceCell changes a cell only after this many milliseconds, so a picture with no animation
    // stays on its cell.
    if (s.animMode == AnimNone) s.cellDelay = 0xFFFFFF;
    s.animStart = e.platform.nowMs();
}

// The attribute section after ':' up to ';'. Returns the mask tag of ":m" (empty when none).
// A text sprite (":s") is made completely here; textSprite tells the caller that loading is over.
std::string readAttributes(Engine& e, ImageSurface& s, const std::string& tag, size_t& i, bool& textSprite) {
    // On entry i is at ':'. Only the first letter after the blanks picks the mode; the rest, up to
    // ';', is searched only for a '/' cell section.
    ++i;  // ':'
    while (i < tag.size() && (tag[i] == ' ' || tag[i] == '\t')) ++i;
    std::string mask;
    char c = i < tag.size() ? tag[i] : '\0';
    switch (c) {
    case 'a': s.mode = ModeAlpha; ++i; break;
    case 'c': s.mode = ModeCopy; ++i; break;
    case 'l': s.mode = ModeLeftUp; ++i; break;
    case 'r': s.mode = ModeRightUp; ++i; break;
    case '#': {
        int32_t rgb = readColour(e, tag.c_str() + i + 1);
        s.mode = ModeColorKey;
        s.keyRed = (rgb >> 16) & 0xFF;
        s.keyGreen = (rgb >> 8) & 0xFF;
        s.keyBlue = rgb & 0xFF;
        // Skips the '#' and the six characters after it.
        i += 7;
        break;
    }
    case '!':
        ++i;
        s.mode = ModeColorKey;
        s.keyIndex = tagNumber(tag, i);
        break;
    case 'm':
        // The mask name runs up to '/' or ';'. The colour picture is loaded as a plain copy, and
        // applyMask later turns the pair into an alpha picture.
        ++i;
        while (i < tag.size() && tag[i] != '/' && tag[i] != ';') mask += tag[i++];
        s.mode = ModeCopy;
        break;
    case 's':
        // Text sprites read their own rest of the tag from just after the 's'. The file name is
        // never reached, so the caller must stop when textSprite is set.
        loadTextSpriteTag(e, s, tag, i + 1);
        textSprite = true;
        return mask;
    default:
        break;
    }
    // Unknown characters before ';' are skipped, so only '/' cell sections take effect here.
    while (i < tag.size() && tag[i] != ';') {
        if (tag[i] == '/') readCells(e, s, tag, i);
        else ++i;
    }
    if (i < tag.size()) ++i;  // ';' (a tag without one has an empty name)
    return mask;
}

// Used when placeholderOnMissing is set: a missing file then loads as a 2x2 24-bit picture instead
// of raising an error.
void makePlaceholder(ImageSurface& s) { s.dib.create(2, 2, 24); }

// Finds and decodes the named file. Missing files end in an error unless a setting silences it;
// false when loading gave up silently (nothing more is done with the tag then).
bool loadFile(Engine& e, ImageSurface& s, const std::string& name) {
    Graphics& g = e.gfx;
    // The name is logged before the read, so missing files are recorded too.
    e.fileLog.insert(fileLogKey(name));
    std::optional<std::vector<char>> bytes = readResource(e, name);
    if (!bytes) {
        if (g.placeholderOnMissing) {
            makePlaceholder(s);
            return true;
        }
        // With jpegmode or noloaderror a missing file returns false silently.
        // loadImageTagJpegAware can then retry it under a jpg name.
        if (!g.jpegFallback && !g.quietLoad)
            fatalSjis(e, sj("ロードエラー"), sj("ファイル") + name + sj("を開けません。"));
        return false;
    }
    std::string why;
    if (decodePicture(s, name, *bytes, why)) return true;
    s.dib.release();
    if (why == "unknown picture format") {
        // Other formats are decoded by the image plug-ins registered with `spi`.
        if (g.imageLibrary && g.imageLibrary(e, s, name, *bytes)) return true;
        // Returns true even when no plug-in decoded the file. The picture is then unloaded, so
        // loadImageTag still stops with its load error unless jpegmode is on.
        if (!g.jpegFallback && !g.quietLoad)
            fatalSjis(e, sj("ロードエラー"), sj("ファイル") + name + sj("を開けません。"));
        return true;
    }
    // Lower-cased extension: "bg.JPG" gives "jpg". With no '.', rfind's npos plus one wraps to 0
    // and the whole name is compared.
    std::string ext = lowerAscii(name.substr(std::min(name.size(), name.rfind('.') + 1)));
    if (ext == "jpg" || ext == "jpeg") fatalScriptError(e, "エラー", "JPEGがロード出来ません。OLEが使えません");
    fatalSjis(e, sj("ロードエラー"), sj("画像ファイル") + name + sj("が壊れています：") + sj(why));
}

// Puts the mask picture beside the colour picture, making an alpha picture.
void applyMask(Engine& e, ImageSurface& s, const std::string& maskTag) {
    // Checked before anything else, so a multi-cell mask tag is an error even when the colour file
    // failed to load.
    if (s.cellCount > 1)
        fatalScriptError(e, "エラー", "画像指定タグ:mファイル名のときは複数セル画像はサポートしていません。");
    if (!s.loaded()) return;
    ImageSurface mask;
    loadImageTagJpegAware(e, mask, maskTag);
    mask.mode = ModeCopy;
    ImageSurface colour;
    colour.dib = std::move(s.dib);
    int w = colour.dib.width, h = colour.dib.height;
    // The doubled picture is charged to the memory budget before it is created. It is twice the
    // colour width and 24 bits per pixel.
    claimMemory(static_cast<size_t>(Surface::strideFor(w * 2, 24)) * static_cast<size_t>(h));
    s.dib.create(w * 2, h, 24);
    // The colour goes to the left half. The mask is drawn at x = w and clipped to the right half,
    // so it cannot spill over the colour. A mask that fails to load leaves the right half as
    // create made it.
    drawImage(colour, s.dib, nullptr, 0, 0, w * 2, h);
    if (mask.loaded()) {
        Rect right{w, 0, 2 * w - 1, h - 1};
        drawImage(mask, s.dib, &right, w, 0, w * 2, h);
    }
    s.mode = ModeAlpha;
}

void applyFilters(Engine& e, ImageSurface& s, const Filters& f) {
    if (f.brightness < 0 && !f.colour) return;
    Surface& d = s.dib;
    // Only the colour filter needs 24 bits; brightness alone is also allowed on palette pictures.
    if (f.colour && d.bitsPerPixel != 24)
        fatalScriptError(e, "エラー", "フルカラー画像以外ではフィルタはかけられません");
    // Scales v by n/255, capped at 255. For example, v = 200 with n = 128 gives 100, and with n =
    // 510 gives 400, capped to 255.
    auto scale = [](int v, int32_t n) { return static_cast<uint8_t>(std::min<int64_t>(255, int64_t(v) * n / 255)); };
    if (d.bitsPerPixel != 24) {
        // Palette pictures: the brightness applies to the colours, never to the index rows.
        for (uint32_t& c : d.palette)
            c = uint32_t(scale(c >> 16 & 0xFF, f.brightness)) << 16 | uint32_t(scale(c >> 8 & 0xFF, f.brightness)) << 8 |
                scale(c & 0xFF, f.brightness);
        return;
    }
    // Only the visible colour half is filtered, so an alpha picture's mask half stays untouched.
    int w = std::min(s.visibleWidth(), d.width);
    for (int y = 0; y < d.height; ++y) {
        uint8_t* p = d.row(y);
        for (int x = 0; x < w; ++x, p += 3) {
            if (f.brightness >= 0)
                for (int k = 0; k < 3; ++k) p[k] = scale(p[k], f.brightness);
            if (f.colour) {
                // Pixels are stored blue, green, red, so p[0] takes the blue factor. Brightness
                // and colour both apply and multiply together.
                p[0] = scale(p[0], f.b);
                p[1] = scale(p[1], f.g);
                p[2] = scale(p[2], f.r);
            }
        }
    }
}

void cmdTransmode(Engine& e) {
    std::string word = readToken(e);
    // An unknown word leaves the default mode unchanged. The default applies to tags loaded after
    // this command.
    if (word == "leftup") e.gfx.defaultMode = ModeLeftUp;
    else if (word == "copy") e.gfx.defaultMode = ModeCopy;
    else if (word == "alpha") e.gfx.defaultMode = ModeAlpha;
}

// These commands only turn their settings on; nothing here turns them off.
void cmdJpegmode(Engine& e) { e.gfx.jpegFallback = true; }
void cmdNoloaderror(Engine& e) { e.gfx.quietLoad = true; }

void cmdSpi(Engine& e) {
    std::string entry = lowerAscii(readStringArgument(e));
    // At most 50 plug-in entries, stored lower-cased.
    if (e.gfx.imagePlugins.size() >= 50) fatalScriptError(e, "エラー", "SPI設定が多すぎます。");
    e.gfx.imagePlugins.push_back(entry);
}

}  // namespace

void loadImageTag(Engine& e, ImageSurface& s, const std::string& fullTag) {
    std::string tag = fullTag.substr(0, std::min(fullTag.size(), maxTagLength));
    // A text sprite naming a string variable is drawn again: the variable may have changed.
    bool variableText = s.premultiplied && tag.find('$') != std::string::npos;
    // The same tag already loaded is not decoded again: only the animation goes back to cell 0,
    // and filters and masks applied earlier stay as they are.
    if (s.loaded() && s.tag == tag && !variableText) {
        s.currentCell = 0;
        return;
    }
    // Cleared before parsing, so a tag that fails leaves no picture from the previous tag behind.
    s.reset();
    s.tag = tag;
    s.mode = e.gfx.defaultMode;
    // A '*' tag loads no file: it becomes a 1x1 left-up picture so that it counts as loaded, which
    // animationTick requires before it asks the layer plug-in.
    if (!tag.empty() && tag[0] == '*') {
        s.dib.create(1, 1, 24);
        s.mode = ModeLeftUp;
        return;
    }
    size_t i = 0;
    Filters filters;
    // The sections come in this order: filters, attributes, then the name, as in
    // "<B128>:a/2,100,0;pic.bmp".
    if (i < tag.size() && tag[i] == '<') readFilters(e, tag, i, filters);
    std::string mask;
    bool textSprite = false;
    if (i < tag.size() && tag[i] == ':') mask = readAttributes(e, s, tag, i, textSprite);
    if (textSprite) return;
    // The file name is everything after the attribute section's ';'.
    if (!loadFile(e, s, tag.substr(i))) return;
    if (!mask.empty()) applyMask(e, s, mask);
    if (!s.loaded()) {
        if (!e.gfx.jpegFallback) fatalScriptError(e, "エラー", "ロード失敗!");
        return;
    }
    // Filters run after the mask, and applyFilters touches only the visible half, so the mask is
    // never filtered.
    applyFilters(e, s, filters);
}

void loadImageTagJpegAware(Engine& e, ImageSurface& s, const std::string& tag) {
    loadImageTag(e, s, tag);
    if (!e.gfx.jpegFallback || s.loaded()) return;
    std::string changed = tag;
    size_t dot = changed.rfind('.');
    if (dot != std::string::npos) {
        // Only lower-case letters that match "bmp" position by position are replaced: "a.bmp"
        // becomes "a.jpg", while "a.BMP" and "a.png" are unchanged. They are still loaded again.
        const char from[3] = {'b', 'm', 'p'}, to[3] = {'j', 'p', 'g'};
        for (size_t k = 0; k < 3 && dot + 1 + k < changed.size(); ++k)
            if (changed[dot + 1 + k] == from[k]) changed[dot + 1 + k] = to[k];
    }
    loadImageTag(e, s, changed);
    // A second failure is fatal even with jpegmode on.
    if (!s.loaded()) fatalSjis(e, sj("ロードエラー(JPEGMODE)"), changed);
}

void registerImageCommands(CommandTable& t) {
    t.add("transmode", cmdTransmode);
    t.add("jpegmode", cmdJpegmode);
    t.add("noloaderror", cmdNoloaderror);
    t.add("spi", cmdSpi);
}
