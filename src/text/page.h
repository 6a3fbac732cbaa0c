// The page being written and the pages committed before it.
#pragma once
#include <string>
#include <vector>

struct Engine;

struct TextPage {
    std::string page;  // Shift-JIS text shown on the current page
    int column = 0;    // characters on the current row
    int line = 0;      // rows above the current one
    int halfColumn = 0;  // half-width steps on the current row
    bool pageStart = true;
    int columns = 23;  // characters per row of the message window
    int lines = 16;    // rows per page
    std::string pendingNameTag;  // name tag of the line being shown (pretextgosub)
    std::vector<std::string> backlog;
};

void displayText(Engine& e, const std::string& text);
