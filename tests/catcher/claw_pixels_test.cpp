// The claw game drawn with the depth test: what is in front where pictures overlap, the alpha
// test of the transparent margins, equal depths in painter's order, the depth buffer's bits,
// the projection put back after the game and after a lost context.

#include "CatcherTest.h"
#include "catcher/CatcherPopups.h"
#include "engine/gl/GL.h"
#include "engine/gl/ShaderCache.h"
#include "support/Pixels.h"
#include "support/SceneTest.h"

namespace {

class ClawPixelsTest : public CatcherTest {
protected:
    CatCatcherScene* game = nullptr;
    Enemy* cat = nullptr;

    // The game before payment (its frame step not scheduled), the pay popup taken away, and
    // the claw put over a cat near the front so that the two overlap.
    void SetUp() override
    {
        CatcherTest::SetUp();
        installPlayer(45, 0, {"mike"});
        game = enterClawGame();
        run(5);
        for (engine::Object* o : *engine::Array::createWithArray(game->getChildren()))
            if (auto* popup = dynamic_cast<StartLayer*>(o)) popup->removeFromParent();
        engine::Array* row = static_cast<Segment*>(segments->objectAtIndex(11))->getEnemies();
        ASSERT_TRUE(row && row->count() > 0);
        cat = static_cast<Enemy*>(row->firstObject());
        game->arm->setPosition(cat->getPosition());
    }
    engine::Point world(engine::Node* node, engine::Point local) { return node->convertToWorldSpace(local); }
    // A point of the claw's picture inside its filled part, clear of its word.
    engine::Point clawFill() { return world(game->arm, engine::Point(20, 64)); }
    engine::Color4B at(engine::Point design)
    {
        step();
        return harness().pixelAtDesign(design);
    }
};

}  // namespace

TEST_F(ClawPixelsTest, TheDepthBufferHasTwentyFourBitsAndEightForTheStencil)
{
    GLint depth = 0, stencil = 0;
    glGetIntegerv(GL_DEPTH_BITS, &depth);
    glGetIntegerv(GL_STENCIL_BITS, &stencil);
    EXPECT_GE(depth, 24);
    EXPECT_GE(stencil, 8);
}

TEST_F(ClawPixelsTest, TheOpenClawIsInFrontOfItsCatAndTheClosedOneBehind)
{
    const engine::Point p = clawFill();
    game->arm->setVisible(false);
    const engine::Color4B catOnly = at(p);
    game->arm->setVisible(true);
    game->arm->setVertexZ(cat->getVertexZ() + 0.04f);
    const engine::Color4B open = at(p);
    EXPECT_TRUE(testsupport::nearRgb(open, engine::Color4B(0x8a, 0x8f, 0x99, 255)));
    game->arm->setVertexZ(cat->getVertexZ() - 0.04f);
    EXPECT_TRUE(testsupport::nearRgb(at(p), catOnly));
    EXPECT_FALSE(testsupport::nearRgb(catOnly, open, 8));
}

TEST_F(ClawPixelsTest, TheClawsTransparentMarginShowsTheFartherCat)
{
    const engine::Point margin = world(game->arm, engine::Point(60, 3));
    // The cat drawn after the nearer claw: only the alpha test keeps the margin out of the depth.
    cat->setZOrder(10);
    game->arm->setVisible(false);
    const engine::Color4B catOnly = at(margin);
    game->arm->setVisible(true);
    game->arm->setVertexZ(cat->getVertexZ() + 0.04f);
    EXPECT_TRUE(testsupport::nearRgb(at(margin), catOnly));
}

TEST_F(ClawPixelsTest, EqualDepthsKeepPaintersOrder)
{
    // The shadow at the room's depth, over the room.
    const engine::Point shadow = world(game->shadow, engine::Point(60, 20));
    EXPECT_TRUE(testsupport::nearRgb(at(shadow), engine::Color4B(0x4a, 0x4a, 0x58, 255)));
    // The frame at depth 0 over the floor's objects, and the header over the frame.
    EXPECT_TRUE(testsupport::nearRgb(at(engine::Point(16, 150)), engine::Color4B(0xe2, 0x57, 0x4c, 255)));
    // A popup at depth 0 over the floor.
    VezuGetFailLayer* popup = new VezuGetFailLayer();
    popup->init();
    popup->autorelease();
    popup->ignoreAnchorPointForPosition(false);
    popup->setAnchorPoint(engine::Point(0.5f, 0.5f));
    popup->setPosition(engine::Point(320, 568));
    game->addChild(popup, 4);
    popup->setVisible(true);
    EXPECT_TRUE(testsupport::nearRgb(at(engine::Point(320, 400)), engine::Color4B(0xff, 0xf4, 0xe0, 255)));
}

TEST_F(ClawPixelsTest, AGameOverAStaticSceneLeavesItsPixelsAsTheyWere)
{
    TearDown();
    CatcherTest::SetUp();
    installPlayer(45, 0, {"mike"});
    engine::Scene* still = engine::Scene::create();
    still->addChild(testsupport::rect(engine::Color4B(30, 120, 200, 255), 100, 100, 300, 500));
    engine::Sprite* picture = engine::Sprite::create("catcatcher_room_poster.png");
    picture->setPosition(engine::Point(320, 800));
    still->addChild(picture);
    director()->runWithScene(still);
    run(2);
    const testsupport::Pixels before = testsupport::readScreen();
    director()->pushScene(CatCatcherScene::scene());
    run(30);
    director()->popScene();
    run(2);
    const testsupport::Pixels after = testsupport::readScreen();
    ASSERT_EQ(before.data.size(), after.data.size());
    size_t differing = 0;
    for (size_t i = 0; i < before.data.size(); ++i)
        if (std::abs(int(before.data[i]) - int(after.data[i])) > 1) ++differing;
    EXPECT_EQ(differing, 0u);
}

TEST_F(ClawPixelsTest, ALostContextDuringAPlayDrawsWithDepthAgainAndRestartsTheMusic)
{
    for (bool withPopup : {false, true}) {
        SCOPED_TRACE(withPopup);
        if (withPopup) {
            VezuGetFailLayer* popup = new VezuGetFailLayer();
            popup->init();
            popup->autorelease();
            popup->setDelegate(game);
            popup->setPosition(engine::Point(0, -2000));
            game->addChild(popup, 4);
            popup->show(nullptr, false);
        }
        const size_t played = plays("playMusic", "cat_catcher_famipop3");
        ASSERT_TRUE(harness().loseContext());
        step();
        EXPECT_EQ(director()->getProjection(), engine::Projection::k2D);
        EXPECT_TRUE(director()->isDepthTest());
        EXPECT_EQ(plays("playMusic", "cat_catcher_famipop3"), played + 1);
        const engine::Point p = clawFill();
        game->arm->setVertexZ(cat->getVertexZ() + 0.04f);
        EXPECT_TRUE(testsupport::nearRgb(at(p), engine::Color4B(0x8a, 0x8f, 0x99, 255)));
        game->arm->setVisible(false);
        const engine::Color4B catOnly = at(p);
        game->arm->setVisible(true);
        game->arm->setVertexZ(cat->getVertexZ() - 0.04f);
        EXPECT_TRUE(testsupport::nearRgb(at(p), catOnly));
    }
}

// The claw's margin, nearer than the cat and drawn first, put over the cat's middle: its
// transparent texels must write no depth, or the cat drawn after them fails the depth test
// there. The same scene with the plain sprite program shows what the alpha test prevents.
TEST_F(ClawPixelsTest, OnlyTheAlphaTestKeepsTheClawsTransparentMarginOutOfTheDepthBuffer)
{
    engine::Node* floor = game->arm->getParent();
    // Only the cat and the claw stand on the floor, so the point shows one or the other.
    for (engine::Object* o : *floor->getChildren())
        if (auto* other = dynamic_cast<Enemy*>(o); other && other != cat && other != game->arm) other->setVisible(false);
    const engine::Point catMiddle =
        cat->convertToWorldSpace(engine::Point(cat->getContentSize().width / 2, cat->getContentSize().height / 2));
    const engine::Point margin = world(game->arm, engine::Point(60, 3));
    game->arm->setPosition(game->arm->getPosition() + floor->convertToNodeSpace(catMiddle) -
                           floor->convertToNodeSpace(margin));
    ASSERT_LT(world(game->arm, engine::Point(60, 3)).distance(catMiddle), 0.5f);
    cat->setZOrder(10);
    game->arm->setVisible(false);
    const engine::Color4B catOnly = at(catMiddle);
    cat->setVisible(false);
    ASSERT_FALSE(testsupport::nearRgb(at(catMiddle), catOnly, 8)) << "the cat is what the point shows";
    cat->setVisible(true);
    game->arm->setVisible(true);
    game->arm->setVertexZ(cat->getVertexZ() + 0.04f);
    engine::ShaderCache* shaders = engine::ShaderCache::getInstance();
    const struct {
        const char* program;
        bool showsCat;
    } cases[] = {{engine::kShader_PositionTextureColorAlphaTest, true}, {engine::kShader_PositionTextureColor, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program);
        game->arm->setShaderProgram(shaders->programForKey(c.program));
        EXPECT_EQ(testsupport::nearRgb(at(catMiddle), catOnly), c.showsCat);
    }
}
