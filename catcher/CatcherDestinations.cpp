// The claw game's and the cat room's destinations in the scene flow. Compiled into every program
// that links the folder (neko_scene_folder); the folder fills them in once its scenes exist.
#include "core/SceneFlow.h"
