// The popups the map opens. Each is its own folder's class; until one is built in, the map
// opens nothing for it.
#include "map/MapPopups.h"

tavishe::SimplePopup* createDailyBonusPopup(const std::vector<std::string>&) { return nullptr; }

tavishe::SimplePopup* createReviewPopup() { return nullptr; }

tavishe::SimplePopup* createMainMenuPopup() { return nullptr; }

tavishe::SimplePopup* createShopPopup(MapScene*) { return nullptr; }

tavishe::SimplePopup* createAskForLifePopup() { return nullptr; }

engine::Scene* createTestScreen() { return nullptr; }
