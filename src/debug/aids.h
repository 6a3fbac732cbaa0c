// The author's aids: the debug window's commands, the trace switch, the test for the author's marker
// file and the picture analysis of `grptest`.
#pragma once
#include <array>
#include <cstdint>
#include <string>

struct CommandTable;
struct Surface;

void registerDebugCommands(CommandTable& t);

// How often each difference -255…255 between neighbouring bytes of one colour occurs in the picture's
// top left area of at most 640 × 480 pixels, walked row after row in memory order (bottom row first),
// each colour on from the last byte of the same colour (the first starting from 0). Bin 0 is the
// difference -255.
using DifferenceHistogram = std::array<uint32_t, 511>;
DifferenceHistogram differenceHistogram(const Surface& picture24);
// "out.txt": the name line, then "difference = count" for each bin in use, lines ending in CR LF.
std::string histogramReport(const std::string& nameSjis, const DifferenceHistogram& h);
