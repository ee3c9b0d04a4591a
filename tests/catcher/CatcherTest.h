#pragma once
// Fixtures of the claw game and cat room tests: the engine over the generated resources of this
// build, the game's sounds registered over a recording backend, the random service seeded, a
// user info of the caller's choosing, and the two ways a claw game is built (pushed as a scene,
// or unparented as the sixth lesson draws its picture).

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "catcher/Arm.h"
#include "catcher/CatCatcherScene.h"
#include "catcher/ClawMachineState.h"
#include "catcher/Obstacle.h"
#include "catcher/Segment.h"
#include "core/CCDictionaryNoCheat.h"
#include "core/GameTables.h"
#include "core/Globals.h"
#include "core/Numbers.h"
#include "core/SavedRequests.h"
#include "core/UserInfo.h"
#include "core/platform/NativeCodePartyTrack.h"
#include "core/sound/SoundManager.h"
#include "engine/base/Array.h"
#include "engine/base/Value.h"
#include "engine/data/FileUtils.h"
#include "engine/data/Random.h"
#include "engine/menus/Menu.h"
#include "engine/menus/MenuItem.h"
#include "engine/network/HttpRequest.h"
#include "engine/nodes/Scene.h"
#include "engine/sound/SoundBackend.h"
#include "engine/sound/SoundEngine.h"
#include "platform/desktop/DesktopJava.h"
#include "../core/PartyTrackEvents.h"
#include "support/EngineTest.h"
#include "library/popup/SimplePopup.h"

namespace catchertest {

// The recording backend installed by the fixture (owned by the sound engine).
inline engine::RecordingSoundBackend*& recorder()
{
    static engine::RecordingSoundBackend* backend = nullptr;
    return backend;
}

inline void useGameResources()
{
    engine::FileUtils::getInstance()->setResourceRoot(NEKO_RESOURCES_DIR);
    engine::FileUtils::getInstance()->setSearchPaths(
        {"images/hd", "images/hd/mongon", "images/hd/catroom", "images/hd/cutin"});
}

inline void registerSounds()
{
    SoundManager* sound = SoundManager::getInstance();
    for (const char* key : {"cat_catcher_seikou", "cat_catcher_sippai"})
        sound->setEffect(("Sounds/" + std::string(key) + ".ogg").c_str(), key, 0.5f, 0.0625f);
    for (int i = 1; i <= 21; ++i) {
        const std::string key = "cat" + std::string(i < 10 ? "00" : "0") + std::to_string(i);
        sound->setEffect(("Sounds/" + key + ".ogg").c_str(), key.c_str(), 0.5f, 0.0625f);
    }
    for (const char* key : {"cat_catcher_famipop3", "cat_room_dandelion", "stage_honwakapuppu"})
        sound->setBGM(("Sounds/" + std::string(key) + ".ogg").c_str(), key);
}

// A player record: paw pads, tickets and owned cats.
inline void installPlayer(int pawPads, int tickets, const std::vector<std::string>& cats)
{
    CCDictionaryNoCheat* record = CCDictionaryNoCheat::create();
    record->setObject(engine::Float::create(float(pawPads)), "niku9_num");
    record->setObject(engine::Float::create(float(tickets)), "ticket_num");
    engine::Array* owned = engine::Array::create();
    for (const std::string& id : cats) owned->addObject(engine::String::create(id));
    record->setObject(owned, "vezu_data");
    record->setObject(engine::String::create("{}"), "play_data");
    updateUserInfo(record);
}

// The saved "update_user_info" request's body, percent-decoded; empty when none is saved.
inline std::string savedUpdateBody()
{
    auto saved = engine::Ref<engine::HttpRequest>::adopt(getSavedHttpRequestForTag(kUpdateUserInfoTag));
    if (!saved) return std::string();
    const std::vector<char> data = saved->getRequestData();
    std::string out;
    for (size_t i = 0; i < data.size(); ++i) {
        if (data[i] == '%' && i + 2 < data.size()) {
            out += char(std::stoi(std::string(&data[i + 1], 2), nullptr, 16));
            i += 2;
        } else {
            out += data[i] == '+' ? ' ' : data[i];
        }
    }
    return out;
}

// Sound paths played, in order, of one op ("playEffect", "playMusic").
inline size_t plays(const std::string& op, const std::string& key)
{
    return recorder() ? recorder()->count(op, std::string(NEKO_RESOURCES_DIR) + "/Sounds/" + key + ".ogg") : 0;
}

class CatcherTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        initializeGlobalState();
        java().reset();
        java().install();
        java().setAppVersion("1.6");
        useGameResources();
        auto backend = std::make_unique<engine::RecordingSoundBackend>();
        recorder() = backend.get();
        engine::SoundEngine::getInstance()->setBackend(std::move(backend));
        registerSounds();
        engine::random::srand48(26);
        engine::random::seedArc4randomForTests(26);
        gametables::resetForTests();
    }
    void TearDown() override
    {
        unparented.reset();
        // The shared popup queue is not among the harness's resets.
        tavishe::SimplePopupActionManager::purgeForTests();
        EngineTest::TearDown();
        recorder() = nullptr;
    }

    static platform::desktop::DesktopJava& java() { return platform::desktop::DesktopJava::instance(); }
    // How many times the analytics event was sent.
    static size_t eventsSent(int event) { return coretest::partyTrackEventsSent(event); }

    // The claw game as the map pushes it, run until its build is done.
    CatCatcherScene* enterClawGame()
    {
        engine::Scene* s = CatCatcherScene::scene();
        director()->runWithScene(s);
        step();
        return static_cast<CatCatcherScene*>(s->getChildren()->objectAtIndex(0));
    }

    // The claw game as the sixth lesson builds it: no parent, the layer's init, the build.
    CatCatcherScene* buildUnparented()
    {
        CatCatcherScene* layer = CatCatcherScene::create();
        layer->retain();
        unparented.reset(layer);
        layer->onEnter();
        layer->onEnterTransitionDidFinish();
        return layer;
    }

    struct Releaser {
        void operator()(engine::Object* o) const
        {
            if (auto* n = dynamic_cast<engine::Node*>(o); n && n->isRunning()) n->onExit();
            o->release();
        }
    };
    std::unique_ptr<engine::Object, Releaser> unparented;
};

// The first popup of that class among the node's children, or null.
template <class T>
T* popupOf(engine::Node* node)
{
    for (engine::Object* o : *node->getChildren())
        if (auto* p = dynamic_cast<T*>(o)) return p;
    return nullptr;
}

inline engine::MenuItem* button(tavishe::SimplePopup* popup, int tag)
{
    return static_cast<engine::MenuItem*>(popup->getMenu()->getChildByTag(tag));
}

// A claw game entered by a player with 45 paw pads who owns "mike".
class ClawGameTest : public CatcherTest {
protected:
    void SetUp() override
    {
        CatcherTest::SetUp();
        installPlayer(45, 0, {"mike"});
        game = enterClawGame();
    }
    // The standing cat of that id.
    static Enemy* catWithId(const std::string& id)
    {
        for (unsigned i = 9; i <= 19; ++i)
            if (engine::Array* list = static_cast<Segment*>(segments->objectAtIndex(i))->getEnemies())
                for (engine::Object* o : *list)
                    if (auto* s = dynamic_cast<engine::String*>(static_cast<Enemy*>(o)->getUserObject());
                        s && s->str() == id)
                        return static_cast<Enemy*>(o);
        return nullptr;
    }
    CatCatcherScene* game = nullptr;
};

}  // namespace catchertest

using catchertest::button;
using catchertest::CatcherTest;
using catchertest::ClawGameTest;
using catchertest::popupOf;
using catchertest::installPlayer;
using catchertest::plays;
using catchertest::savedUpdateBody;
