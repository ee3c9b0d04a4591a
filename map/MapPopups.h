#pragma once
// The popups the map opens from its HUD and its loading sequence, each made and initialised
// for the map; null while a popup cannot be made. The popup classes are their own folders'.
#include <string>
#include <vector>

#include "social/SendMessageLayer.h"

namespace tavishe {
class SimplePopup;
}  // namespace tavishe
class MapScene;
namespace engine {
class Scene;
}  // namespace engine

// The nine rewards of the next daily card, in order: one of "ball", "nekojarashi" and
// "catfood" at random, "life" five times, the prize, "meet9" twice. The prize is "matatabi",
// or "matatabi10" on every third card ("login_bonus_matatabi_counter" counts them).
std::vector<std::string> nextDailyBonusRewards();
// The daily scratch card with its nine rewards in order.
tavishe::SimplePopup* createDailyBonusPopup(const std::vector<std::string>& rewards);
tavishe::SimplePopup* createReviewPopup();
tavishe::SimplePopup* createMainMenuPopup();
// The shop, with the map as its shop delegate.
tavishe::SimplePopup* createShopPopup(MapScene* map);
// The ask-friends popup, for a life or for the stage in lastSelectedStageTag.
tavishe::SimplePopup* createAskFriendsPopup(SendMessageLayerMessageType kind);
// The developer test screen's scene, not run.
engine::Scene* createTestScreen();
