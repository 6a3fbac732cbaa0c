// The value, string and system command families (their destinations and stores: script/variables.h).
#pragma once

struct CommandTable;

void registerValueCommands(CommandTable& t);
void registerStringCommands(CommandTable& t);
void registerSystemCommands(CommandTable& t);
