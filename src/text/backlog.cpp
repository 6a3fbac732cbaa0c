// The backlog: the pages the text renderer committed, with their name tags, and the commands that
// read them, set how many are kept and how the viewer looks.
#include <algorithm>

#include "engine/engine.h"
#include "script/reader.h"
#include "script/variables.h"
#include "text/text.h"

// Moves the page in progress and its pending name tag onto the backlog, then drops the oldest
// entries beyond maxPages. Nothing happens while logging is off or the page is empty. The pages
// and tags are pushed and popped together, so index k of one always matches index k of the other.
void commitPage(Engine& e) {
    TextPage& t = e.text;
    if (!t.logging || t.page.empty()) return;
    t.backlog.push_back(std::move(t.page));
    t.backlogTags.push_back(std::move(t.pendingNameTag));
    // A moved-from string is left in an unspecified state, so both are cleared to make sure the
    // next page starts empty.
    t.page.clear();
    t.pendingNameTag.clear();
    // A negative maxPages counts as 0, so each commit is dropped at once. With maxPages 3 and
    // three pages kept, a commit makes four and the loop pops the oldest.
    size_t keep = static_cast<size_t>(std::max(t.maxPages, 0));
    while (t.backlog.size() > keep) {
        t.backlog.pop_front();
        t.backlogTags.pop_front();
    }
}

void clearBacklog(Engine& e) {
    TextPage& t = e.text;
    t.backlog.clear();
    t.backlogTags.clear();
    t.page.clear();
    t.pendingNameTag.clear();
}

namespace {

// Counts back from the newest. n 0 is the uncommitted current value, n 1 is the last entry and n
// equal to the size is the oldest; with 5 entries, n 2 gives index 3. A negative n, or one past
// the size, gives null.
const std::string* nthNewest(const std::deque<std::string>& list, const std::string& current, int32_t n) {
    if (n == 0) return &current;
    if (n < 0 || static_cast<size_t>(n) > list.size()) return nullptr;
    return &list[list.size() - static_cast<size_t>(n)];
}

std::string withoutLineFeeds(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    for (char c : s)
        if (c != '\n') out += c;
    return out;
}

void cmdLookbackon(Engine& e) { e.text.logging = true; }
void cmdLookbackoff(Engine& e) { e.text.logging = false; }
void cmdLookbackflush(Engine& e) { clearBacklog(e); }
void cmdTextcommit(Engine& e) { commitPage(e); }
// The new limit trims nothing now; it takes effect at the next commit.
void cmdMaxkaisoupage(Engine& e) { e.text.maxPages = readNumericArgument(e); }

// Stores 1 when at least n pages are committed, counting only committed pages and not the one in
// progress; any n of 0 or below stores 1.
void cmdCheckpage(Engine& e) {
    int32_t v = readNumberVariable(e, "checkpageの第一引数は数字変数です。");
    expectComma(e);
    int32_t n = readNumericArgument(e);
    storeUnclamped(e, v, static_cast<int64_t>(e.text.backlog.size()) >= n ? 1 : 0);
}

// getlog, getlogtext, gettaglog: a string variable and a page number; nothing there leaves the
// variable as it was.
void readLog(Engine& e, const char* message, bool tag, bool dropLineFeeds) {
    int32_t v = readTextVariable(e, message);
    expectComma(e);
    int32_t n = readNumericArgument(e);
    // Page 0 is the text in progress, so these commands can read it before it is committed.
    const std::string* found = tag ? backlogTagAt(e, n) : backlogPageAt(e, n);
    if (!found) return;
    storeText(e, v, dropLineFeeds ? withoutLineFeeds(*found) : *found);
}

void cmdGetlog(Engine& e) { readLog(e, "getlogの引数は文字変数です。", false, false); }
void cmdGetlogtext(Engine& e) { readLog(e, "getlogtextの引数は文字変数です。", false, true); }
void cmdGettaglog(Engine& e) { readLog(e, "gettaglogの引数は文字変数です。", true, false); }

void cmdLookbackcolor(Engine& e) {
    skipBlanks(e);
    // The argument must start with '#'; anything else stops the script with a fatal error.
    if (peek(e) != '#') fatalScriptError(e, "エラー", "lookbackcolorのパラメータは#rrggbbの色指定です。");
    e.text.view.colour = readColourArgument(e);
}

// The four tags load, in order, into the viewer's older-lit, older-normal, newer-lit and
// newer-normal pictures. Setting both sprite numbers to -1 makes the viewer use these pictures
// instead of sprites.
void cmdLookbackbutton(Engine& e) {
    BacklogView& v = e.text.view;
    for (int i = 0; i < 4; ++i) {
        if (i > 0) expectComma(e);
        v.arrowTags[i] = readStringArgument(e);
    }
    v.olderSprite = v.newerSprite = -1;
}

// The viewer uses the sprites only when both numbers are valid sprite indices; otherwise it falls
// back to the pictures.
void cmdLookbacksp(Engine& e) {
    BacklogView& v = e.text.view;
    v.olderSprite = readNumericArgument(e);
    expectComma(e);
    v.newerSprite = readNumericArgument(e);
}

void cmdLookbackvoice(Engine& e) { e.text.view.pageTurnSound = readStringArgument(e); }

// The right button opens the viewer.
void cmdRlookback(Engine& e) { e.input.rightClickMode = -1; }

}  // namespace

const std::string* backlogPageAt(const Engine& e, int32_t n) { return nthNewest(e.text.backlog, e.text.page, n); }
const std::string* backlogTagAt(const Engine& e, int32_t n) {
    return nthNewest(e.text.backlogTags, e.text.pendingNameTag, n);
}

void registerBacklogCommands(CommandTable& t) {
    t.add("lookbackon", cmdLookbackon);
    t.add("lookbackoff", cmdLookbackoff);
    t.add("lookbackflush", cmdLookbackflush);
    t.add("textcommit", cmdTextcommit);
    t.add("maxkaisoupage", cmdMaxkaisoupage);
    t.add("checkpage", cmdCheckpage);
    t.add("getlog", cmdGetlog);
    t.add("getlogtext", cmdGetlogtext);
    t.add("gettaglog", cmdGettaglog);
    t.add("lookbackcolor", cmdLookbackcolor);
    t.add("lookbackbutton", cmdLookbackbutton);
    t.add("lookbacksp", cmdLookbacksp);
    t.add("lookbackvoice", cmdLookbackvoice);
    t.add("rlookback", cmdRlookback);
}
