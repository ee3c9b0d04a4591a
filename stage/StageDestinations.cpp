// The stage's destinations in the scene flow. Compiled into every program that links the stage
// (neko_scene_folder). The stage scene fills in SceneDestinations::stage here once it can be
// entered; until then the folder adds the board's tables and helpers only.
#include "core/SceneFlow.h"
