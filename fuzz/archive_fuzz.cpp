// libFuzzer target for everything that reads archive data: the archive table (scan, index, entry
// decoding, extraction, the built-in plug-in reader), the LZSS decoder and the spb decoder.
// The first input byte picks the target and the prefix length; the rest is the data.
#include <cstdint>
#include <string>
#include <vector>

#include "archive/archive.h"
#include "archive/format/archive_file.h"
#include "archive/format/lzss.h"
#include "archive/resources.h"
#include "archive/format/spb.h"
#include "platform/game_files.h"
#include "platform/headless/headless.h"
#include "engine/engine.h"
#include "shell/shell.h"
#include "platform/system_files.h"

namespace {

struct FuzzGame {
    HeadlessPlatform platform;
    Engine e{platform};
    FuzzGame() {
        e.files.setRoot(makeTempDir());
        e.tempDir = makeTempDir();
    }
    ~FuzzGame() {
        removeTree(e.files.root());
        removeTree(e.tempDir);
    }
};

FuzzGame& game() {
    static FuzzGame g;
    return g;
}

void fuzzArchive(const uint8_t* data, size_t size, int prefix) {
    Engine& e = game().e;
    std::string root = e.files.root();
    writeFileAtomically(root + "/arc.kpa", data, size);
    writeFileAtomically(root + "/p.dat", data, size);
    e.archives = Archives{};
    e.archives.enabled = true;
    e.archives.prefixOne = prefix & 1;
    e.archives.prefixTwo = prefix & 2;
    e.archives.plugins = {"p.dat|velmunarc.dll"};

    ArchiveHeader h;
    std::vector<EntryRecord> table;
    ArchiveFile f;
    if (f.open(e.files, "arc.kpa")) readArchiveTable(f, e.archives.prefixLength(), h, table);
    if (table.size() > 32) table.resize(32);
    auto visit = [&](const std::string& name) {
        if (std::optional<ArchiveEntry> hit = lookupArchiveEntry(e, name))
            decodeArchiveEntry(e.files, *hit, e.archives.prefixLength());
        try {
            std::string path = extractToTemp(e, name);
            if (!path.empty() && path.compare(0, e.tempDir.size() + 1, e.tempDir + "/") != 0) __builtin_trap();
        } catch (const ScriptError&) {
            // "…が開けませんでした。" is a specified outcome for some entries, and so is an entry too large.
        }
        try {
            readResource(e, name);
        } catch (const ScriptError&) {
            // An entry that claims more than a resource may hold.
        }
    };
    for (const EntryRecord& r : table) visit(r.name);  // scanning
    buildArchiveIndex(e);
    for (const EntryRecord& r : table) visit(r.name);  // through the index
    visit("missing.bmp");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    uint8_t mode = data[0];
    ++data;
    --size;
    switch (mode % 3) {
    case 0: {
        std::vector<uint8_t> out(std::min<size_t>(lzssOutputBound(size), 1 << 20));
        decodeLzss(data, size, out.data(), out.size());
        break;
    }
    case 1: {
        Surface s;
        if (decodeSpb(data, size, s)) bmpFileBytes(s);
        break;
    }
    default:
        fuzzArchive(data, size, (mode / 3) & 3);
        break;
    }
    return 0;
}
