// One call per command family; each family file registers its own names.
#include "script/dispatch.h"
#include "script/executor.h"
#include "script/labels.h"

void registerControlCommands(CommandTable& t);
void registerImageCommands(CommandTable& t);
void registerSceneCommands(CommandTable& t);
void registerSpriteCommands(CommandTable& t);
void registerEffectCommands(CommandTable& t);

void registerAllCommands(CommandTable& t) {
    registerLabelCommands(t);
    registerExecutorCommands(t);
    registerControlCommands(t);
    registerImageCommands(t);
    registerSceneCommands(t);
    registerSpriteCommands(t);
    registerEffectCommands(t);
}
