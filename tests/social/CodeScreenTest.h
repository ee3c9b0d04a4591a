#pragma once
// Fixture of the code screen: the overlay installed as at launch, a map stand-in running, and
// the screen pushed over it the way the map's main menu does (through the scene flow's fade),
// with helpers to tap, type and look at the popups on it.

#include <filesystem>
#include <string>
#include <vector>

#include "SocialTest.h"
#include "core/SceneFlow.h"
#include "core/overlay/NotificationNode.h"
#include "engine/director/Director.h"
#include "engine/sprites/Sprite.h"
#include "engine/textures/TextureCache.h"
#include "engine/ui/TextInput.h"
#include "library/util/Utils.h"
#include "social/FriendPresentScene.h"

namespace socialtest {

class CodeScreenTest : public SocialFixture<EngineTest> {
protected:
    void SetUp() override
    {
        SocialFixture<EngineTest>::SetUp();
        NotificationNode::installIntoDirector();
        map = engine::Scene::create();
        director()->runWithScene(map);
        step();
    }

    // Pushes the screen and runs the frames until its transition has ended.
    FriendPresentScene* open()
    {
        EXPECT_TRUE(SceneFlow::pushWithFade(FriendPresentScene::scene()));
        EXPECT_TRUE(pumpUntil([this] { return screen() && screen()->isBuilt(); }));
        return screen();
    }
    // The screen when its scene runs.
    static FriendPresentScene* screen()
    {
        engine::Scene* running = engine::Director::getInstance()->getRunningScene();
        engine::Array* children = running ? running->getChildren() : nullptr;
        return children && children->count() ? dynamic_cast<FriendPresentScene*>(children->objectAtIndex(0)) : nullptr;
    }
    // Taps the box and types the text, then the keyboard's return key.
    static void type(engine::EditBox* box, const std::string& text)
    {
        tap(box);
        engine::TextInput::getInstance()->insertText(text);
        engine::TextInput::getInstance()->returnPressed();
    }
    // The popups on the screen, in the order added.
    static std::vector<tavishe::SimplePopup*> popups()
    {
        std::vector<tavishe::SimplePopup*> out;
        if (!screen()) return out;
        for (engine::Object* o : *tavishe::getAllNodesFromRoot(screen()))
            if (auto* p = dynamic_cast<tavishe::SimplePopup*>(o)) out.push_back(p);
        return out;
    }
    // Runs frames until the popup queue is idle and every popup on the screen is fully shown (a
    // show waits while the overlay's loading indicator holds the scene).
    static bool settle()
    {
        return pumpUntil([] {
            auto* queue = tavishe::SimplePopupActionManager::getInstanceIfExists();
            if (queue && (queue->queuedCount() > 0 || queue->getCurrentAction())) return false;
            for (tavishe::SimplePopup* p : popups())
                if (!p->getIsShowing() || p->getIsShowActionRunning() || p->getIsDismissActionRunning()) return false;
            return true;
        });
    }
    // The picture files the node's subtree shows, by texture.
    static bool showsPicture(engine::Node* root, const char* file)
    {
        engine::Texture* texture = engine::TextureCache::getInstance()->addImage(file);
        for (engine::Object* o : *tavishe::getAllNodesFromRoot(root))
            if (auto* s = dynamic_cast<engine::Sprite*>(o); s && s->getTexture() == texture && s->isVisible())
                return true;
        return false;
    }
    // How often the request carried that header.
    static int headerCount(engine::Dictionary* request, const std::string& name)
    {
        int n = 0;
        if (auto* headers = engine::objectForKeyAs<engine::Array>(request, "headers"))
            for (engine::Object* o : *headers)
                if (auto* pair = dynamic_cast<engine::Array*>(o)) {
                    auto* key = dynamic_cast<engine::String*>(pair->objectAtIndex(0));
                    n += key && key->str() == name;
                }
        return n;
    }

    engine::Scene* map = nullptr;
};

}  // namespace socialtest
