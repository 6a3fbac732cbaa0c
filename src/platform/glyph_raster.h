// The monochrome scan conversion of one glyph outline, pixel for pixel as FreeType's monochrome
// renderer gives it and a little faster (no bitmap to allocate, crossings written in place, no
// band bookkeeping): the same fixed-point units, the same halving of conic arcs, the same pairing
// of upward and downward edges in the same order, the same drop-out rules and the same second
// sweep across the columns. Outlines it does not take are left to FreeType: cubic arcs, and those
// big enough to make FreeType work band by band (its bands clip edges with a rounding of their own).
#pragma once
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>
#include <vector>

// The pixel box FreeType gives the monochrome bitmap of an outline (26.6 units in, pixels out).
struct MonoBox {
    long left = 0, bottom = 0, width = 0, rows = 0;
};
MonoBox monoBoxOf(const FT_Outline& outline);

enum class MonoResult {
    drawn,
    notCovered,  // an outline this scan conversion does not take (cubic arcs, huge boxes): use FreeType
    broken,      // an outline FreeType refuses to draw: nothing is drawn
};

class MonoRaster {
public:
    struct ArcPoint {
        long x, y;
    };

    // Scan-converts `outline` into `box` (see monoBoxOf); the pixels are then in row().
    MonoResult draw(const FT_Outline& outline, const MonoBox& box);
    // Row y of the last drawing, counted from the box's bottom: one bit a pixel, the leftmost
    // pixel in the highest bit of the first word; bits past the box's width are 0.
    const uint64_t* row(long y) const { return pixels.data() + size_t(y) * size_t(words); }
    int wordsPerRow() const { return words; }
    long usage = 0;  // the pool FreeType would need for the last pass, in words (an upper bound)
    static constexpr long poolWords = 2048 - 8;

private:
    struct Profile {
        long start = 0;   // lowest scanline
        long height = 0;  // scanlines crossed
        long offset = 0;  // first crossing in xs (the lowest scanline's)
        int next = -1;    // the profile after this one in its contour
        uint8_t mode = 0; // drop-out mode
        bool up = false;
        bool overshootTop = false, overshootBottom = false;
    };
    struct Active {
        int profile;
        long x;            // its crossing on the scanline being swept
        const long* line;  // its crossings, indexed by scanline
        long last;         // its last scanline
    };

    MonoResult convert(const FT_Outline& outline, bool flipped);
    MonoResult contour(const FT_Outline& outline, int first, int last);
    void lineTo(long x, long y);
    bool conicTo(long cx, long cy, long x, long y);
    void lineUp(long x1, long y1, long x2, long y2, long miny, long maxy);
    void lineDown(long x1, long y1, long x2, long y2);
    bool bezierUp(long miny, long maxy);
    bool bezierDown();
    void newProfile(bool up, bool overshoot);
    void endProfile(bool overshoot);
    void sweepRows();
    void sweepColumns();
    template <class Span>
    void sweep(long lines, bool across, Span&& span);
    void startSweep(long lines);
    void retire(long y);
    template <class Pair>
    void eachPair(long y, Pair&& pair);

    struct Drop {
        long low, high;   // the pair's crossings
        int left, right;  // its upward and downward profile
    };
    // Drop-out handling of one pair that holds no pixel centre; `across` for the column sweep.
    void dropOut(long y, const Drop& d, bool across);
    bool lit(long x, long y) const { return row(y)[x >> 6] >> (63 - (x & 63)) & 1; }
    void light(long x, long y) { pixels[size_t(y) * size_t(words) + size_t(x >> 6)] |= uint64_t(1) << (63 - (x & 63)); }
    void lightRun(long y, long first, long last);

    MonoBox box;
    int words = 0;
    std::vector<uint64_t> pixels;

    // Fixed point of the scan conversion: 2^bits units a pixel, pixel centres on whole values.
    int bits = 6;
    long one = 64, half = 32, step = 32, jitter = 2;
    long minY = 0, maxY = 0;
    bool flipped = false;
    uint8_t mode = 0;  // drop-out mode for the profiles to come

    enum class Heading { unknown, up, down } heading = Heading::unknown;
    bool fresh = false, joint = false;
    long lastX = 0, lastY = 0;
    std::vector<long> xs;  // every profile's crossings, one a scanline
    long pushed = 0;       // crossings noted, those taken back included
    bool overflow = false;  // more crossings than FreeType's pool holds: the outline goes to it
    // Whether n more crossings keep within that pool (which also bounds this one's memory).
    bool room(long n) {
        if (pushed + n + 8 * long(profiles.size()) < poolWords) return true;
        overflow = true;
        return false;
    }
    void push(long x) {
        xs.push_back(x);
        ++pushed;
    }
    std::vector<Profile> profiles;
    Profile current;          // the profile being built; its place is profiles.size()
    int contourFirst = -1;    // the contour's first profile, -1 while it has none
    static constexpr int arcCapacity = 3 * 32 + 1;
    ArcPoint arcs[arcCapacity];
    ArcPoint* arc = arcs;

    // The sweep's upward and downward profiles on the current scanline, in the order the pairing
    // takes them; the profiles by first scanline, and the next of them to join.
    std::vector<Active> lefts, rights;
    std::vector<uint32_t> upEnd;
    std::vector<int> byStart;
    size_t joining = 0;
    long firstLast = 0;  // the earliest last scanline among the profiles in the sweep
    std::vector<Drop> drops;  // the scanline's pairs left for the drop-out pass

    long floorOf(long v) const { return v & -one; }
    long ceilingOf(long v) const { return (v + one - 1) & -one; }
    long truncOf(long v) const { return v >> bits; }
    long fracOf(long v) const { return v & (one - 1); }
    bool topOvershoot(long v) const { return v - floorOf(v) >= half; }
    bool bottomOvershoot(long v) const { return ceilingOf(v) - v >= half; }
};
