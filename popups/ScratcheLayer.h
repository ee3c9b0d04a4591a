#pragma once
// The daily bonus card: nine covered spots over shuffled rewards. The first tap wins the reward
// under it, which is added and saved at once; the other pictures then uncover each at its own
// pace and the button back to the map comes up. Closing sends the saved update and waits for
// the replies before the card goes.

#include "engine/base/Array.h"
#include "engine/base/Value.h"
#include "library/effects/CCLightingNode.h"
#include "library/popup/SimplePopup.h"

class ScratcheLayer : public tavishe::SimplePopup, public CCLightingNodeDelegate {
public:
    enum Tag { kHeadline = 102, kHint = 103, kBackToMap = 300 };
    static constexpr int kSpotCount = 9;

    ScratcheLayer() = default;
    ~ScratcheLayer() override;

    using tavishe::SimplePopup::init;
    // Moves the names out of the array, in a shuffled order.
    bool init(engine::Array* names);
    void onExit() override;
    void showFinished() override;
    void dismissStart(engine::Object* boxedDuration) override;

    void scratche(engine::Object* sender);
    void scratcheFinishedWithSprite(engine::Node* timer);
    void scratcheAll();
    void scratcheFinished();

    void ccLightingNodeSpriteCreated(CCLightingNode* node, engine::Sprite* sprite, engine::Node* target) override;

    engine::Array* getRewardNames() const { return rewardNames; }
    engine::String* getWonRewardName() const { return wonRewardName; }

private:
    // Adds the reward to the user info; the amount recorded for it.
    static int award(const std::string& name);

    engine::Array* rewardNames = nullptr;       // retained
    CCLightingNode* highlightNode = nullptr;    // a child
    engine::String* wonRewardName = nullptr;    // retained
};
