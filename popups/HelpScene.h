#pragma once
// The help screen: a scene of its own over the map, one help page at a time in a vertical
// scroll view, chosen by tab buttons; one tab opens the mail to the game's support. The back
// key and the back button pop the scene.

#include <string>

#include "engine/views/ScrollView.h"
#include "library/popup/SimplePopup.h"

namespace engine {
class Scene;
}

namespace tavishe {
class CCMenuItemElasticButton;
class CCSpriteAsync;
}  // namespace tavishe

enum HelpSceneMenuTag {
    kHelpSceneMenuTagBack = 0,
    kHelpSceneMenuTagPage1 = 1,
    kHelpSceneMenuTagPage2 = 2,
    kHelpSceneMenuTagPage3 = 3,
    kHelpSceneMenuTagPage4 = 4,
    kHelpSceneMenuTagPage5 = 5,
    kHelpSceneMenuTagMail = 6,
    kHelpSceneMenuTagPurchases = 7,
};

class HelpScene : public tavishe::SimplePopup {
public:
    static engine::Scene* scene();
    static HelpScene* create();
    HelpScene() = default;
    ~HelpScene() override;

    // Builds everything once the scene's entry transition has ended.
    void onEnterTransitionDidFinish() override;
    void keyBackClicked() override;

    tavishe::CCMenuItemElasticButton* addMenuItem(const char* imageFile, HelpSceneMenuTag tag);
    void showHelp(HelpSceneMenuTag tag);
    void helpMongonLoaded(tavishe::CCSpriteAsync* image);
    void buttonTouched(engine::Object* sender);
    void _bootMailer();

    engine::ScrollView* getHelpScrollView() const { return helpScrollView; }

private:
    engine::ScrollView* helpScrollView = nullptr;  // a child
};
