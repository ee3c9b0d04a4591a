// The icon and outline builders: the picture cut to the friend frame's shape, the framed icon,
// and the solid outline silhouette; drawn on the headless GL context.
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "core/helpers/CommonHelpers.h"
#include "engine/base/Array.h"
#include "engine/data/FileUtils.h"
#include "engine/nodes/Scene.h"
#include "engine/sprites/Sprite.h"
#include "support/EngineTest.h"
#include "engine/textures/Image.h"
#include "engine/textures/Texture.h"
#include "library/render/CCMask.h"

using engine::Color3B;
using engine::Point;
using engine::Size;

namespace {

using Pixels = std::vector<uint8_t>;

// Each test builds its sprites on an empty running scene and then reads back screen pixels, so a
// shape is judged by what was drawn as well as by its reported size.
class IconSprites : public EngineTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first because the director and the GL context are used right after
        // it.
        EngineTest::SetUp();
        scene = engine::Scene::create();
        director()->runWithScene(scene);
        step();
    }

    // The friend frame: a 120 x 120 disc of radius 55, transparent around it.
    static void writeFrame()
    {
        // The resource root moves to a writable folder so that the builders look for the frame
        // picture there. Tests that need the frame must call writeFrame before building, since the
        // file is looked up during the build.
        const std::string root = engine::FileUtils::getInstance()->getWritablePath() + "res/";
        std::filesystem::create_directories(root);
        engine::FileUtils::getInstance()->setResourceRoot(root);
        // Zero-filled bytes make the area around the disc fully transparent.
        Pixels p(120 * 120 * 4, 0);
        // Distance is measured from pixel centres. In row 60, x = 114 gives 54.5 across and 0.5
        // down, just inside radius 55, while x = 115 gives 55.5 and stays transparent.
        for (int y = 0; y < 120; ++y)
            for (int x = 0; x < 120; ++x)
                if (std::hypot(x + 0.5 - 60, y + 0.5 - 60) <= 55) {
                    uint8_t* q = &p[(size_t(y) * 120 + x) * 4];
                    q[0] = q[1] = q[2] = q[3] = 255;
                }
        ASSERT_TRUE(engine::Image::writePNGFile(root + "tomodachi_waku.png", p.data(), 120, 120, 4));
    }

    // A solid opaque sprite of that size.
    static engine::Sprite* solid(int w, int h, Color3B c)
    {
        // Widening w before the multiplication keeps the byte count from being computed in int.
        Pixels p(size_t(w) * h * 4);
        for (size_t i = 0; i < p.size(); i += 4) {
            p[i] = c.r;
            p[i + 1] = c.g;
            p[i + 2] = c.b;
            p[i + 3] = 255;
        }
        auto* texture = new engine::Texture();
        // EXPECT is used because ASSERT returns without a value and does not compile in a function
        // that returns a pointer.
        EXPECT_TRUE(texture->initWithData(p.data(), engine::PixelFormat::RGBA8888, w, h, Size(float(w), float(h))));
        engine::Sprite* s = engine::Sprite::createWithTexture(texture);
        // This drops the reference from new, leaving the sprite to keep its texture alive.
        texture->release();
        return s;
    }

    engine::Scene* scene = nullptr;
};

TEST_F(IconSprites, OutlineIsTheSilhouetteGrownByItsWidth)
{
    engine::Sprite* cat = solid(100, 100, {200, 30, 30});
    tavishe::CCMask* outline = createOutLineNode(cat, 5, {255, 255, 255});
    ASSERT_NE(outline, nullptr);
    EXPECT_TRUE(engine::AutoreleasePool::instance().contains(outline));
    // The width is added on both sides: 100 + 2 * 5 = 110.
    EXPECT_EQ(outline->getContentSize(), Size(110, 110));
    EXPECT_EQ(cat->getTexture()->getContentSize(), Size(100, 100)) << "the sprite itself is not touched";

    outline->setPosition(Point(320, 568));
    scene->addChild(outline);
    step();
    // The picture ends 50 from the centre and the outline 55 from it, so 52.5 falls in the grown
    // band and 57.5 outside. The corner probe is 4.5 past the picture on both axes, about 6.4 from
    // its corner and so beyond the width of 5.
    EXPECT_TRUE(rgbNear(Point(320, 568), {255, 255, 255}, 2)) << "solid inside";
    EXPECT_TRUE(rgbNear(Point(320 + 52.5f, 568), {255, 255, 255}, 2)) << "grown to the right";
    EXPECT_TRUE(rgbNear(Point(320, 568 - 52.5f), {255, 255, 255}, 2)) << "and downwards";
    EXPECT_TRUE(rgbNear(Point(320 - 57.5f, 568), {0, 0, 0}, 2)) << "no further than the width";
    EXPECT_TRUE(rgbNear(Point(320 + 54.5f, 568 + 54.5f), {0, 0, 0}, 2)) << "corners round off";
}

TEST_F(IconSprites, OutlineSurvivesALostContext)
{
    tavishe::CCMask* outline = createOutLineNode(solid(40, 40, {9, 9, 9}), 3, {255, 0, 255});
    ASSERT_NE(outline, nullptr);
    outline->setPosition(Point(300, 300));
    scene->addChild(outline);
    step();
    // The redraw has to restore the silhouette after its GL objects are gone. Draining the pool
    // afterwards also drops pending references, so the outline must manage with what it holds
    // itself.
    ASSERT_TRUE(harness().loseContext());
    engine::AutoreleasePool::instance().drain();
    step();
    EXPECT_TRUE(rgbNear(Point(300, 300), {255, 0, 255}, 2));
    // The picture's half width is 20 and the outline's 23, so 21.5 is inside the band and 25.5
    // outside.
    EXPECT_TRUE(rgbNear(Point(300 + 21.5f, 300), {255, 0, 255}, 2));
    EXPECT_TRUE(rgbNear(Point(300 + 25.5f, 300), {0, 0, 0}, 2));
}

TEST_F(IconSprites, RoundedPictureTakesTheFramesShape)
{
    writeFrame();
    engine::Sprite* photo = solid(100, 100, {255, 0, 0});
    tavishe::CCMask* rounded = createRoundedRectSprite(photo);
    ASSERT_NE(rounded, nullptr);
    // Unlike the outline, this node comes back with one reference owned by the caller and is not
    // in the pool. The test therefore releases it, but not before the scene has taken its own
    // reference.
    EXPECT_EQ(rounded->retainCount(), 1u);
    EXPECT_FALSE(engine::AutoreleasePool::instance().contains(rounded)) << "the caller's reference";
    EXPECT_EQ(rounded->getContentSize(), Size(100, 100));
    rounded->setPosition(Point(320, 568));
    scene->addChild(rounded);
    rounded->release();
    step();
    EXPECT_TRUE(rgbNear(Point(320, 568), {255, 0, 0}, 2));
    EXPECT_TRUE(rgbNear(Point(320 + 40, 568), {255, 0, 0}, 2));
    // This point is about 66 from the centre, outside the disc of radius 55, while the probe at 40
    // is inside it.
    EXPECT_TRUE(rgbNear(Point(320 + 47, 568 + 47), {0, 0, 0}, 2)) << "the frame's transparent corner";
}

TEST_F(IconSprites, IconSitsInsideItsFrame)
{
    writeFrame();
    engine::Sprite* icon = createIconSprite(solid(100, 100, {0, 0, 255}));
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->retainCount(), 1u);
    EXPECT_FALSE(engine::AutoreleasePool::instance().contains(icon));
    EXPECT_EQ(icon->getContentSize(), Size(120, 120)) << "the frame, not resized";
    // An assertion, because the next line reads index 0.
    ASSERT_EQ(icon->getChildrenCount(), 1u);
    auto* mask = dynamic_cast<tavishe::CCMask*>(icon->getChildren()->objectAtIndex(0));
    ASSERT_NE(mask, nullptr);
    // A count of 1 means the builder gave up its own reference after adding the mask, so the mask
    // goes away with the icon.
    EXPECT_EQ(mask->retainCount(), 1u) << "held by the frame only";
    // The frame's middle is 120 / 2 = 60. The scale turns the 100 wide picture into 110, which
    // leaves 5 on each side of the frame.
    EXPECT_EQ(mask->getPosition(), Point(60, 60));
    EXPECT_FLOAT_EQ(mask->getScaleX(), 110.f / 100);
    EXPECT_FLOAT_EQ(mask->getScaleY(), 110.f / 100);

    icon->setPosition(Point(320, 568));
    scene->addChild(icon);
    icon->release();
    step();
    EXPECT_TRUE(rgbNear(Point(320, 568), {0, 0, 255}, 2)) << "the picture over the frame";
    // At 53.5 from the centre the frame's disc is still opaque, so white here shows that the blue
    // picture stops short of the frame's edge.
    EXPECT_TRUE(rgbNear(Point(320 + 53.5f, 568), {255, 255, 255}, 2)) << "a rim of frame around it";
}

TEST_F(IconSprites, NoFrameFileNoIcon)
{
    // writeFrame is not called here, so the frame picture cannot be loaded and both builders give
    // null instead of an unframed picture. A null sprite gives null as well.
    EXPECT_EQ(createRoundedRectSprite(solid(10, 10, {1, 2, 3})), nullptr);
    EXPECT_EQ(createIconSprite(solid(10, 10, {1, 2, 3})), nullptr);
    EXPECT_EQ(createRoundedRectSprite(nullptr), nullptr);
    EXPECT_EQ(createOutLineNode(nullptr, 5, {1, 1, 1}), nullptr);
}

}  // namespace
