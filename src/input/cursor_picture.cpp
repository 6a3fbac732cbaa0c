#include "input/cursor_picture.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "archive/resources.h"
#include "platform/sjis.h"
#include "script/reader.h"
#include "shell/engine.h"

namespace {

uint32_t le32(const std::vector<char>& b, size_t at) {
    if (at + 4 > b.size()) return 0;
    auto u = [&](size_t i) { return static_cast<uint32_t>(static_cast<unsigned char>(b[at + i])); };
    return u(0) | u(1) << 8 | u(2) << 16 | u(3) << 24;
}
uint16_t le16(const std::vector<char>& b, size_t at) {
    if (at + 2 > b.size()) return 0;
    return static_cast<uint16_t>(static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8);
}

// Uncompressed 8-, 24- and 32-bit BMP files into a 24-bit surface; false for anything else.
bool decodeBmp(const std::vector<char>& b, Surface& out) {
    if (b.size() < 54 || b[0] != 'B' || b[1] != 'M') return false;
    uint32_t dataAt = le32(b, 10), headerSize = le32(b, 14);
    int32_t w = static_cast<int32_t>(le32(b, 18)), h = static_cast<int32_t>(le32(b, 22));
    int bpp = le16(b, 28);
    if (le32(b, 30) != 0 || w <= 0 || h == 0 || w > 8192 || h > 8192 || h < -8192) return false;
    if (bpp != 8 && bpp != 24 && bpp != 32) return false;
    bool topDown = h < 0;
    h = std::abs(h);
    size_t stride = ((static_cast<size_t>(w) * static_cast<size_t>(bpp) / 8) + 3) & ~size_t(3);
    if (dataAt > b.size() || stride * static_cast<size_t>(h) > b.size() - dataAt) return false;
    size_t paletteAt = 14 + headerSize;
    out.create(w, h);
    for (int y = 0; y < h; ++y) {
        const unsigned char* src =
            reinterpret_cast<const unsigned char*>(b.data()) + dataAt + stride * static_cast<size_t>(topDown ? y : h - 1 - y);
        uint8_t* dst = out.row(y);
        for (int x = 0; x < w; ++x, dst += 3) {
            if (bpp == 8) {
                size_t at = paletteAt + 4 * static_cast<size_t>(src[x]);
                if (at + 3 > b.size()) return false;
                std::memcpy(dst, b.data() + at, 3);
            } else {
                std::memcpy(dst, src + static_cast<size_t>(x) * static_cast<size_t>(bpp / 8), 3);
            }
        }
    }
    return true;
}

}  // namespace

void loadCursorPicture(Engine& e, CursorPicture& pic, const std::string& tag, bool placeholder) {
    pic = CursorPicture{};
    pic.tag = tag;
    std::string name = tag;
    if (!tag.empty() && tag[0] == ':') {
        size_t semi = tag.find(';');
        std::string attrs = tag.substr(1, semi == std::string::npos ? std::string::npos : semi - 1);
        name = semi == std::string::npos ? std::string() : tag.substr(semi + 1);
        pic.hasMask = !attrs.empty() && attrs[0] == 'a';
        size_t slash = attrs.find('/');
        if (slash != std::string::npos) {
            int cells = 1, delay = 0, loop = 0;
            if (std::sscanf(attrs.c_str() + slash + 1, "%d,%d,%d", &cells, &delay, &loop) >= 1) {
                pic.cells = std::clamp(cells, 1, 1000);
                pic.cellDelay = std::max(delay, 0);
                pic.loopMode = std::clamp(loop, 0, 3);
            }
        }
    }
    std::optional<std::vector<char>> bytes = readResource(e, name);
    if (bytes && decodeBmp(*bytes, pic.image)) return;
    if (!placeholder) fatalSjis(e, sj("ロードエラー"), sj("ファイル") + name + sj("を開けません。"));
    pic.image.create(2, 2);
    pic.cells = 1;
    pic.hasMask = false;
}

Rect drawCursorCell(Surface& target, const CursorPicture& pic, int cell, int x, int y) {
    const Surface& img = pic.image;
    int cw = pic.cellWidth(), ch = img.height;
    int sx0 = cw * cell * (pic.hasMask ? 2 : 1);
    // leftup transparency: the picture's top-left pixel is the colour key; `a` pictures carry a mask
    // beside each cell (black opaque, white transparent).
    const uint8_t* key = img.row(0);
    for (int yy = 0; yy < ch; ++yy) {
        int ty = y + yy;
        if (ty < 0 || ty >= target.height) continue;
        const uint8_t* src = img.row(yy);
        uint8_t* dst = target.row(ty);
        for (int xx = 0; xx < cw; ++xx) {
            int tx = x + xx;
            if (tx < 0 || tx >= target.width) continue;
            const uint8_t* s = src + 3 * (sx0 + xx);
            uint8_t* d = dst + 3 * tx;
            if (pic.hasMask) {
                int cover = 255 - src[3 * (sx0 + cw + xx)];
                for (int c = 0; c < 3; ++c) d[c] = static_cast<uint8_t>((s[c] * cover + d[c] * (255 - cover)) / 255);
            } else if (std::memcmp(s, key, 3) != 0) {
                std::memcpy(d, s, 3);
            }
        }
    }
    return {x, y, x + cw - 1, y + ch - 1};
}
