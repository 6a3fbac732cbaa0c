// One call per command family; each family file registers its own names.
#include "script/dispatch.h"
#include "script/executor.h"
#include "script/labels.h"
#include "script/values.h"
#include "script/variables.h"

// The family registrars not declared in the included headers; each is defined in its own family
// file.
void registerControlCommands(CommandTable& t);
void registerArchiveCommands(CommandTable& t);
void registerImageCommands(CommandTable& t);
void registerSceneCommands(CommandTable& t);
void registerSpriteCommands(CommandTable& t);
void registerEffectCommands(CommandTable& t);
void registerWindowCommands(CommandTable& t);
void registerWaitCommands(CommandTable& t);
void registerTrapCommands(CommandTable& t);
void registerButtonCommands(CommandTable& t);
void registerButtonWaitCommands(CommandTable& t);
void registerChoiceCommands(CommandTable& t);
void registerTextCommands(CommandTable& t);
void registerMessageWindowCommands(CommandTable& t);

// Calls each family's registrar exactly once on the same table, in the order listed, starting with
// labels and the executor; each registrar adds only its own names.
void registerAllCommands(CommandTable& t) {
    registerLabelCommands(t);
    registerExecutorCommands(t);
    registerControlCommands(t);
    registerVariableCommands(t);
    registerValueCommands(t);
    registerStringCommands(t);
    registerFileCommands(t);
    registerSystemCommands(t);
    registerArchiveCommands(t);
    registerImageCommands(t);
    registerSceneCommands(t);
    registerSpriteCommands(t);
    registerEffectCommands(t);
    registerWindowCommands(t);
    registerWaitCommands(t);
    registerTrapCommands(t);
    registerButtonCommands(t);
    registerButtonWaitCommands(t);
    registerChoiceCommands(t);
    registerTextCommands(t);
    registerMessageWindowCommands(t);
}
