// The module table: one row per subsystem, in the manner of an interpreter's list of standard
// libraries. Start-up, the game reset, the message pump, the state dump and the save files walk the
// table; nothing else lists the subsystems. Adding a subsystem is one folder and one row.
#pragma once
#include <nlohmann/json_fwd.hpp>

struct Engine;
class Serializer;
enum class SaveRow : int;

// Every hook may be null.
struct Module {
    const char* name;
    void (*open)(Engine& e);                          // once, when the engine is made: its commands
    void (*define)(Engine& e);                        // each start of the definition section
    void (*reset)(Engine& e);                         // each game reset, in table order
    void (*tick)(Engine& e);                          // the 30 ms timer work
    void (*frame)(Engine& e);                         // the animation tick after each pass of a wait
    void (*dump)(const Engine& e, nlohmann::json& d);  // its keys of the JSON state dump
    // Its rows of a save file, both ways: called for every row in file order, it writes or reads the
    // rows it owns and leaves the others alone.
    void (*serialize)(Engine& e, Serializer& s, SaveRow row);
    void (*shutdown)(Engine& e);                      // however the run ended
};
