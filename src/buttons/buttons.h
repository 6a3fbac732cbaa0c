// The button waits: btnwait, btnwait2, textbtnwait and selectbtnwait over the button table.
#pragma once

struct CommandTable;

void registerButtonWaitCommands(CommandTable& t);
