#include "platform/glyph_raster.h"

#include FT_OUTLINE_H

#include <algorithm>
#include <climits>

namespace {

// a * b / c rounded to nearest, signs apart, as FreeType's own fixed-point helper.
long mulDivRounded(long a, long b, long c) {
    int sign = 1;
    if (a < 0) a = -a, sign = -sign;
    if (b < 0) b = -b, sign = -sign;
    if (c < 0) c = -c, sign = -sign;
    const unsigned long d = c > 0 ? (static_cast<unsigned long>(a) * static_cast<unsigned long>(b) +
                                     (static_cast<unsigned long>(c) >> 1)) / static_cast<unsigned long>(c)
                                  : 0x7FFFFFFFUL;
    return sign < 0 ? -static_cast<long>(d) : static_cast<long>(d);
}

// The same, truncated.
long mulDivTruncated(long a, long b, long c) {
    int sign = 1;
    if (a < 0) a = -a, sign = -sign;
    if (b < 0) b = -b, sign = -sign;
    if (c < 0) c = -c, sign = -sign;
    const unsigned long d = c > 0 ? static_cast<unsigned long>(a) * static_cast<unsigned long>(b) /
                                        static_cast<unsigned long>(c)
                                  : 0x7FFFFFFFUL;
    return sign < 0 ? -static_cast<long>(d) : static_cast<long>(d);
}

// Halves a conic arc: base[0..2] (end, control, start) becomes base[0..4], the start half on top.
inline void splitConic(MonoRaster::ArcPoint* base) {
    const long x0 = base[0].x, x1 = base[1].x, x2 = base[2].x;
    const long y0 = base[0].y, y1 = base[1].y, y2 = base[2].y;
    const long ax = x0 + x1, bx = x1 + x2, ay = y0 + y1, by = y1 + y2;
    base[1] = {ax >> 1, ay >> 1};
    base[2] = {(ax + bx) >> 2, (ay + by) >> 2};
    base[3] = {bx >> 1, by >> 1};
    base[4] = {x2, y2};
}

}  // namespace

MonoBox monoBoxOf(const FT_Outline& outline) {
    FT_BBox cbox;
    FT_Outline_Get_CBox(const_cast<FT_Outline*>(&outline), &cbox);
    MonoBox box;
    // Whole pixels, then the remainders rounded so that a pixel whose centre the outline may reach
    // stays inside.
    auto low = [](FT_Pos v) { return (v >> 6) + (((v & 63) + 31) >> 6); };
    auto high = [](FT_Pos v) { return (v >> 6) + (((v & 63) + 32) >> 6); };
    long xMin = low(cbox.xMin), xMax = high(cbox.xMax), yMin = low(cbox.yMin), yMax = high(cbox.yMax);
    // A box rounded away gets one pixel, on the side the rounding lost most.
    auto lost = [](FT_Pos min, FT_Pos max) { return (((min & 63) + 31) & 63) - 31 + (((max & 63) + 32) & 63) - 32; };
    if (xMin == xMax) {
        if (lost(cbox.xMin, cbox.xMax) < 0) --xMin;
        else ++xMax;
    }
    if (yMin == yMax) {
        if (lost(cbox.yMin, cbox.yMax) < 0) --yMin;
        else ++yMax;
    }
    box.left = xMin;
    box.bottom = yMin;
    box.width = xMax - xMin;
    box.rows = yMax - yMin;
    return box;
}

MonoResult MonoRaster::draw(const FT_Outline& outline, const MonoBox& b) {
    box = b;
    if (box.width <= 0 || box.rows <= 0 || box.left < -0x8000 || box.left + box.width > 0x7FFF ||
        box.bottom < -0x8000 || box.bottom + box.rows > 0x7FFF)
        return MonoResult::notCovered;
    const bool high = outline.flags & FT_OUTLINE_HIGH_PRECISION;
    bits = high ? 12 : 6;
    one = 1L << bits;
    half = one >> 1;
    step = high ? 256 : 32;
    jitter = high ? 30 : 2;
    if (outline.flags & FT_OUTLINE_IGNORE_DROPOUTS) mode = 2;
    else
        mode = uint8_t((outline.flags & FT_OUTLINE_SMART_DROPOUTS ? 4 : 0) +
                       (outline.flags & FT_OUTLINE_INCLUDE_STUBS ? 0 : 1));
    words = int((box.width + 63) / 64);
    pixels.assign(size_t(box.rows) * size_t(words), 0);
    MonoResult r = convert(outline, false);
    if (r != MonoResult::drawn) return r;
    sweepRows();
    if (outline.flags & FT_OUTLINE_SINGLE_PASS) return MonoResult::drawn;
    r = convert(outline, true);
    if (r != MonoResult::drawn) return r;
    sweepColumns();
    return MonoResult::drawn;
}

MonoResult MonoRaster::convert(const FT_Outline& outline, bool across) {
    flipped = across;
    minY = 0;
    maxY = ((flipped ? box.width : box.rows) - 1) * one;
    xs.clear();
    profiles.clear();
    pushed = 0;
    overflow = false;
    fresh = joint = false;
    current = Profile{};
    int first = 0;
    for (int c = 0; c < outline.n_contours; ++c) {
        const int last = outline.contours[c];
        if (last < first || last >= outline.n_points) return MonoResult::broken;
        heading = Heading::unknown;
        contourFirst = -1;
        MonoResult r = contour(outline, first, last);
        if (overflow) return MonoResult::notCovered;
        if (r != MonoResult::drawn) return r;
        first = last + 1;
        const int id = int(profiles.size());
        // Where the contour closes on a scanline, its first and last profiles both hold that
        // crossing when they run the same way: the last one's goes.
        if (fracOf(lastY) == 0 && lastY >= minY && lastY <= maxY && contourFirst >= 0) {
            const bool firstUp = contourFirst == id ? current.up : profiles[size_t(contourFirst)].up;
            if (firstUp == current.up) {
                if (long(xs.size()) == current.offset) return MonoResult::broken;
                xs.pop_back();
            }
        }
        const bool o = long(xs.size()) != current.offset && current.up ? topOvershoot(lastY) : bottomOvershoot(lastY);
        endProfile(o);
        if (contourFirst >= 0) {
            if (id < int(profiles.size())) profiles[size_t(id)].next = contourFirst;
            else current.next = contourFirst;
        }
    }
    // FreeType builds this in a fixed pool and, when it runs out, again band by band, each band's
    // edges clipped at its bottom with a rounding of their own: a glyph that might need that is
    // left to it. The count is an upper bound: every crossing ever noted, a profile's header (eight
    // words) for each profile and two more, and a turning scanline for each profile end.
    usage = pushed + 8 * (long(profiles.size()) + 2) + 2 * long(profiles.size());
    return usage >= poolWords ? MonoResult::notCovered : MonoResult::drawn;
}

MonoResult MonoRaster::contour(const FT_Outline& outline, int first, int last) {
    const FT_Vector* points = outline.points;
    const unsigned char* tags = reinterpret_cast<const unsigned char*>(outline.tags);
    // Units of the scan, pixel centres on whole values; across columns x and y trade places.
    auto scaled = [&](long v, long origin) { return ((v - origin) << (bits - 6)) - half; };
    auto scaledX = [&](int i) {
        return flipped ? scaled(points[i].y, box.bottom * 64) : scaled(points[i].x, box.left * 64);
    };
    auto scaledY = [&](int i) {
        return flipped ? scaled(points[i].x, box.left * 64) : scaled(points[i].y, box.bottom * 64);
    };
    for (int i = first; i <= last; ++i)
        if (FT_CURVE_TAG(tags[i]) == FT_CURVE_TAG_CUBIC) return MonoResult::notCovered;
    // The hinter notes its drop-out mode on a contour's first point; it holds from there on.
    if (tags[first] & FT_CURVE_TAG_HAS_SCANMODE) mode = uint8_t(tags[first] >> 5);

    long startX = scaledX(first), startY = scaledY(first);
    int limit = last, i = first;
    if (FT_CURVE_TAG(tags[first]) == FT_CURVE_TAG_CONIC) {
        // A contour opening on a control point starts at its last point when that one is on the
        // curve, else half-way between the two.
        if (FT_CURVE_TAG(tags[last]) == FT_CURVE_TAG_ON) {
            startX = scaledX(last);
            startY = scaledY(last);
            --limit;
        } else {
            startX = (startX + scaledX(last)) / 2;
            startY = (startY + scaledY(last)) / 2;
        }
        --i;
    }
    lastX = startX;
    lastY = startY;
    while (i < limit) {
        ++i;
        if (FT_CURVE_TAG(tags[i]) == FT_CURVE_TAG_ON) {
            lineTo(scaledX(i), scaledY(i));
            continue;
        }
        long cx = scaledX(i), cy = scaledY(i);
        for (;;) {
            if (i >= limit) return conicTo(cx, cy, startX, startY) ? MonoResult::drawn : MonoResult::notCovered;
            ++i;
            const long x = scaledX(i), y = scaledY(i);
            if (FT_CURVE_TAG(tags[i]) == FT_CURVE_TAG_ON) {
                if (!conicTo(cx, cy, x, y)) return MonoResult::notCovered;
                break;
            }
            if (!conicTo(cx, cy, (cx + x) / 2, (cy + y) / 2)) return MonoResult::notCovered;
            cx = x;
            cy = y;
        }
    }
    lineTo(startX, startY);
    return MonoResult::drawn;
}

void MonoRaster::newProfile(bool up, bool overshoot) {
    const long offset = long(xs.size());
    current = Profile{};
    current.offset = offset;
    current.mode = mode;
    current.up = up;
    current.overshootBottom = up && overshoot;
    current.overshootTop = !up && overshoot;
    if (contourFirst < 0) contourFirst = int(profiles.size());
    heading = up ? Heading::up : Heading::down;
    fresh = true;
    joint = false;
}

// Closes the profile being built; one that crossed no scanline is not kept, and the next profile
// takes its place (and its place in the contour).
void MonoRaster::endProfile(bool overshoot) {
    const long h = long(xs.size()) - current.offset;
    if (h > 0) {
        current.height = h;
        if (overshoot) (current.up ? current.overshootTop : current.overshootBottom) = true;
        if (!current.up) {
            // Downward profiles were built top first.
            std::reverse(xs.begin() + current.offset, xs.end());
            current.start -= h - 1;
        }
        current.next = int(profiles.size()) + 1;
        profiles.push_back(current);
        current = Profile{};
        current.offset = long(xs.size());
    }
    joint = false;
}

void MonoRaster::lineTo(long x, long y) {
    if (heading == Heading::unknown) {
        if (y > lastY) newProfile(true, bottomOvershoot(lastY));
        else if (y < lastY) newProfile(false, topOvershoot(lastY));
    } else if (heading == Heading::up && y < lastY) {
        endProfile(topOvershoot(lastY));
        newProfile(false, topOvershoot(lastY));
    } else if (heading == Heading::down && y > lastY) {
        endProfile(bottomOvershoot(lastY));
        newProfile(true, bottomOvershoot(lastY));
    }
    if (heading == Heading::up) lineUp(lastX, lastY, x, y, minY, maxY);
    else if (heading == Heading::down) lineDown(lastX, lastY, x, y);
    lastX = x;
    lastY = y;
}

void MonoRaster::lineDown(long x1, long y1, long x2, long y2) {
    const bool wasFresh = fresh;
    lineUp(x1, -y1, x2, -y2, -maxY, -minY);
    if (wasFresh && !fresh) current.start = -current.start;
}

void MonoRaster::lineUp(long x1, long y1, long x2, long y2, long miny, long maxy) {
    long dx = x2 - x1;
    const long dy = y2 - y1;
    if (dy <= 0 || y2 < miny || y1 > maxy) return;
    long e1, f1, e2, f2;
    if (y1 < miny) {
        x1 += mulDivRounded(dx, miny - y1, dy);
        e1 = truncOf(miny);
        f1 = 0;
    } else {
        e1 = truncOf(y1);
        f1 = fracOf(y1);
    }
    if (y2 > maxy) {
        e2 = truncOf(maxy);
        f2 = 0;
    } else {
        e2 = truncOf(y2);
        f2 = fracOf(y2);
    }
    if (f1 > 0) {
        if (e1 == e2) return;
        x1 += mulDivRounded(dx, one - f1, dy);
        e1 += 1;
    } else if (joint) {
        // The previous edge ended on this scanline and noted the same crossing.
        xs.pop_back();
        joint = false;
    }
    joint = f2 == 0;
    if (fresh) {
        current.start = e1;
        fresh = false;
    }
    long size = e2 - e1 + 1;
    long ix, rx;
    if (dx > 0) {
        ix = mulDivTruncated(one, dx, dy);
        rx = (one * dx) % dy;
        dx = 1;
    } else {
        ix = -mulDivTruncated(one, -dx, dy);
        rx = (one * -dx) % dy;
        dx = -1;
    }
    long ax = -dy;
    if (!room(size)) return;
    const size_t from = xs.size();
    xs.resize(from + size_t(size));
    pushed += size;
    for (long* out = xs.data() + from; size > 0; --size) {
        *out++ = x1;
        x1 += ix;
        ax += rx;
        if (ax >= 0) {
            ax -= dy;
            x1 += dx;
        }
    }
}

bool MonoRaster::conicTo(long cx, long cy, long x, long y) {
    arc = arcs;
    arc[2] = {lastX, lastY};
    arc[1] = {cx, cy};
    arc[0] = {x, y};
    long x3 = x, y3 = y;
    do {
        const long y1 = arc[2].y, y2 = arc[1].y;
        y3 = arc[0].y;
        x3 = arc[0].x;
        const long ymin = std::min(y1, y3), ymax = std::max(y1, y3);
        if (y2 < ymin || y2 > ymax) {
            // No single direction: halve it.
            if (arc + 4 >= arcs + arcCapacity) return false;
            splitConic(arc);
            arc += 2;
        } else if (y1 == y3) {
            arc -= 2;  // flat
        } else {
            const bool up = y1 < y3;
            if (heading != (up ? Heading::up : Heading::down)) {
                const bool o = up ? bottomOvershoot(y1) : topOvershoot(y1);
                if (heading != Heading::unknown) endProfile(o);
                newProfile(up, o);
            }
            if (up) {
                if (!bezierUp(minY, maxY)) return false;
            } else if (!bezierDown()) {
                return false;
            }
        }
    } while (arc >= arcs);
    lastX = x3;
    lastY = y3;
    return true;
}

bool MonoRaster::bezierDown() {
    ArcPoint* a = arc;
    a[0].y = -a[0].y;
    a[1].y = -a[1].y;
    a[2].y = -a[2].y;
    const bool wasFresh = fresh;
    const bool ok = bezierUp(-maxY, -minY);
    if (wasFresh && !fresh) current.start = -current.start;
    a[0].y = -a[0].y;  // shared with the next arc down the stack
    return ok;
}

// The crossings of an upward conic arc (the one on top of the arc stack), found by halving it until
// each piece spans less than the step and reading the scanline off the piece's chord.
bool MonoRaster::bezierUp(long miny, long maxy) {
    ArcPoint* a = arc;
    long y1 = a[2].y, y2 = a[0].y;
    if (!(y2 < miny || y1 > maxy)) {
        long e2 = floorOf(y2);
        if (e2 > maxy) e2 = maxy;
        long e0 = miny, e;
        if (y1 < miny) {
            e = miny;
        } else {
            e = ceilingOf(y1);
            e0 = e;
            if (fracOf(y1) == 0) {
                if (joint) {
                    xs.pop_back();
                    joint = false;
                }
                push(a[2].x);
                e += one;
            }
        }
        if (fresh) {
            current.start = truncOf(e0);
            fresh = false;
        }
        if (e2 >= e) {
            // One crossing for each scanline from e to e2, written in place.
            const long scanlines = truncOf(e2 - e) + 1;
            if (!room(scanlines)) return false;
            const size_t from = xs.size();
            xs.resize(from + size_t(scanlines));
            long* out = xs.data() + from;
            bool onLine = false;
            ArcPoint* const bottom = a;
            do {
                onLine = false;
                const long top = a[0].y;
                if (top > e) {
                    const long low = a[2].y;
                    if (top - low >= step) {
                        if (a + 4 >= arcs + arcCapacity) return false;
                        splitConic(a);
                        a += 2;
                    } else {
                        const long x0 = a[2].x;
                        *out++ = x0 + (a[0].x - x0) * (e - low) / (top - low);
                        a -= 2;
                        e += one;
                    }
                } else {
                    if (top == e) {
                        onLine = true;
                        *out++ = a[0].x;
                        e += one;
                    }
                    a -= 2;
                }
            } while (a >= bottom && e <= e2);
            joint = onLine;
            pushed += out - (xs.data() + from);
            xs.resize(size_t(out - xs.data()));
        }
    }
    arc -= 2;
    return true;
}

void MonoRaster::startSweep(long lines) {
    // The profiles by first scanline, in the order they were built among equals.
    upEnd.assign(size_t(lines) + 1, 0);
    for (const Profile& p : profiles) ++upEnd[size_t(p.start) + 1];
    for (long y = 0; y < lines; ++y) upEnd[size_t(y) + 1] += upEnd[size_t(y)];
    byStart.resize(profiles.size());
    for (size_t n = 0; n < profiles.size(); ++n) byStart[upEnd[size_t(profiles[n].start)]++] = int(n);
    joining = 0;
    firstLast = LONG_MAX;
    lefts.clear();
    rights.clear();
}

// Calls pair(low, high, left, right) for each pair of crossings of scanline y: the k-th upward
// profile with the k-th downward one, `left` the upward one. A pair returning true is a drop-out:
// its profiles then hold low and high until the next scanline. The lists' order follows the
// renderer's own: a profile joins after every profile whose last crossing is at or left of the
// first pixel centre, then each list is sorted by its crossings keeping the order of equals;
// which profiles pair up where crossings are equal decides the drop-out pixels at stubs.
template <class Pair>
void MonoRaster::eachPair(long y, Pair&& pair) {
    for (; joining < byStart.size() && profiles[size_t(byStart[joining])].start == y; ++joining) {
        const int n = byStart[joining];
        const Profile& p = profiles[size_t(n)];
        std::vector<Active>& list = p.up ? lefts : rights;
        auto at = list.begin();
        while (at != list.end() && at->x <= 0) ++at;
        list.insert(at, Active{n, 0, xs.data() + p.offset - p.start, p.start + p.height - 1});
        firstLast = std::min(firstLast, p.start + p.height - 1);
    }
    for (std::vector<Active>* list : {&lefts, &rights}) {
        Active* a = list->data();
        const size_t count = list->size();
        for (size_t i = 0; i < count; ++i) a[i].x = a[i].line[y];
        for (size_t i = 1; i < count; ++i)
            for (size_t j = i; j > 0 && a[j - 1].x > a[j].x; --j) std::swap(a[j - 1], a[j]);
    }
    for (size_t k = 0; k < lefts.size() && k < rights.size(); ++k) {
        const long x1 = std::min(lefts[k].x, rights[k].x), x2 = std::max(lefts[k].x, rights[k].x);
        if (pair(x1, x2, lefts[k].profile, rights[k].profile)) {
            lefts[k].x = x1;
            rights[k].x = x2;
        }
    }
}

// Profiles whose last scanline was y leave the sweep.
void MonoRaster::retire(long y) {
    if (y < firstLast) return;
    firstLast = LONG_MAX;
    for (std::vector<Active>* list : {&lefts, &rights}) {
        std::erase_if(*list, [&](const Active& a) { return a.last == y; });
        for (const Active& a : *list) firstLast = std::min(firstLast, a.last);
    }
}

void MonoRaster::lightRun(long y, long first, long last) {
    uint64_t* r = pixels.data() + size_t(y) * size_t(words);
    long w = first >> 6;
    const long lastWord = last >> 6;
    const uint64_t head = ~uint64_t(0) >> (first & 63);
    const uint64_t tailMask = (last & 63) == 63 ? ~uint64_t(0) : ~(~uint64_t(0) >> ((last & 63) + 1));
    if (w == lastWord) {
        r[w] |= head & tailMask;
        return;
    }
    r[w++] |= head;
    for (; w < lastWord; ++w) r[w] = ~uint64_t(0);
    r[w] |= tailMask;
}

// Pairs each scanline's crossings; a pair with a pixel centre between goes to span(line, low, high,
// mode), one without waits for the drop-out pass that follows the scanline's spans.
template <class Span>
void MonoRaster::sweep(long lines, bool across, Span&& span) {
    startSweep(lines);
    for (long y = 0; y < lines; ++y) {
        drops.clear();
        eachPair(y, [&](long low, long high, int left, int right) {
            const uint8_t m = profiles[size_t(left)].mode;
            if (!(high - low <= one && floorOf(low) != low && ceilingOf(high) != high &&
                  ceilingOf(high) == floorOf(low) + one)) {
                span(y, low, high, m);
                return false;
            }
            if (m == 2) return false;
            drops.push_back({low, high, left, right});
            return true;
        });
        for (const Drop& d : drops) dropOut(y, d, across);
        retire(y);
    }
}

void MonoRaster::sweepRows() {
    sweep(box.rows, false, [&](long y, long x1, long x2, uint8_t m) {
        long e1 = ceilingOf(x1), e2 = floorOf(x2);
        // A run barely wider than a pixel with neither end on a centre lights one pixel.
        if (m != 2 && x2 - x1 - one <= jitter && e1 != x1 && e2 != x2) e2 = e1;
        e1 = truncOf(e1);
        e2 = truncOf(e2);
        if (e2 >= 0 && e1 < box.width) lightRun(y, std::max(e1, 0L), std::min(e2, box.width - 1));
    });
}

void MonoRaster::sweepColumns() {
    // The rows miss edges running through pixel centres: a run's end on a centre lights it.
    sweep(box.width, true, [&](long x, long y1, long y2, uint8_t) {
        if (y1 == ceilingOf(y1) && y1 >= 0 && truncOf(y1) < box.rows) light(x, truncOf(y1));
        if (y2 == floorOf(y2) && y2 >= 0 && truncOf(y2) < box.rows) light(x, truncOf(y2));
    });
}

// A pair of crossings within one pixel's span lights the pixel the drop-out mode picks: the one
// before (simple) or the nearest the pair's middle (smart); "excluding stubs" leaves out the tip
// of a peak or a valley unless the outline overshoots there by half a pixel. The pixel must lie
// inside the box, and nothing is done when the pixel on the pair's other side is already lit.
void MonoRaster::dropOut(long y, const Drop& d, bool across) {
    const Profile& left = profiles[size_t(d.left)];
    const long x1 = d.low, x2 = d.high, e1 = ceilingOf(x1), e2 = floorOf(x2);
    const long limit = across ? box.rows : box.width;
    long pxl;
    if (e1 != e2 + one) return;
    switch (left.mode) {
    case 0:
        pxl = e2;
        break;
    case 4:
        pxl = floorOf((x1 + x2 - 1) / 2 + half);
        break;
    case 1:
    case 5: {
        // A stub: the pair's profiles meet at a peak on this scanline, or at a valley.
        const Profile& right = profiles[size_t(d.right)];
        const bool atTop = y >= left.start + left.height - 1;
        if (left.next == d.right && atTop && !(left.overshootTop && x2 - x1 >= half)) return;
        if (right.next == d.left && left.start == y && !(left.overshootBottom && x2 - x1 >= half)) return;
        pxl = left.mode == 1 ? e2 : floorOf((x1 + x2 - 1) / 2 + half);
        break;
    }
    default:
        return;
    }
    if (pxl < 0) pxl = e1;
    else if (truncOf(pxl) >= limit) pxl = e2;
    const long other = truncOf(pxl == e1 ? e2 : e1);
    if (other >= 0 && other < limit && (across ? lit(y, other) : lit(other, y))) return;
    const long p = truncOf(pxl);
    if (p < 0 || p >= limit) return;
    if (across) light(y, p);
    else light(p, y);
}
