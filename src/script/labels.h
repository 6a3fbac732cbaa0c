// Labels as the executor and the commands use them: the scan at start-up, jumps, label arguments.
#pragma once
#include <string>

#include "script/source/labels.h"

struct Engine;

// Fills the label table; a broken label is a script error at its place.
void scanLabels(Engine& e);
std::string readLabelName(Engine& e);
void jumpToLabel(Engine& e, const std::string& name);
// The label last jumped to or passed (lower case, without `*`).
const std::string& currentLabelName(const Engine& e);
void registerLabelCommands(struct CommandTable& t);
