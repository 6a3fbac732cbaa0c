// One call per command family; each family file registers its own names.
#include "script/dispatch.h"
#include "script/executor.h"
#include "script/labels.h"

void registerControlCommands(CommandTable& t);
void registerTextCommands(CommandTable& t);
void registerMessageWindowCommands(CommandTable& t);

void registerAllCommands(CommandTable& t) {
    registerLabelCommands(t);
    registerExecutorCommands(t);
    registerControlCommands(t);
    registerTextCommands(t);
    registerMessageWindowCommands(t);
}
