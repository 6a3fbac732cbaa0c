#include "platform/glyphs.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include <hb-ft.h>
#include <hb.h>

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "platform/font_list.h"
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
    std::vector<uint8_t> work;

    int faceId(const std::string& nameSjis) {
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
    void drawChar(Face& f, char32_t cp, int pen, int copies, int W, int H, bool bold, bool turn) {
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
        if (FT_Render_Glyph(slot, FT_RENDER_MODE_MONO) != 0) return;
        const FT_Bitmap& bm = slot->bitmap;
        int ascent = static_cast<int>(f.ft->size->metrics.ascender >> 6);
        // Upright characters advance along the row; turned ones stack down the cell.
        int top = (turn ? pen : ascent) - slot->bitmap_top;
        int left = (turn ? 0 : pen) + slot->bitmap_left;
        // Each bitmap row is spread to one byte a pixel (0 or 255), then ORed into the work image at
        // each copy's place, the part inside the image only.
        std::vector<uint8_t>& row = rowBytes;
        row.assign(bm.width, 0);
        for (unsigned y = 0; y < bm.rows; ++y) {
            int wy = top + static_cast<int>(y);
            if (wy < 0 || wy >= H) continue;
            const uint8_t* src = bm.buffer + static_cast<ptrdiff_t>(y) * bm.pitch;
            for (unsigned x = 0; x < bm.width; ++x) row[x] = (src[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
            uint8_t* out = work.data() + static_cast<size_t>(wy) * W;
            for (int shift = 0; shift < copies; ++shift) {
                int at = left + shift;
                int from = std::max(0, -at), to = std::min(static_cast<int>(bm.width), W - at);
                for (int x = from; x < to; ++x) out[at + x] |= row[static_cast<size_t>(x)];
            }
        }
    }

    std::vector<uint8_t> rowBytes;

    bool turnVertical = false;

    GlyphCell render(const GlyphRequest& r, Face& f) {
        GlyphCell c;
        // Sizes beyond any screen (a script's mistake) draw nothing rather than exhaust memory.
        bool usable = r.width > 0 && r.height > 0 && r.width <= maxCellSize && r.height <= maxCellSize;
        c.width = usable ? r.width : 0;
        c.height = usable ? r.height : 0;
        c.coverage.assign(static_cast<size_t>(c.width) * c.height, 0);
        if (!f.ft || c.width == 0 || c.height == 0) {
            spreadChannels(c);
            return c;
        }
        int W = 3 * c.width, H = 3 * c.height;
        work.assign(static_cast<size_t>(W) * H, 0);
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
            drawChar(f, cp, pen, r.bold ? 2 : 1, W, H, r.bold, turn);
            pen += turn ? H / 2 : W / (halfWidth ? 2 : 1);
        }
        reduceThreeByThree(work.data(), c.width, c.height, c.coverage.data());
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
        uint8_t before = 0;
        for (int x = 0; x < c.width; ++x) {
            const uint8_t v = cov[x];
            own[x * 3] = own[x * 3 + 1] = own[x * 3 + 2] = v;
            left[x * 3] = left[x * 3 + 1] = left[x * 3 + 2] = before;
            before = v;
        }
    }
}

void reduceThreeByThree(const uint8_t* work, int width, int height, uint8_t* out) {
    const int stride = 3 * width;
    for (int y = 0; y < height; ++y) {
        const uint8_t* r0 = work + static_cast<size_t>(3 * y) * stride;
        const uint8_t* r1 = r0 + stride;
        const uint8_t* r2 = r1 + stride;
        for (int x = 0; x < width; ++x) {
            int i = 3 * x;
            int sum = r0[i] + 2 * r0[i + 1] + r0[i + 2] + 2 * r1[i] + 4 * r1[i + 1] + 2 * r1[i + 2] + r2[i] +
                      2 * r2[i + 1] + r2[i + 2];
            out[static_cast<size_t>(y) * width + x] = static_cast<uint8_t>(sum >> 4);
        }
    }
}

GlyphCache::GlyphCache() : impl_(std::make_unique<Impl>()) { FT_Init_FreeType(&impl_->lib); }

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
    auto it = impl_->cells.find(key);
    if (it != impl_->cells.end()) return it->second;
    return impl_->cells.emplace(key, impl_->render(r, impl_->faces[static_cast<size_t>(id)])).first->second;
}

std::string GlyphCache::fontFileFor(const std::string& faceSjis) {
    return impl_->files[static_cast<size_t>(impl_->faceId(faceSjis))];
}

size_t GlyphCache::cachedCells() const { return impl_->cells.size(); }
