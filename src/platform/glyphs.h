// Character cells as the message window draws them: two Shift-JIS bytes rendered at three times
// the cell size and reduced by a 1-2-1 filter into 8-bit coverage. Faces come from FreeType,
// found through fontconfig; filtered cells are cached, so a page costs no FreeType work twice.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct GlyphCell {
    int width = 0, height = 0;      // the cell size asked for
    std::vector<uint8_t> coverage;  // width * height, rows top-down, 0-255
    // The same coverage per colour channel, as the blend reads it: each row holds channelStride
    // bytes of the pixels' coverage (3 * width, zero-padded to a multiple of 16) followed by as many
    // of their left neighbours' (0 at the left edge).
    std::vector<uint8_t> channels;
    int channelStride = 0;
};

struct GlyphRequest {
    uint8_t first = 0, second = 0;  // a double-byte character, or two single-byte ones
    int width = 0, height = 0;      // cell size in pixels (a full-width character)
    bool bold = false;
    bool vertical = false;          // vertical writing: vertical forms, half-width turned
    std::string face;               // face name as scripts give it (Shift-JIS); empty: the default
};

class GlyphCache {
public:
    GlyphCache();
    ~GlyphCache();
    GlyphCache(const GlyphCache&) = delete;
    GlyphCache& operator=(const GlyphCache&) = delete;

    // Never fails: a character no face has comes back empty (zero coverage).
    const GlyphCell& cell(const GlyphRequest& r);
    // The font file a face name resolves to ("" when no Japanese face is installed at all).
    std::string fontFileFor(const std::string& faceSjis);
    size_t cachedCells() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// The 3x work image a cell is drawn into: one bit a pixel, leftmost pixel in the highest bit, each
// row with a margin of at least 64 pixels on either side, so 64 pixels of a glyph are ORed in with
// two word operations and no test per pixel. Pixels outside width x height are never read.
struct WorkBits {
    int width = 0, height = 0;
    int words = 0;  // per row
    std::vector<uint64_t> bits;

    void clear(int w, int h);
    // 64 pixels (highest bit leftmost) ORed into row y from x on, `copies` times, each copy one
    // pixel further right.
    void orWord(int y, long x, uint64_t pixels, int copies);
};

// Fills channels from coverage.
void spreadChannels(GlyphCell& c);
// The 1-2-1 reduction of the 3 * width x 3 * height work image into width * height coverage.
void reduceThreeByThree(const WorkBits& work, int width, int height, uint8_t* out);
