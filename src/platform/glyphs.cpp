#include "platform/glyphs.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include <hb-ft.h>
#include <hb.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "platform/font_list.h"
#include "platform/glyph_raster.h"
#include "core/sjis.h"

namespace {

struct Face {
    FT_Face ft = nullptr;
    hb_font_t* hb = nullptr;
    FT_UInt width = 0, height = 0;  // the pixel size last set: setting it again costs the hinter's set-up
};

uint64_t keyOf(const GlyphRequest& r, int faceId) {
    return (uint64_t(r.first) << 56) | (uint64_t(r.second) << 48) | (uint64_t(r.width & 0xFFF) << 36) |
           (uint64_t(r.height & 0xFFF) << 24) | (uint64_t(r.bold) << 23) | (uint64_t(r.vertical) << 22) |
           uint64_t(faceId & 0x3FFFFF);
}

// The face names games ask for, as the fonts this system has.
std::string familyFor(const std::string& nameUtf8) {
    if (nameUtf8.empty() || nameUtf8 == "ＭＳ ゴシック" || nameUtf8 == "MS Gothic" || nameUtf8 == "ＭＳ Ｐゴシック")
        return "IPAGothic";
    if (nameUtf8 == "ＭＳ 明朝" || nameUtf8 == "MS Mincho" || nameUtf8 == "ＭＳ Ｐ明朝") return "IPAMincho";
    return nameUtf8;
}

// Unicode code points of one cell's bytes (one double-byte character or up to two single-byte ones).
std::u32string decodeCell(uint8_t a, uint8_t b) {
    std::string bytes;
    if (isSjisLead(a)) bytes = {char(a), char(b)};
    else {
        bytes = {char(a)};
        if (b) bytes += char(b);
    }
    std::string utf8 = sjisToUtf8(bytes);
    std::u32string out;
    for (size_t i = 0; i < utf8.size();) {
        unsigned char c = static_cast<unsigned char>(utf8[i]);
        int n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        char32_t cp = n == 1 ? c : c & (0x3F >> (n - 1));
        for (int k = 1; k < n && i + k < utf8.size(); ++k) cp = (cp << 6) | (utf8[i + k] & 0x3F);
        out += cp;
        i += n;
    }
    return out;
}

}  // namespace

constexpr int maxCellSize = 2048;

struct GlyphCache::Impl {
    FT_Library lib = nullptr;
    std::unordered_map<std::string, int> faceIds;  // Shift-JIS name -> index into faces
    std::vector<Face> faces;
    std::vector<std::string> files;
    std::unordered_map<uint64_t, GlyphCell> cells;

    // A page draws hundreds of characters in one face: its name is compared, not hashed, each time.
    std::string lastFace;
    int lastFaceId = -1;
    // The cells asked for lately, by key, in front of the hash map (whose nodes never move).
    struct Recent {
        uint64_t key = 0;
        const GlyphCell* cell = nullptr;
    };
    std::array<Recent, 1024> recent{};

    int faceId(const std::string& nameSjis) {
        if (lastFaceId >= 0 && nameSjis == lastFace) return lastFaceId;
        lastFace = nameSjis;
        lastFaceId = faceIdByName(nameSjis);
        return lastFaceId;
    }

    int faceIdByName(const std::string& nameSjis) {
        auto it = faceIds.find(nameSjis);
        if (it != faceIds.end()) return it->second;
        std::string file = resolve(nameSjis);
        Face f;
        if (!file.empty() && FT_New_Face(lib, file.c_str(), 0, &f.ft) == 0) f.hb = hb_ft_font_create_referenced(f.ft);
        int id = static_cast<int>(faces.size());
        faces.push_back(f);
        files.push_back(file);
        faceIds.emplace(nameSjis, id);
        return id;
    }

    static std::string resolve(const std::string& nameSjis) {
        std::string family = familyFor(sjisToUtf8(nameSjis));
        std::string file = japaneseFontFile(family);
        // A name no Japanese face answers to gets the default face.
        if (file.empty() && family != "IPAGothic") return japaneseFontFile("IPAGothic");
        return file;
    }

    // The glyph index of a character, in its vertical form when writing vertically.
    static unsigned glyphIndex(Face& f, char32_t cp, bool vertical) {
        if (!vertical || !f.hb) return FT_Get_Char_Index(f.ft, cp);
        hb_buffer_t* buf = hb_buffer_create();
        hb_buffer_add_utf32(buf, reinterpret_cast<const uint32_t*>(&cp), 1, 0, 1);
        hb_buffer_set_direction(buf, HB_DIRECTION_TTB);
        hb_buffer_set_script(buf, HB_SCRIPT_HIRAGANA);
        hb_buffer_set_language(buf, hb_language_from_string("ja", -1));
        hb_feature_t vert{HB_TAG('v', 'e', 'r', 't'), 1, 0, unsigned(-1)};
        hb_shape(f.hb, buf, &vert, 1);
        unsigned len = 0;
        hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &len);
        unsigned g = len ? info[0].codepoint : FT_Get_Char_Index(f.ft, cp);
        hb_buffer_destroy(buf);
        return g;
    }

    // Draws one character white on black into the 3x work image at pen x (work pixels), `copies`
    // times one work pixel further right each (bold draws it twice).
    void drawChar(Face& f, char32_t cp, int pen, int copies, bool bold, bool turn) {
        unsigned gi = glyphIndex(f, cp, !turn && turnVertical);
        if (FT_Load_Glyph(f.ft, gi, FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_MONO) != 0) return;
        FT_GlyphSlot slot = f.ft->glyph;
        if (bold && slot->format == FT_GLYPH_FORMAT_OUTLINE) FT_Outline_EmboldenXY(&slot->outline, 64, 0);
        if (turn && slot->format == FT_GLYPH_FORMAT_OUTLINE) {
            // Half-width characters in vertical writing lie on their side, turned clockwise.
            FT_Matrix m{0, 0x10000, -0x10000, 0};
            FT_Outline_Transform(&slot->outline, &m);
            FT_Outline_Translate(&slot->outline, -f.ft->size->metrics.descender, 0);
        }
        int ascent = static_cast<int>(f.ft->size->metrics.ascender >> 6);
        // Upright characters advance along the row; turned ones stack down the cell.
        auto place = [&](long bitmapLeft, long bitmapTop, long rows, auto&& orRow) {
            const long top = (turn ? pen : ascent) - bitmapTop;
            const long left = (turn ? 0 : pen) + bitmapLeft;
            for (long y = 0; y < rows; ++y)
                if (top + y >= 0 && top + y < work.height) orRow(int(top + y), left, y);
        };
        const MonoBox box = monoBoxOf(slot->outline);
        const bool outline = slot->format == FT_GLYPH_FORMAT_OUTLINE;
        switch (outline ? raster.draw(slot->outline, box) : MonoResult::notCovered) {
        case MonoResult::drawn:
            place(box.left, box.bottom + box.rows, box.rows, [&](int wy, long left, long y) {
                const uint64_t* bits = raster.row(box.rows - 1 - y);
                for (int w = 0; w < raster.wordsPerRow(); ++w)
                    if (bits[w]) work.orWord(wy, left + 64 * w, bits[w], copies);
            });
            return;
        case MonoResult::broken:
            return;
        case MonoResult::notCovered:
            break;
        }
        if (FT_Render_Glyph(slot, FT_RENDER_MODE_MONO) != 0) return;
        const FT_Bitmap& bm = slot->bitmap;
        const int bytes = static_cast<int>((bm.width + 7) / 8);
        place(slot->bitmap_left, slot->bitmap_top, bm.rows, [&](int wy, long left, long y) {
            const uint8_t* src = bm.buffer + static_cast<ptrdiff_t>(y) * bm.pitch;
            for (int i = 0; i < bytes; ++i) {
                // Bits past the bitmap's width are not part of the glyph.
                int beyond = 8 * (i + 1) - static_cast<int>(bm.width);
                uint8_t pixels = beyond > 0 ? static_cast<uint8_t>(src[i] & (0xFF << beyond)) : src[i];
                if (pixels) work.orWord(wy, left + 8 * i, uint64_t(pixels) << 56, copies);
            }
        });
    }

    WorkBits work;
    MonoRaster raster;
    bool turnVertical = false;

    GlyphCell render(const GlyphRequest& r, Face& f) {
        GlyphCell c;
        // Sizes beyond any screen (a script's mistake) draw nothing rather than exhaust memory.
        bool usable = r.width > 0 && r.height > 0 && r.width <= maxCellSize && r.height <= maxCellSize;
        c.width = usable ? r.width : 0;
        c.height = usable ? r.height : 0;
        c.coverage.resize(static_cast<size_t>(c.width) * c.height);
        if (!f.ft || c.width == 0 || c.height == 0) {
            spreadChannels(c);
            return c;
        }
        int W = 3 * c.width, H = 3 * c.height;
        work.clear(W, H);
        if (f.width != static_cast<FT_UInt>(W) || f.height != static_cast<FT_UInt>(H)) {
            bool set = FT_Set_Pixel_Sizes(f.ft, static_cast<FT_UInt>(W), static_cast<FT_UInt>(H)) == 0;
            f.width = set ? static_cast<FT_UInt>(W) : 0;
            f.height = set ? static_cast<FT_UInt>(H) : 0;
        }
        std::u32string cps = decodeCell(r.first, r.second);
        bool halfWidth = !isSjisLead(r.first);
        turnVertical = r.vertical;
        bool turn = r.vertical && halfWidth;
        int pen = 0;
        for (char32_t cp : cps) {
            // Bold: a second copy one work pixel to the right.
            drawChar(f, cp, pen, r.bold ? 2 : 1, r.bold, turn);
            pen += turn ? H / 2 : W / (halfWidth ? 2 : 1);
        }
        reduceThreeByThree(work, c.width, c.height, c.coverage.data());
        spreadChannels(c);
        return c;
    }
};

void spreadChannels(GlyphCell& c) {
    c.channelStride = (c.width * 3 + 15) & ~15;
    const size_t n = size_t(c.channelStride);
    c.channels.assign(n * 2 * size_t(c.height), 0);
    for (int y = 0; y < c.height; ++y) {
        const uint8_t* cov = c.coverage.data() + size_t(y) * c.width;
        uint8_t* own = c.channels.data() + size_t(y) * n * 2;
        uint8_t* left = own + n;
        // A pixel's byte three times with one four-byte store, whose fourth byte the next pixel's
        // store overwrites; the last pixel of the row a byte at a time.
        uint32_t before = 0;
        int x = 0;
        for (; x + 1 < c.width; ++x) {
            const uint32_t v = cov[x] * 0x010101u;
            std::memcpy(own + x * 3, &v, 4);
            std::memcpy(left + x * 3, &before, 4);
            before = v;
        }
        if (x < c.width) {
            own[x * 3] = own[x * 3 + 1] = own[x * 3 + 2] = cov[x];
            left[x * 3] = left[x * 3 + 1] = left[x * 3 + 2] = static_cast<uint8_t>(before);
        }
    }
}

void WorkBits::clear(int w, int h) {
    width = w;
    height = h;
    words = (w + 64 + 63) / 64 + 2;
    bits.assign(size_t(words) * size_t(h), 0);
}

void WorkBits::orWord(int y, long x, uint64_t pixels, int copies) {
    uint64_t* row = bits.data() + size_t(y) * size_t(words);
    for (int s = 0; s < copies; ++s) {
        const long at = x + s + 64;  // bit index in the row, margin included
        if (at >= 0 && (at >> 6) + 1 < words) {
            const int off = int(at & 63);
            row[at >> 6] |= pixels >> off;
            if (off) row[(at >> 6) + 1] |= pixels << (64 - off);
            continue;
        }
        // Far outside the cell (a glyph reaching beyond its margins): only the pixels within the row.
        for (int k = 0; k < 64; ++k) {
            const long p = at + k;
            if ((pixels >> (63 - k) & 1) && p >= 0 && p < long(words) * 64)
                row[p >> 6] |= uint64_t(1) << (63 - (p & 63));
        }
    }
}

namespace {

// Coverage of one 3x3 block by its lit pixels, indexed by the three rows' triples (top row in the
// highest three bits, each triple's left pixel highest): corners weigh 1, edges 2, the centre 4,
// out of 16.
struct BlockCoverage {
    uint8_t of[512];
    BlockCoverage() {
        for (int i = 0; i < 512; ++i) {
            auto weight = [](int t) { return (t >> 2 & 1) + 2 * (t >> 1 & 1) + (t & 1); };
            int k = weight(i >> 6) + 2 * weight(i >> 3 & 7) + weight(i & 7);
            of[i] = static_cast<uint8_t>(255 * k >> 4);
        }
    }
};

// 64 pixels of a row from bit index `at` on, the first in the highest bit.
inline uint64_t bitsFrom(const uint64_t* row, int at) {
    const int w = at >> 6, off = at & 63;
    return off ? (row[w] << off) | (row[w + 1] >> (64 - off)) : row[w];
}

}  // namespace

void reduceThreeByThree(const WorkBits& work, int width, int height, uint8_t* out) {
    static const BlockCoverage table;
    const size_t stride = size_t(work.words);
    for (int y = 0; y < height; ++y) {
        const uint64_t* r0 = work.bits.data() + size_t(3 * y) * stride;
        const uint64_t* r1 = r0 + stride;
        const uint64_t* r2 = r1 + stride;
        uint8_t* o = out + size_t(y) * size_t(width);
        // 21 blocks of three pixels per 64-bit window.
        for (int x = 0; x < width; x += 21) {
            const int at = 3 * x + 64;
            uint64_t a = bitsFrom(r0, at), b = bitsFrom(r1, at), c = bitsFrom(r2, at);
            const int n = std::min(21, width - x);
            for (int k = 0; k < n; ++k) {
                o[x + k] = table.of[(a >> 61) << 6 | (b >> 61) << 3 | c >> 61];
                a <<= 3;
                b <<= 3;
                c <<= 3;
            }
        }
    }
}

GlyphCache::GlyphCache() : impl_(std::make_unique<Impl>()) {
    FT_Init_FreeType(&impl_->lib);
    impl_->cells.reserve(1024);  // a few pages of characters before the first rehash
}

GlyphCache::~GlyphCache() {
    for (Face& f : impl_->faces) {
        if (f.hb) hb_font_destroy(f.hb);
        else if (f.ft) FT_Done_Face(f.ft);
    }
    if (impl_->lib) FT_Done_FreeType(impl_->lib);
}

const GlyphCell& GlyphCache::cell(const GlyphRequest& r) {
    int id = impl_->faceId(r.face);
    uint64_t key = keyOf(r, id);
    Impl::Recent& recent = impl_->recent[(key * 0x9E3779B97F4A7C15ull) >> 54];
    if (recent.cell && recent.key == key) return *recent.cell;
    auto it = impl_->cells.find(key);
    if (it == impl_->cells.end())
        it = impl_->cells.emplace(key, impl_->render(r, impl_->faces[static_cast<size_t>(id)])).first;
    recent = {key, &it->second};
    return it->second;
}

std::string GlyphCache::fontFileFor(const std::string& faceSjis) {
    return impl_->files[static_cast<size_t>(impl_->faceId(faceSjis))];
}

size_t GlyphCache::cachedCells() const { return impl_->cells.size(); }
