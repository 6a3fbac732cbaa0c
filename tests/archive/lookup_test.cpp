// Finding resources in handmade archives: order, case rules, prefixes, plug-ins, broken archives.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "archive/archive.h"
#include "archive/resources.h"
#include "archive_fixtures.h"
#include "core/sjis.h"
#include "support/test_game.h"

// Declared with C linkage so the test can call the exported lookup directly. As used below, it
// returns 1 on a hit and fills in the archive's path, the data offset and the stored length; it
// returns 0 on a miss.
extern "C" int KPAGetFile(const char* name, char* archivePath, int32_t* offset, int32_t* length);

namespace {

// The smallest game every TestGame here runs as 0.txt: a definition section ending in game, then
// *start with end.
const char* script = "*define\ngame\n*start\nend\n";

std::string read(Engine& e, const std::string& name) {
    auto r = readResource(e, name);
    return r ? std::string(r->begin(), r->end()) : "<none>";
}

// The text of the fatal error `work` stops with (UTF-8), or "" when it returns.
template <typename Work>
std::string fatalText(Work work) {
    // Only ScriptError is caught; any other exception leaves the lambda and fails the test as
    // usual.
    try {
        work();
    } catch (const ScriptError& err) {
        return sjisToUtf8(err.text);
    }
    return "";
}

// Runs each check twice: scanning before the index exists, then through the index.
template <typename Check>
void beforeAndAfterIndex(Engine& e, Check check) {
    // Archive use is switched on before the first check because consumers such as read only ask
    // the archives when it is on.
    e.archives.enabled = true;
    check("scan");
    // The same expectations must hold on the scanning path and on the index path; the label passed
    // to check tells which path failed.
    buildArchiveIndex(e);
    // An ASSERT in a void function returns from it, so the "index" round is skipped when building
    // did not set indexBuilt.
    ASSERT_TRUE(e.archives.indexBuilt);
    check("index");
}

TEST(ArchiveLookup, EarliestArchiveAndFirstRecordWin) {
    TestGame g({{"0.txt", script},
                {"arc.kpa", makeArchive({{"a.txt", "one"}, {"a.txt", "two"}})},
                {"arc1.kpa", makeArchive({{"a.txt", "three"}, {"b.txt", "bee"}})},
                {"loose.txt", "on disk"}});
    beforeAndAfterIndex(g.e(), [&](const char* how) {
        EXPECT_EQ(read(g.e(), "a.txt"), "one") << how;
        EXPECT_EQ(read(g.e(), "b.txt"), "bee") << how;
        EXPECT_EQ(read(g.e(), "loose.txt"), "on disk") << how;
        EXPECT_EQ(read(g.e(), "c.txt"), "<none>") << how;
    });
}

TEST(ArchiveLookup, AMissingArchiveEndsTheSequence) {
    // arc1.kpa is absent, so arc2.kpa is never reached and its c.txt stays unfound.
    TestGame g({{"0.txt", script},
                {"arc.kpa", makeArchive({{"a.txt", "one"}})},
                {"arc2.kpa", makeArchive({{"c.txt", "sea"}})}});
    beforeAndAfterIndex(g.e(), [&](const char* how) {
        EXPECT_EQ(read(g.e(), "a.txt"), "one") << how;
        EXPECT_FALSE(resourceExists(g.e(), "c.txt")) << how;
    });
}

TEST(ArchiveLookup, TheSequenceEndsWithArc9) {
    // arc.kpa plus arc1.kpa to arc10.kpa, each holding one file.
    std::map<std::string, std::string> files{{"0.txt", script}, {"arc.kpa", makeArchive({{"a.txt", "zero"}})}};
    for (int n = 1; n <= 10; ++n) {
        std::string number = std::to_string(n);
        // For example, n = 3 makes arc3.kpa holding only3.txt whose contents are "3".
        files["arc" + number + ".kpa"] = makeArchive({{"only" + number + ".txt", number}});
    }
    TestGame g(files);
    beforeAndAfterIndex(g.e(), [&](const char* how) {
        EXPECT_EQ(read(g.e(), "only9.txt"), "9") << how;
        EXPECT_FALSE(resourceExists(g.e(), "only10.txt")) << how << ": arc10.kpa is not an archive of the game";
    });
}

TEST(ArchiveLookup, ScanFindsOnlyLowerCaseNamesTheIndexFindsAny) {
    TestGame g({{"0.txt", script},
                {"arc.kpa", makeArchive({{"data\\bg.bmp", "lower"}, {"Data\\Up.txt", "mixed"}})}});
    Engine& e = g.e();
    e.archives.enabled = true;
    // Before the index exists, the request is folded to lower case and slashes count as
    // backslashes, so both spellings reach "data\bg.bmp".
    EXPECT_TRUE(lookupArchiveEntry(e, "DATA/BG.BMP"));
    EXPECT_TRUE(lookupArchiveEntry(e, "data\\bg.bmp"));
    // The scan does not match a stored name with capitals, even when it is asked for exactly as
    // stored.
    EXPECT_FALSE(lookupArchiveEntry(e, "Data\\Up.txt"));
    buildArchiveIndex(e);
    // After the index is built, both spellings resolve to the same record; the records' offsets
    // are compared.
    EXPECT_EQ(lookupArchiveEntry(e, "data/bg.bmp")->offset, lookupArchiveEntry(e, "DATA\\BG.BMP")->offset);
    // The index finds the mixed-case stored name under any case and either slash.
    EXPECT_EQ(read(e, "Data/Up.txt"), "mixed");
    EXPECT_EQ(read(e, "DATA\\UP.TXT"), "mixed");
}

TEST(ArchiveLookup, PrefixBytesAreSkippedAndLeftOutOfOffsets) {
    // The same records packed without prefix bytes; offsets taken from it are what KPAGetFile must
    // report.
    std::string body = makeArchive({{"x.txt", "first"}, {"y.txt", "second"}});
    TestGame g({{"0.txt", script}, {"arc.kpa", makeArchive({{"x.txt", "first"}, {"y.txt", "second"}}, 3)}});
    Engine& e = g.e();
    e.archives.prefixOne = e.archives.prefixTwo = true;  // kp2 and kp3: three bytes
    char path[260];
    int32_t offset = 0, length = 0;
    // Archive use was never switched on here, and the upper-case "Y.TXT" still matches y.txt.
    ASSERT_EQ(KPAGetFile("Y.TXT", path, &offset, &length), 1) << "answers whether archive use is on or not";
    EXPECT_EQ(std::string(path), g.dir + "/arc.kpa");
    // Equal to the data's position in the prefix-free layout, so the three prefix bytes are not
    // counted in the offset.
    EXPECT_EQ(offset, static_cast<int32_t>(body.find("second")));
    // 6 is the length of "second".
    EXPECT_EQ(length, 6);
    EXPECT_EQ(read(e, "y.txt"), "<none>") << "consumers ask the archives only when they are switched on";
    beforeAndAfterIndex(e, [&](const char* how) {
        EXPECT_EQ(read(e, "x.txt"), "first") << how;
        EXPECT_EQ(read(e, "y.txt"), "second") << how;
    });
    // A name in no archive gives 0.
    EXPECT_EQ(KPAGetFile("nothing", path, &offset, &length), 0);
}

TEST(ArchiveLookup, AdditionalFolderAndArchiveFolder) {
    // The folders on disk are "pack" and "append" and the archive is named ARC.KPA, while the
    // settings say "Pack" and "Append". a.txt comes from the main folder, and new.txt is found
    // only in the additional folder.
    TestGame g({{"0.txt", script},
                {"pack/ARC.KPA", makeArchive({{"a.txt", "main"}})},
                {"append/arc.kpa", makeArchive({{"a.txt", "append"}, {"new.txt", "added"}})}});
    Engine& e = g.e();
    e.archives.folder = "Pack";
    e.archives.extraFolder = "Append";
    beforeAndAfterIndex(e, [&](const char* how) {
        EXPECT_EQ(read(e, "a.txt"), "main") << how;
        EXPECT_EQ(read(e, "new.txt"), "added") << how;
    });
}

// Archive folders are names inside the game folder: one that climbs out or starts at the root finds
// nothing, even when it would lead back in.
TEST(ArchiveLookup, FoldersOutsideTheGameFolderHoldNothing) {
    TestGame g({{"0.txt", script}, {"append/arc.kpa", makeArchive({{"new.txt", "added"}})}});
    Engine& e = g.e();
    e.archives.enabled = true;
    e.archives.folder = "append";
    // Asserting that the plain relative name works first means the misses below come only from the
    // form of the folder name.
    ASSERT_EQ(read(e, "new.txt"), "added");
    // The first entry climbs out with "..\" and names the game folder again by its last component;
    // the second is the absolute path. Both lead to the same append folder.
    for (std::string folder : {"..\\" + g.dir.substr(g.dir.rfind('/') + 1) + "\\append", g.dir + "/append"}) {
        e.archives.folder = folder;
        EXPECT_EQ(read(e, "new.txt"), "<none>") << folder;
    }
}

// Broken archives end the lookup without reading past the file; what was read before stays usable.
TEST(ArchiveLookup, TruncatedAndLyingArchives) {
    std::string good = makeArchive({{"a.txt", "alpha"}, {"b.txt", "beta"}});
    std::string lyingCount = good;
    lyingCount[0] = '\x7f';  // claims 32512 records
    // big.txt stores only "short" but declares an unpacked length of 1 << 30 bytes.
    std::string lyingData = makeArchive({{"a.txt", "alpha"}, {"big.txt", "short", 0, 1u << 30}});
    lyingData.replace(lyingData.find("big.txt") + 13, 4, std::string("\x7f\xff\xff\xff", 4));  // packed length
    // Each case is a separate game with arc1.kpa after the broken arc.kpa. secondFound tells
    // whether b.txt survives the damage.
    struct Case {
        const char* what;
        std::string arc;
        bool secondFound;
    } cases[] = {
        {"cut in the second record", good.substr(0, good.find("b.txt") + 4), false},
        {"a count beyond the records", lyingCount.substr(0, good.find("alpha")), true},
    };
    for (const Case& c : cases) {
        TestGame g({{"0.txt", script}, {"arc.kpa", c.arc}, {"arc1.kpa", makeArchive({{"c.txt", "gamma"}})}});
        beforeAndAfterIndex(g.e(), [&](const char* how) {
            EXPECT_TRUE(lookupArchiveEntry(g.e(), "a.txt")) << c.what << ", " << how;
            EXPECT_EQ(lookupArchiveEntry(g.e(), "b.txt").has_value(), c.secondFound) << c.what << ", " << how;
            // c.txt in arc1.kpa stays unfound, so a broken archive ends the whole sequence and not
            // just its own records.
            EXPECT_FALSE(lookupArchiveEntry(g.e(), "c.txt")) << c.what << ", " << how;
        });
    }
    // Dropping two bytes leaves "sho" of "short" in the file.
    TestGame g({{"0.txt", script}, {"arc.kpa", lyingData.substr(0, lyingData.size() - 2)}});
    g.e().archives.enabled = true;
    EXPECT_EQ(read(g.e(), "big.txt"), "sho") << "stored data ends where the file ends";
    auto hit = lookupArchiveEntry(g.e(), "big.txt");
    // The compression is changed on the local result only, so decodeArchiveEntry treats the same
    // bytes as compressed data with the huge declared length.
    hit->compression = kLzss;
    EXPECT_LT(decodeArchiveEntry(g.e().files, *hit, 0)->size(), 100u) << "a lying length allocates nothing near it";
    // Records read before the damage can still be used.
    EXPECT_TRUE(readResource(g.e(), "a.txt"));
}

TEST(ArchiveLookup, EntriesAreDecodedByTheirCompression) {
    std::string spb = bits("0000000000000001 0000000000000001 00000001 00000010 00000011");  // 1 x 1
    TestGame g({{"0.txt", script},
                {"arc.kpa", makeArchive({{"pic.bmp", bits("0 00000000 0011 1 01100001"), kLzss, 6},
                                         {"face.bmp", spb, kSpb, 0},
                                         {"odd.dat", "xyz", 9}})}});
    Engine& e = g.e();
    e.archives.enabled = true;
    EXPECT_EQ(read(e, "pic.bmp"), "     a");
    std::string bmp = read(e, "face.bmp");
    // A 54-byte bitmap header plus one row of three colour bytes, padded to four because bitmap
    // rows are padded to a multiple of four bytes.
    ASSERT_EQ(bmp.size(), 54u + 4);
    EXPECT_EQ(bmp.substr(54, 3), "\x01\x02\x03");
    EXPECT_EQ(read(e, "odd.dat"), "") << "an unknown compression gives an empty file";
}

TEST(ArchiveExtraction, WritesUnderTheLastComponentInsideTheTemporaryFolder) {
    TestGame g({{"0.txt", "*define\nkpa\ngame\n*start\nend\n"},
                {"arc.kpa", makeArchive({{"voice\\a\\v1.wav", "first"},
                                         {"voice\\b\\v1.wav", "second"},
                                         {"..\\..\\escape.wav", "out"},
                                         {"music\\..", "dots"},
                                         {"face.bmp", "x", kSpb},
                                         {"big.wav", "x", kStored, 0xFFFFFFFF}})}});
    // The game is run to its end first, so its definition section, kpa included, takes effect
    // before resourcePath is called.
    EXPECT_EQ(g.run(), "end");
    Engine& e = g.e();
    auto contents = [](const std::string& path) {
        std::vector<char> d;
        return readWholeFile(path, d) ? std::string(d.begin(), d.end()) : "<none>";
    };
    std::string first = resourcePath(e, "voice/a/v1.wav");
    // The entry is extracted into the temporary folder under its last path component only.
    EXPECT_EQ(first, e.tempDir + "/v1.wav");
    EXPECT_EQ(contents(first), "first");
    EXPECT_EQ(resourcePath(e, "voice/b/v1.wav"), first);
    // A second entry with the same last component replaces the first file, and both calls return
    // the same path.
    EXPECT_EQ(contents(first), "second") << "the same last component overwrites";
    // The dot segments are dropped with the rest of the path, so the file lands inside the
    // temporary folder.
    EXPECT_EQ(resourcePath(e, "..\\..\\escape.wav"), e.tempDir + "/escape.wav");
    EXPECT_EQ(resourcePath(e, "missing.wav"), "");
    // An entry whose last component is ".." and an SPB entry are not extracted; each raises an
    // error whose text begins with the entry's name and the cannot-open message.
    for (const char* name : {"music\\..", "face.bmp"}) {
        try {
            resourcePath(e, name);
            ADD_FAILURE() << name << " was extracted";
        } catch (const ScriptError& err) {
            EXPECT_EQ(sjisToUtf8(err.text).rfind(std::string(name) + "が開けませんでした。", 0), 0u) << name;
        }
    }
    // A declared length of 0xFFFFFFFF, which is 4294967295 bytes, is over the 1024 MB limit and is
    // refused before anything is written.
    EXPECT_EQ(fatalText([&] { resourcePath(e, "big.wav"); }).rfind("big.wavが大きすぎます（4294967295バイト、最大1024MB）。", 0),
              0u);
}

TEST(ArchivePlugins, TheBuiltInReaderDeliversLowerCaseNames) {
    TestGame g({{"0.txt", script},
                {"data/pack.dat", makePluginArchive({{"se\\hit.wav", "bang"}, {"se\\Miss.wav", "never"}})}});
    Engine& e = g.e();
    // Each plug-in setting is "archive|library". For the first setting the built-in reader answers
    // without calling any library.
    e.archives.plugins = {"data\\pack.dat|plugins\\velmunarc.dll", "other.dat|other.dll"};
    // "SE/Hit.WAV" is lower-cased and its slash turned into a backslash, which gives the stored
    // "se\hit.wav".
    EXPECT_EQ(read(e, "SE/Hit.WAV"), "bang") << "archive use need not be on";
    EXPECT_EQ(resourcePath(e, "SE/Hit.WAV"), e.tempDir + "/hit.wav");
    EXPECT_EQ(read(e, "se\\Miss.wav"), "<none>") << "stored names are compared with the lower-cased request";
    struct stat st {};
    // A miss leaves no file in the temporary folder.
    EXPECT_EQ(stat((e.tempDir + "/miss.wav").c_str(), &st), -1);

    // Static, so the lambda below can record into it without capturing anything.
    static std::string asked;
    e.archives.libraryReader = [](Engine&, const std::string& lib, const std::string& arc, const std::string& name,
                                  const std::string& dest) {
        asked = lib + "," + arc + "," + name;
        return writeFileAtomically(dest, "lib", 3);
    };
    EXPECT_EQ(read(e, "Voice/V.ogg"), "lib");
    // The request is not in data/pack.dat, so it falls through to the next setting. That library
    // gets the name with its case kept and its slash turned into a backslash, and gets the archive
    // name exactly as configured.
    EXPECT_EQ(asked, "other.dll,other.dat,Voice\\V.ogg");
    // A plug-in's file larger than a resource may be (a hole: it takes no disk).
    e.archives.libraryReader = [](Engine&, const std::string&, const std::string&, const std::string&,
                                  const std::string& dest) {
        // Grows the written file to (1 << 30) + 1 = 1073741825 bytes, one byte over the 1024 MB
        // limit.
        return writeFileAtomically(dest, "lib", 3) && truncate(dest.c_str(), (off_t{1} << 30) + 1) == 0;
    };
    EXPECT_EQ(fatalText([&] { read(e, "Voice/Big.ogg"); }).rfind("Voice/Big.oggが大きすぎます（1073741825バイト、最大1024MB）。", 0), 0u);
    EXPECT_EQ(stat((e.tempDir + "/big.ogg").c_str(), &st), -1) << "the plug-in's file is removed";
}

TEST(ArchiveCommands, SettingsAndTheIndexAtGameStart) {
    std::string arcs;
    // 50 plug-in settings fill the list exactly; tooMany adds a 51st.
    for (int i = 0; i < 50; ++i) arcs += "arc \"p" + std::to_string(i) + ".dat|velmunarc.dll\"\n";
    // In the script the folders are written "data\" and "extra\", and the settings are stored
    // without the trailing backslash.
    TestGame g({{"0.txt", "*define\nkp2\nkp3\nkpadir \"data\\\"\naddkpadir \"extra\\\"\n" + arcs +
                              "game\n*start\nend\n"},
                {"data/arc.kpa", makeArchive({{"a.txt", "alpha"}}, 3)}});
    EXPECT_EQ(g.run(), "end");
    const Archives& a = g.e().archives;
    EXPECT_TRUE(a.enabled);
    // kp2 and kp3 together give a prefix of three bytes, which matches the archive made with 3.
    EXPECT_EQ(a.prefixLength(), 3);
    EXPECT_EQ(a.folder, "data");
    EXPECT_EQ(a.extraFolder, "extra");
    EXPECT_EQ(a.plugins.size(), 50u);
    // The index is built at game start when archive use is on.
    EXPECT_TRUE(a.indexBuilt);
    EXPECT_EQ(a.index.count("a.txt"), 1u);

    // The 51st arc setting makes the game stop with a fatal error.
    TestGame tooMany({{"0.txt", "*define\n" + arcs + "arc \"x|y\"\ngame\n*start\nend\n"}});
    EXPECT_EQ(tooMany.run(), "fatal");
    EXPECT_EQ(tooMany.fatalCaption(), "エラー");
    EXPECT_NE(tooMany.fatalText().find("SPI設定が多すぎます。"), std::string::npos);

    TestGame off({{"0.txt", script}, {"arc.kpa", makeArchive({{"a.txt", "alpha"}})}});
    EXPECT_EQ(off.run(), "end");
    // Without kpa or kp settings the same archive never gets an index.
    EXPECT_FALSE(off.e().archives.indexBuilt) << "no index without archive use";
}

}  // namespace
