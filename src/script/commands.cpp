// One call per command family; each family file registers its own names.
#include "script/dispatch.h"
#include "script/executor.h"
#include "script/labels.h"

void registerControlCommands(CommandTable& t);
void registerWindowCommands(CommandTable& t);
void registerWaitCommands(CommandTable& t);
void registerTrapCommands(CommandTable& t);

void registerAllCommands(CommandTable& t) {
    registerLabelCommands(t);
    registerExecutorCommands(t);
    registerControlCommands(t);
    registerWindowCommands(t);
    registerWaitCommands(t);
    registerTrapCommands(t);
}
