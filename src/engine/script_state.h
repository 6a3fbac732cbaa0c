// The interpreter's state: the call stack, the variables, the executor's flags, the command table,
// the decoded-statement cache, the value commands' state and the result register.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

struct Engine;

// A fatal script error: caption and the whole box text (message, place, context), Shift-JIS.
struct ScriptError {
    std::string caption;
    std::string text;
    std::string file;  // e.g. "0.txt"
    int line = 0;
};

// The one call stack shared by gosub, user commands, the text hooks and for loops.
struct CallStack {
    static constexpr int capacity = 1000;
    int32_t entries[capacity] = {};
    int32_t depth = 0;
};

// One step of the postfix program of a numeric expression (script/expression.h).
enum class ExprOpKind : uint8_t {
    Const,       // push value
    Var,         // push numeric variable `value`
    VarAt,       // pop n, push numeric variable n
    ArrayAt,     // pop `value` indices and the array number, push the element
    Add, Sub, Mul, Div, Mod,
};

struct ExprOp {
    ExprOpKind kind;
    int32_t value;
};

using CommandFn = void (*)(Engine&);

struct CommandTable {
    std::unordered_map<std::string, CommandFn> commands;
    // What the executor hands to the families above it: a text line to show (the text renderer)
    // and the check made before every statement (the traps). Set when the families register.
    void (*showText)(Engine& e, const std::string& text) = nullptr;
    CommandFn beforeStatement = [](Engine&) {};
    // What `game` starts besides the game proper: the layer plug-ins' initialisation.
    CommandFn startGame = [](Engine&) {};
    // The save point, taken at a statement start while the page is empty (set by the save files).
    CommandFn takeSavePoint = nullptr;
    // The files every slot shares, written once a click or button wait has lasted a second.
    CommandFn longWaitSave = nullptr;
    // A statement whose name is no command is tried as a voice line (`v…`, `dv…`, `mv…`, the sound
    // module); true when it was one.
    bool (*voiceLine)(Engine& e, const std::string& name) = nullptr;
    // What the interpreter hands to the window procedure below it: the one unclamped store into a
    // numeric variable (script/variables.h), for a click given to lr_trap_value and the debug menu's
    // hand-set variable.
    void add(const char* name, CommandFn fn) { commands[name] = fn; }
    // Commands that only compute or jump: they never show text, wait, save, or touch the page, so
    // the executor need not take the save point before them (the next statement takes it again
    // before anything can read it).
    std::vector<CommandFn> leavingPage;
    void addLeavingPage(const char* name, CommandFn fn) {
        add(name, fn);
        leavingPage.push_back(fn);
    }
    bool leavesPage(CommandFn fn) const {
        for (CommandFn f : leavingPage)
            if (f == fn) return true;
        return false;
    }
    CommandFn find(const std::string& name) const {
        auto it = commands.find(name);
        return it == commands.end() ? nullptr : it->second;
    }
};

// Decoded statements, keyed by the offset where they start (script/decode_cache.h).
enum class DecodedKind : uint8_t { Command, Expression, Label, Condition, Destination };

struct Decoded {
    DecodedKind kind = DecodedKind::Command;
    bool labelLogged = false;     // Label: already added to the label log
    int32_t end = 0;              // scriptPos after the decoded bytes
    CommandFn fn = nullptr;       // Command: a built-in command, or
    int32_t user = -1;            // Command: the index of a user command
    uint32_t userCount = 0;       // Command: number of user commands when decoded
    bool leavesPage = false;      // Command: a built-in one of CommandTable::leavingPage
    uint32_t first = 0, count = 0;  // Expression: the program in DecodeCache::ops
    ExprOp only{ExprOpKind::Const, 0};  // Expression: its one operation, when count is 1 (most are)
    int32_t label = 0;            // Label: index in the label table
    // Condition (one numeric test): where its comparison holds, bit 1 + s set for the sign s (-1, 0,
    // 1) of left - right; the entries of its two expressions; and, when each of them is one
    // operation (a number or a variable, most tests), those two operations.
    uint8_t holding = 0;
    uint32_t left = 0, right = 0;
    bool plainOperands = false;
    ExprOp leftOp{ExprOpKind::Const, 0}, rightOp{ExprOpKind::Const, 0};
    // Condition: scriptPos behind the blanks and the `&`/`&&` that follow the test (-1: not read yet),
    // whether such a join was there, and the entry of the test behind it once it is known.
    int32_t joinEnd = -1;
    bool joined = false;
    uint32_t nextTest = UINT32_MAX;
    uint8_t destination = 0;      // Destination (a `%n` or `$n` written out): the kind of variable
    int32_t variable = 0;         // Destination: its number
    uint32_t argument = UINT32_MAX;  // Destination of `add`: the entry of the expression behind its comma
    // Command: where the next statement run after this one started last time (-1: not yet) and its
    // entry, so that the executor finds it without a look-up while the script runs the same way.
    int32_t followAt = -1;
    uint32_t followEntry = UINT32_MAX;
};

// One place of the offset table: a script offset (-1: free) and its entry.
struct DecodeSlot {
    int32_t offset = -1;
    uint32_t entry = 0;
};

struct DecodeCache {
    int32_t builtFor = -1;           // script length the table belongs to
    bool disabled = false;           // every statement is read afresh (the debug window, the checker)
    // offset -> index in entries: open addressing, a power-of-two size at most half full, so that the
    // table grows with the statements that ran, not with the script's size.
    std::vector<DecodeSlot> slots;
    int shift = 32;                  // 32 - log2(slots.size()): the hash keeps the product's top bits
    std::vector<Decoded> entries;
    std::vector<ExprOp> ops;
    // Counts the emptyings and the moves of the entries: an entry pointer kept aside is good for one.
    uint32_t generation = 0;
};

struct HookLabel {
    std::string label;
    bool active = false;
};

struct ExecState {
    bool closing = false;    // the game is over: every wait and loop returns
    std::string exitReason;  // "end", "quit" or "fatal" once the game is over
    bool defineMode = false;
    bool gameStarted = false;
    bool quitRequested = false;
    bool restartRequested = false;
    bool resetRequested = false;
    bool waitResetRequested = false;
    // Set by the right-click action during a wait: the script jumped to the rgosub label, or a saved
    // game was loaded. Every wait then returns at once; cleared before the next statement.
    bool rgosubEntered = false;
    bool gameLoaded = false;
    int32_t repeatPos = 0;       // where the interrupted statement starts again (rgosub's return)
    bool lineContinues = false;  // the display string was cut at a wait inside its script line
    // A wait the text inserts after a clickstr character has no byte of its own in the script. While
    // one waits, insertedWait holds its code ('@' or '\\') and insertedWaitRest where the rest of
    // the string stands in the script; when the right-click subroutine interrupts it, its return comes
    // back to resumeTextAt and the wait is put in front of the rest again.
    char insertedWait = 0;
    int32_t insertedWaitRest = -1;
    char resumeWait = 0;
    int32_t resumeTextAt = -1;
    int appendedWaits = 0;  // bytes the executor added behind the script's own text (linepage)
    bool preTextDone = false;
    bool zenkakko = false;
    bool pagetag = false;
    bool englishMode = false;
    bool linepage = false;
    bool linepage2 = false;
    int linepage2Lines = 0;
    // The label last jumped to or passed: an entry of the label table, or (-1) the name read at a
    // `*name` statement, kept as text. Jumps set only the entry, so that a gosub copies no name.
    int32_t currentLabelEntry = -1;
    std::string currentLabelRead;
    std::vector<std::string> userCommands;  // defsub names, lower case, in registration order
    HookLabel textgosub, pretextgosub, loadgosub, rgosub;
    // textgosub bookkeeping: a click wait (`@`, kind 0) or page wait (`\`, kind 1) was handed to the
    // textgosub routine; atLineEnd: the `@` stood at the end of its script line. `texec` and
    // `return` finish the wait.
    bool waitPending = false;
    int pendingKind = 0;
    bool atLineEnd = false;
    int readNesting = 0;  // see NestingGuard
};

// A wait must hand control back to the script: a reset, the end of the game, the right-click
// subroutine or a loaded game.
inline bool waitHandedBack(const ExecState& x) {
    return x.resetRequested || x.waitResetRequested || x.closing || x.rgosubEntered || x.gameLoaded;
}

struct ArrayRecord {
    static constexpr int maxDimensions = 20;
    std::vector<int32_t> data;
    int32_t elementCount = 0;
    int32_t dimensionCount = 0;
    int32_t arrayNumber = 0;
    int32_t maxIndex[maxDimensions] = {};
};

struct Variables {
    static constexpr int count = 4096;
    static constexpr int maxArrays = 4096;
    static constexpr int maxAliases = 10000;
    // More elements than this in one array, or in all arrays together, is refused rather than
    // exhausting memory; so is a string variable longer than maxTextBytes.
    static constexpr int64_t maxArrayElements = 16 * 1024 * 1024;
    static constexpr int64_t maxTotalArrayElements = int64_t{256} * 1024 * 1024;
    static constexpr size_t maxTextBytes = size_t{64} << 20;
    std::array<int32_t, count> num{};
    std::array<std::string, count> str;
    std::array<int32_t, count> clampMin;
    std::array<int32_t, count> clampMax;
    bool anyClamp = false;
    std::vector<int32_t> clamped;  // numbers with a clamp range, so a store need not walk all 4096
    int32_t globalBorder = 200;
    std::vector<ArrayRecord> arrays;
    std::unordered_map<int32_t, size_t> arrayIndex;  // array number -> position in arrays
    std::vector<std::pair<std::string, int32_t>> numAliases;
    std::vector<std::pair<std::string, std::string>> strAliases;
    std::unordered_map<std::string, size_t> numAliasIndex;  // name -> position in numAliases
    std::unordered_map<std::string, size_t> strAliasIndex;

    Variables() { clampMin.fill(-1); clampMax.fill(-1); }
};

// Applies every clamp range to its variable (engine/variables.cpp).
void applyClamps(Variables& v);
// A clamped store into the variables themselves, inline for the commands a loop runs most (add,
// next): most games set no clamp range, so the store is all there is to it.
inline void storeClamped(Variables& v, int32_t variable, int32_t value) {
    v.num[static_cast<size_t>(variable)] = value;
    if (v.anyClamp) applyClamps(v);
}
// The only two ways a numeric variable is written. Most commands store clamped, the intlimit ranges
// applied afterwards: mov, add and the arithmetic, rnd, sin, for/next, getversion, getret, csveof
// (csvread once, after its list), and the getters of the input, button, choice, prompt, effect,
// sprite and window commands. Some store the value as it is: cmp, len, atoi, split, date, time,
// labelexist, getparam, gettag, fileexist, the message boxes, the text cursor getters, `{%n,…}` in
// text, and the click given to lr_trap_value.
void storeClamped(Engine& e, int32_t variable, int32_t value);
void storeUnclamped(Engine& e, int32_t variable, int32_t value);

// An array element as the script names it: `?n[i][j]…`.
struct ArrayReference {
    int32_t arrayNumber = 0;
    int32_t indexCount = 0;
    int32_t indices[ArrayRecord::maxDimensions] = {};
};

struct CsvChannel {
    std::string name;            // as the script gave it; empty: closed
    bool writing = false;
    bool scrambled = false;      // the "rc"/"wc" modes: every byte XOR the packed script's key
    bool firstRecord = false;    // writing: no record written since csvopen
    bool refused = false;        // writing outside the allowed folders: records are dropped
    bool atEnd = false;          // a read met the end of the file
    bool inSaveFolder = false;   // writing: the file lies in the save folder, not the game folder
    std::string path;            // writing: the file's name in its folder
    std::vector<char> bytes;     // reading: the whole file; writing: everything written so far
    size_t readPos = 0;
};

struct Values {
    uint32_t randomState = 0;  // the generator of rnd/rnd2; seeded from the platform when the engine is made
    std::string versionStrings[2];  // set by `versionstr`, shown in the version box
    CsvChannel csv;
    int32_t testNumbers[2] = {0, 0};  // the two sprite numbers `testfunc` shows
};

struct MessageRecord {
    std::string caption, text;  // Shift-JIS
};

// The result register that failing file operations and plug-ins set and `getret` reads.
struct ResultRegister {
    int32_t number = 0;
    std::string text;
};
