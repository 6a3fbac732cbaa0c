// Archive speed: LZSS decoding beside zlib's inflate of the same 4 MB bitmap (through `uncompress`,
// which also checks the Adler-32 sum, and raw inflate, which does not), building the name index for
// 50,000 entries, and looking names up through it (and, for contrast, by scanning the table).
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "goals.h"
#include "archive/archive.h"
#include "archive/format/lzss.h"
#include "platform/game_files.h"
#include "platform/headless/headless.h"
#include "engine/engine.h"
#include "shell/shell.h"
#include "platform/system_files.h"

namespace {

// A 1024 x 1366 24-bit picture (4 MB) such as games ship: a sky gradient, flat fills, a textured
// ground with light noise, hard-edged shapes and a band of fine detail.
const std::vector<uint8_t>& mixedBitmap() {
    // Built once on first call and then shared by every benchmark in the program. The fixed seed
    // gives the same noise on every run, so the packed sizes and ratios do not change between
    // runs.
    static const std::vector<uint8_t> bmp = [] {
        const int w = 1024, h = 1366;
        std::vector<uint8_t> px(static_cast<size_t>(w) * h * 3);
        std::mt19937 rng(1);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                // Pixels are stored three bytes each, in blue, green, red order, row after row:
                // 1024 x 1366 x 3 = 4,196,352 bytes in all.
                uint8_t* p = &px[(static_cast<size_t>(y) * w + x) * 3];
                int b, g, r;
                if (y < 400) {  // sky
                    // Every band keeps its values inside 0-255, so the casts at the end never
                    // wrap. Here blue runs from 255 at the top down to 156 at y = 399.
                    b = 255 - y / 4;
                    g = 180 - y / 5 + x / 64;
                    r = 120 - y / 6;
                } else if (y < 700) {  // walls: flat fills with windows
                    // Windows fall on every third 40-pixel column and every other 50-pixel row.
                    // For x = 45, y = 460 the two quotients are 1 and 9, so that pixel is a
                    // window.
                    bool window = (x / 40) % 3 == 1 && (y / 50) % 2 == 1;
                    b = window ? 60 : 170;
                    g = window ? 200 : 160;
                    r = window ? 230 : 150;
                } else if (y < 1100) {  // ground: texture with noise
                    int n = static_cast<int>(rng() % 24);
                    b = 40 + n + (x * 7 + y * 3) % 17;
                    g = 90 + n + ((x ^ y) & 15);
                    r = 60 + n;
                } else {  // fine detail: dithered shading and thin lines
                    bool line = (x + y) % 9 == 0;
                    // Alternating 0 and 64 between neighbouring pixels makes a checker dither.
                    // Blue peaks at 64 + 1023 / 8 = 191 and green at 64 + 1365 / 8 = 234.
                    b = line ? 20 : ((x + y) & 1) * 64 + x / 8;
                    g = line ? 20 : ((x / 2 + y) & 1) * 64 + y / 8;
                    r = line ? 20 : 100 + ((x * y) & 31);
                }
                p[0] = static_cast<uint8_t>(b);
                p[1] = static_cast<uint8_t>(g);
                p[2] = static_cast<uint8_t>(r);
            }
        }
        return px;
    }();
    return bmp;
}

void BM_LzssDecode(benchmark::State& state) {
    const std::vector<uint8_t>& raw = mixedBitmap();
    // Packing and the output buffer are set up before the loop, so only decoding is timed.
    std::vector<uint8_t> packed = encodeLzss(raw.data(), raw.size());
    std::vector<uint8_t> out(raw.size());
    for (auto _ : state) {
        size_t n = decodeLzss(packed.data(), packed.size(), out.data(), out.size());
        benchmark::DoNotOptimize(n);
        // A decode that does not fill the whole bitmap marks the run as an error, so a broken
        // decoder cannot post a fast time.
        if (n != raw.size()) state.SkipWithError("short decode");
    }
    // Bytes processed count the unpacked size, so all three decoders report throughput over the
    // same 4,196,352 bytes. The ratio is packed size over raw size, so smaller means tighter
    // packing.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * raw.size()));
    state.counters["ratio"] = static_cast<double>(packed.size()) / static_cast<double>(raw.size());
}
BENCHMARK(BM_LzssDecode)->Unit(benchmark::kMillisecond);

void BM_ZlibInflate(benchmark::State& state) {
    const std::vector<uint8_t>& raw = mixedBitmap();
    // compressBound gives room for any input. compress2 then lowers packedSize to the bytes it
    // actually wrote, and that is the size uncompress is given.
    uLongf packedSize = compressBound(raw.size());
    std::vector<uint8_t> packed(packedSize);
    compress2(packed.data(), &packedSize, raw.data(), raw.size(), Z_DEFAULT_COMPRESSION);
    std::vector<uint8_t> out(raw.size());
    for (auto _ : state) {
        // n goes in as the room in out and comes back as the bytes written, so it must be reset on
        // every pass.
        uLongf n = out.size();
        int rc = uncompress(out.data(), &n, packed.data(), packedSize);
        benchmark::DoNotOptimize(n);
        if (rc != Z_OK || n != raw.size()) state.SkipWithError("inflate failed");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * raw.size()));
    state.counters["ratio"] = static_cast<double>(packedSize) / static_cast<double>(raw.size());
}
BENCHMARK(BM_ZlibInflate)->Unit(benchmark::kMillisecond);

// Raw deflate data (no header, no checksum) inflated in one call: inflate's own speed.
void BM_ZlibRawInflate(benchmark::State& state) {
    const std::vector<uint8_t>& raw = mixedBitmap();
    z_stream z{};
    // Window bits of -15 ask for raw deflate with a 32 KB window, with no zlib header and no
    // Adler-32 trailer.
    deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    std::vector<uint8_t> packed(deflateBound(&z, raw.size()));
    z.next_in = const_cast<uint8_t*>(raw.data());
    z.avail_in = static_cast<uInt>(raw.size());
    z.next_out = packed.data();
    z.avail_out = static_cast<uInt>(packed.size());
    deflate(&z, Z_FINISH);
    size_t packedSize = z.total_out;
    deflateEnd(&z);
    std::vector<uint8_t> out(raw.size());
    for (auto _ : state) {
        // The stream is set up and torn down inside the loop, so inflate's setup cost is timed,
        // just as it is inside uncompress.
        z_stream in{};
        inflateInit2(&in, -15);
        in.next_in = packed.data();
        in.avail_in = static_cast<uInt>(packedSize);
        in.next_out = out.data();
        in.avail_out = static_cast<uInt>(out.size());
        int rc = inflate(&in, Z_FINISH);
        size_t n = in.total_out;
        inflateEnd(&in);
        benchmark::DoNotOptimize(out.data());
        // Z_FINISH over a complete stream with enough output room returns Z_STREAM_END. Any other
        // result, or a short output, is an error.
        if (rc != Z_STREAM_END || n != raw.size()) state.SkipWithError("raw inflate failed");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * raw.size()));
    state.counters["ratio"] = static_cast<double>(packedSize) / static_cast<double>(raw.size());
}
BENCHMARK(BM_ZlibRawInflate)->Unit(benchmark::kMillisecond);

constexpr int indexEntries = 50000;

std::string entryName(int i) {
    char buf[64];
    switch (i % 3) {
    // Names are unique by i in all three forms. For example, i = 4 gives voice\ch04\v00004.ogg and
    // i = 5 gives sprite\face_0_5.bmp.
    case 0: std::snprintf(buf, sizeof buf, "bg\\scene%05d.bmp", i); break;
    case 1: std::snprintf(buf, sizeof buf, "voice\\ch%02d\\v%05d.ogg", i % 40, i); break;
    default: std::snprintf(buf, sizeof buf, "sprite\\face_%d_%d.bmp", i / 100, i % 100); break;
    }
    return buf;
}

// A game folder whose arc.kpa holds 50,000 small entries.
struct BigArchiveGame {
    // Members are built in declaration order: the folder first, then the platform, which must
    // exist before the engine is built from it.
    std::string dir = makeTempDir();
    HeadlessPlatform platform;
    Engine e{platform};
    BigArchiveGame() {
        std::string table, data;
        // Writes the low width bytes of v, most significant first. For example, v = 50000 with
        // width 2 gives 0xC3, 0x50.
        auto put = [](std::string& b, uint32_t v, int width) {
            for (int i = width - 1; i >= 0; --i) b += static_cast<char>(v >> (8 * i));
        };
        // Each table record holds the name, its terminating zero, a second zero byte, the entry's
        // offset from the start of the data, and two 4-byte fields, both set to 4, the length of
        // the "data" each entry holds. Entry i therefore starts at i * 4.
        for (int i = 0; i < indexEntries; ++i) {
            table += entryName(i);
            table += '\0';
            table += '\0';
            put(table, static_cast<uint32_t>(data.size()), 4);
            put(table, 4, 4);
            put(table, 4, 4);
            data += "data";
        }
        std::string arc;
        put(arc, indexEntries, 2);
        // This is the offset of the data from the file's start: 2 count bytes, plus 4 for this
        // field, plus the table.
        put(arc, static_cast<uint32_t>(6 + table.size()), 4);
        arc += table + data;
        writeFileAtomically(dir + "/arc.kpa", arc.data(), arc.size());
        e.files.setRoot(dir);
        e.archives.enabled = true;
    }
    ~BigArchiveGame() { removeTree(dir); }
};

void BM_IndexBuild50k(benchmark::State& state) {
    BigArchiveGame g;
    for (auto _ : state) {
        // A fresh Archives drops the previous pass's index, so each pass builds it whole. enabled
        // must be set again because the fresh value replaces the one the constructor set.
        g.e.archives = Archives{};
        g.e.archives.enabled = true;
        buildArchiveIndex(g.e);
        // Every name is distinct, so a complete index holds exactly 50,000 entries.
        if (g.e.archives.index.size() != indexEntries) state.SkipWithError("index incomplete");
    }
}
BENCHMARK(BM_IndexBuild50k)->Unit(benchmark::kMillisecond);

void BM_IndexLookup(benchmark::State& state) {
    BigArchiveGame g;
    // The index is built once, outside the timed loop, so only lookups are measured.
    buildArchiveIndex(g.e);
    std::vector<std::string> names;  // as scripts write them: any case, either separator
    // Taking every 97th entry gives 516 names, from 0 to 49955. Because 97 is odd, the names
    // alternate between lower and upper case, and all of them use forward slashes.
    for (int i = 0; i < indexEntries; i += 97) {
        std::string n = entryName(i);
        for (char& c : n) {
            if (c == '\\') c = '/';
            else if (i % 2 && c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
        }
        names.push_back(n);
    }
    size_t i = 0;
    for (auto _ : state) {
        auto hit = lookupArchiveEntry(g.e, names[i++ % names.size()]);
        benchmark::DoNotOptimize(hit);
        if (!hit) state.SkipWithError("not found");
    }
}
BENCHMARK(BM_IndexLookup);

void BM_ScanLookupBeforeIndex(benchmark::State& state) {
    BigArchiveGame g;
    // No index is built in this benchmark, and the name asked for is the last entry's.
    std::string last = entryName(indexEntries - 1);
    for (auto _ : state) {
        auto hit = lookupArchiveEntry(g.e, last);
        benchmark::DoNotOptimize(hit);
        if (!hit) state.SkipWithError("not found");
    }
}
BENCHMARK(BM_ScanLookupBeforeIndex)->Unit(benchmark::kMillisecond);

void archiveGoals(const BenchRuns& runs, GoalPrinter& goals) {
    // ratios divides the zlib time by the LZSS time for each repetition, which equals LZSS speed
    // over zlib speed. For example, 20 ms against 10 ms reads 2.00 x; 1.0 or more meets the goal.
    std::vector<double> lzss = runs.seconds("BM_LzssDecode");
    goals.atLeast("LZSS decode of a 4 MB bitmap, speed / raw inflate", spreadOf(ratios(runs.seconds("BM_ZlibRawInflate"), lzss)),
                  1.0, "%.2f", " x");
    goals.atLeast("LZSS decode of a 4 MB bitmap, speed / uncompress", spreadOf(ratios(runs.seconds("BM_ZlibInflate"), lzss)),
                  1.0, "%.2f", " x");
    std::vector<double> lookupUs;
    // Seconds per lookup become microseconds, so 4e-7 s reads 0.400 us.
    for (double t : runs.seconds("BM_IndexLookup")) lookupUs.push_back(t * 1e6);
    goals.below("name lookup among 50,000 entries", spreadOf(lookupUs), 1.0, "%.3f", " us");
}

}  // namespace

int main(int argc, char** argv) { return runBenchmarksWithGoals(argc, argv, archiveGoals); }
