// The authoring commands: bitmap files made for the game's author, written only inside the game
// folder through its gate (aside, then renamed over the old file): bw2a, bw2a2 and bw2a3 (a picture
// on black and on white becomes colour beside mask), bmpcut, chainbmp, createdummy, font2bmp, and
// convgif, which loads a picture into the background.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "archive/resources.h"
#include "core/sjis.h"
#include "engine/engine.h"
#include "graphics/decode/bmp.h"
#include "graphics/decode/picture.h"
#include "graphics/drawing.h"
#include "graphics/glyph_drawing.h"
#include "graphics/graphics.h"
#include "platform/memory_budget.h"
#include "script/dispatch.h"
#include "script/reader.h"

namespace {

void say(const std::string& command, const std::string& what, const std::string& nameSjis) {
    std::fprintf(stderr, "velmora: %s: %s \"%s\"\n", command.c_str(), what.c_str(), sjisToUtf8(nameSjis).c_str());
}

// A 24-bit picture of the game folder; false (and a line on standard error) when there is none.
bool readPicture(Engine& e, const std::string& command, const std::string& name, Surface& out) {
    Surface s;
    if (loadBmpFile(s, e.files, name)) out = as24Bit(s);
    if (out.loaded()) return true;
    say(command, "cannot read the picture", name);
    return false;
}

// The picture written into the game folder (refusals are reported by the gate itself).
bool writePicture(Engine& e, const std::string& command, const Surface& s, const std::string& name) {
    std::vector<uint8_t> bytes = encodeBmp(s);
    FileStatus st = e.files.write(name, bytes.data(), bytes.size());
    if (st != FileStatus::ok && !isRefusal(st)) say(command, "cannot write", name);
    return st == FileStatus::ok;
}

Surface blankPicture(int64_t w, int64_t h, uint8_t grey) {
    claimMemory(static_cast<size_t>(Surface::strideFor(static_cast<int>(w), 24)) * static_cast<size_t>(h));
    Surface s;
    s.create(static_cast<int>(w), static_cast<int>(h));
    s.fill(grey, grey, grey);
    return s;
}

// Colour beside mask from the picture on black and on white: where the two agree the pixel is
// opaque (mask 0); elsewhere the mask is how much brighter the white version is.
Surface colourAndMask(const Surface& black, const Surface& white, bool trim) {
    int w = black.width, h = black.height;
    std::vector<uint8_t> mask(size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint8_t* b = black.at(x, y);
            const uint8_t* c = white.at(x, y);
            int m = 0;
            if (b[0] != c[0] || b[1] != c[1] || b[2] != c[2])
                m = std::clamp(((c[0] + c[1] + c[2]) - (b[0] + b[1] + b[2])) / 3, 0, 255);
            mask[size_t(y) * w + x] = static_cast<uint8_t>(m);
        }
    auto clearColumn = [&](int x) {
        for (int y = 0; y < h; ++y)
            if (mask[size_t(y) * w + x] != 255) return false;
        return true;
    };
    int side = 0, top = 0;
    if (trim) {
        // Fully transparent columns at the same distance from both edges, then rows at the top.
        while (w - 2 * (side + 1) >= 1 && clearColumn(side) && clearColumn(w - 1 - side)) ++side;
        auto clearRow = [&](int y) {
            for (int x = side; x < w - side; ++x)
                if (mask[size_t(y) * w + x] != 255) return false;
            return true;
        };
        while (top + 1 < h && clearRow(top)) ++top;
    }
    int ow = w - 2 * side, oh = h - top;
    Surface out = blankPicture(int64_t(ow) * 2, oh, 0);
    for (int y = 0; y < oh; ++y)
        for (int x = 0; x < ow; ++x) {
            std::memcpy(out.at(x, y), black.at(x + side, y + top), 3);
            uint8_t m = mask[size_t(y + top) * w + x + side];
            uint8_t* q = out.at(ow + x, y);
            q[0] = q[1] = q[2] = m;
        }
    return out;
}

void writeToOut(Engine& e, const std::string& command, const Surface& s, const std::string& name) {
    FileStatus st = e.files.makeFolder("out");
    if (st != FileStatus::ok) {
        if (!isRefusal(st)) say(command, "cannot make the folder", "out");
        return;
    }
    writePicture(e, command, s, "out\\" + name);
}

bool sameSize(const Surface& a, const Surface& b) { return a.width == b.width && a.height == b.height; }

void cmdBw2a(Engine& e) {
    std::string name = readStringArgument(e);
    Surface black, white;
    if (!readPicture(e, "bw2a", name + "_b.bmp", black) || !readPicture(e, "bw2a", name + "_w.bmp", white)) return;
    if (!sameSize(black, white)) return say("bw2a", "the two pictures differ in size", name);
    writeToOut(e, "bw2a", colourAndMask(black, white, true), name + ".bmp");
}

void cmdBw2a2(Engine& e) {
    std::string name = readStringArgument(e);
    Surface black;
    if (!readPicture(e, "bw2a2", name + "_b.bmp", black)) return;
    Surface white = blankPicture(black.width, black.height, 255);
    writeToOut(e, "bw2a2", colourAndMask(black, white, true), name + ".bmp");
}

// The same conversion for a picture kept under one name in the folders b and w; not trimmed, so
// that every picture of a set keeps the size it was drawn at.
void cmdBw2a3(Engine& e) {
    std::string name = readStringArgument(e);
    Surface black, white;
    if (!readPicture(e, "bw2a3", "b\\" + name, black) || !readPicture(e, "bw2a3", "w\\" + name, white)) return;
    if (!sameSize(black, white)) return say("bw2a3", "the two pictures differ in size", name);
    writeToOut(e, "bw2a3", colourAndMask(black, white, false), name);
}

// The tag's file name without its folders and extension: what the tiles are named after.
std::string baseName(const std::string& tag) {
    std::string name = tag.substr(tag.find(';') == std::string::npos ? 0 : tag.find(';') + 1);
    size_t slash = name.find_last_of("\\/");
    if (slash != std::string::npos) name = name.substr(slash + 1);
    size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

// Each whole w x h tile of the picture as "_<name><column><row>.bmp".
void cmdBmpcut(Engine& e) {
    std::string tag = readStringArgument(e);
    expectComma(e);
    int32_t w = readNumericArgument(e);
    expectComma(e);
    int32_t h = readNumericArgument(e);
    ImageSurface pic;
    loadImageTag(e, pic, tag);
    Surface whole = as24Bit(pic.dib);
    if (!whole.loaded() || w <= 0 || h <= 0) return;
    int columns = pic.visibleWidth() / w, rows = pic.height() / h;
    if (int64_t(columns) * rows > 10000) return say("bmpcut", "more than 10000 tiles asked of", tag);
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < columns; ++column) {
            Surface tile = blankPicture(w, h, 0);
            blit(whole, column * w, row * h, tile, 0, 0, w, h);
            char suffix[32];
            std::snprintf(suffix, sizeof suffix, "%d%d.bmp", column, row);
            writePicture(e, "bmpcut", tile, "_" + baseName(tag) + suffix);
        }
}

void cmdChainbmp(Engine& e) {
    std::string name = readStringArgument(e);
    Surface added;
    if (!readPicture(e, "chainbmp", name, added)) return;
    Surface before;
    if (!e.files.exists("out.bmp") || !loadBmpFile(before, e.files, "out.bmp") || !(before = as24Bit(before)).loaded()) {
        writePicture(e, "chainbmp", added, "out.bmp");
        return;
    }
    Surface chain = blankPicture(int64_t(before.width) + added.width, added.height, 0);
    blit(before, 0, 0, chain, 0, 0, before.width, std::min(before.height, added.height));
    blit(added, 0, 0, chain, before.width, 0, added.width, added.height);
    writePicture(e, "chainbmp", chain, "out.bmp");
}

// Text drawn one character at a time: a double-byte character fills a cell of `cellW`, a single-byte
// one half of it.
void drawText(Engine& e, Surface& s, int x, int y, const std::string& text, GlyphRequest rq, Colour c,
              int cellW, bool eachInOwnCell) {
    for (size_t i = 0; i < text.size() && text[i];) {
        bool wide = isSjisLead(static_cast<uint8_t>(text[i])) && i + 1 < text.size() && text[i + 1];
        rq.first = static_cast<uint8_t>(text[i]);
        rq.second = wide ? static_cast<uint8_t>(text[i + 1]) : 0;
        blendCell(s, nullptr, e.text.glyphs.cell(rq), x, y, c, false, false, 0, 0);
        x += eachInOwnCell || wide ? cellW : cellW / 2;
        i += wide ? 2 : 1;
    }
}

void cmdCreatedummy(Engine& e) {
    std::string name = readStringArgument(e);
    Surface s = blankPicture(640, 480, 255);
    GlyphRequest rq;
    rq.width = 100;
    rq.height = 100;
    rq.bold = true;
    rq.face = sj("ＭＳ ゴシック");
    drawText(e, s, 0, 180, name, rq, {0, 0, 0}, 100, false);
    writePicture(e, "createdummy", s, name);
}

void cmdFont2bmp(Engine& e) {
    std::string face = readStringArgument(e);
    expectComma(e);
    int32_t w = readNumericArgument(e);
    expectComma(e);
    int32_t h = readNumericArgument(e);
    static const std::string characters = " 0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ'.?!+-=*/<>[]^\\%&$\":";
    if (w <= 0 || h <= 0 || w > 1024 || h > 2048) return say("font2bmp", "no characters of that size for", face);
    Surface s = blankPicture(int64_t(w) * int64_t(characters.size()), h, 0);
    GlyphRequest rq;
    rq.width = 2 * w;
    rq.height = h;
    rq.face = face;
    for (size_t i = 0; i < characters.size(); ++i) {
        // Each character alone in its cell: a cell of its own, cut at the cell's edge.
        Surface cell = blankPicture(w, h, 0);
        drawText(e, cell, 0, 0, characters.substr(i, 1), rq, {255, 255, 255}, 2 * w, true);
        blit(cell, 0, 0, s, static_cast<int>(i) * w, 0, w, h);
    }
    writePicture(e, "font2bmp", s, "testfont.bmp");
}

void cmdConvgif(Engine& e) {
    std::string name = readStringArgument(e);
    std::optional<std::vector<char>> bytes = readResource(e, name);
    ImageSurface pic;
    std::string why;
    if (!bytes || !decodePicture(pic, name, *bytes, why)) return say("convgif", "cannot read the picture", name);
    ensureScreenSurfaces(e);
    Surface colour = as24Bit(pic.dib);
    blit(colour, 0, 0, e.gfx.background, 0, 0, colour.width, colour.height);
}

}  // namespace

void registerAuthoringCommands(CommandTable& t) {
    t.add("bw2a", cmdBw2a);
    t.add("bw2a2", cmdBw2a2);
    t.add("bw2a3", cmdBw2a3);
    t.add("bmpcut", cmdBmpcut);
    t.add("chainbmp", cmdChainbmp);
    t.add("createdummy", cmdCreatedummy);
    t.add("font2bmp", cmdFont2bmp);
    t.add("convgif", cmdConvgif);
}
