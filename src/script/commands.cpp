// One call per command family; each family file registers its own names.
#include "script/dispatch.h"
#include "script/executor.h"
#include "script/labels.h"

void registerControlCommands(CommandTable& t);
void registerArchiveCommands(CommandTable& t);

void registerAllCommands(CommandTable& t) {
    registerLabelCommands(t);
    registerExecutorCommands(t);
    registerControlCommands(t);
    registerArchiveCommands(t);
}
