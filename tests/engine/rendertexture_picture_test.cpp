// A picture registered for a render texture's texture outlives the render texture: when the
// render texture dies, only its own rebuild entry is replaced, never a registered picture.

#include <gtest/gtest.h>

#include "engine/nodes/Scene.h"
#include "engine/rendertexture/RenderTexture.h"
#include "engine/sprites/Sprite.h"
#include "engine/textures/Image.h"
#include "engine/textures/TextureCache.h"
#include "support/EngineTest.h"
#include "support/Pixels.h"
#include "support/SceneTest.h"
#include "support/Textures.h"

using namespace engine;
using namespace testsupport;

namespace {

// Takes a texture past the death of its render texture and a lost GL context, then looks on screen
// at what came back. One helper draws, optionally registers a picture, destroys the render texture
// and hands over a retained texture; the test loses the context, has the other helper show the
// texture, and releases it. The entry in VolatileTextures is the state under test: contains()
// tells that there is one, isCustom() that it is the render texture's own. The last test replaces
// the texture by a second init instead of destroying its owner.
class RenderTexturePictureTest : public EngineTest {
protected:
    // A texture that outlives its 8 x 8 render texture, which drew red into its left half.
    static Texture* orphanedTexture(bool registerPicture)
    {
        auto* rt = new RenderTexture();
        EXPECT_TRUE(rt->initWithWidthAndHeight(8, 8, PixelFormat::RGBA8888, 0));
        EXPECT_TRUE(VolatileTextures::isCustom(rt->getTexture())) << "its own rebuild entry";
        rt->beginWithClear(0, 0, 0, 0);
        rect(kRed, 0, 0, 4, 8)->visit();
        rt->end();
        if (registerPicture) {
            // The picture takes the place of the custom entry, so isCustom() turns false while the
            // render texture is still alive.
            VolatileTextures::addImage(rt->getTexture(), rt->newImage(false));
            EXPECT_FALSE(VolatileTextures::isCustom(rt->getTexture()));
        }
        Texture* texture = rt->getTexture();
        // Retained before the release below, or the texture could go with its render texture. This
        // reference passes to the caller.
        texture->retain();
        rt->release();
        AutoreleasePool::instance().drain();
        return texture;
    }

    // The texture as a plain sprite with its lower-left corner at (100, 100).
    static void show(Texture* texture)
    {
        Scene* scene = Scene::create();
        Sprite* s = Sprite::createWithTexture(texture);
        s->setAnchorPoint(Point());
        s->setPosition(100, 100);
        scene->addChild(s);
        director()->runWithScene(scene);
        step();
    }
};

TEST_F(RenderTexturePictureTest, ARegisteredPictureSurvivesTheRenderTextureAndALoss)
{
    Texture* texture = orphanedTexture(true);
    EXPECT_TRUE(VolatileTextures::contains(texture));
    EXPECT_FALSE(VolatileTextures::isCustom(texture));
    ASSERT_TRUE(harness().loseContext());
    show(texture);
    // The sprite covers x 100 to 108, so 102 falls in the red half and 106 in the cleared one.
    EXPECT_TRUE(rgbNear(Point(102, 104), Color3B(255, 0, 0)));
    EXPECT_TRUE(rgbNear(Point(106, 104), Color3B(0, 0, 0)));
    texture->release();
}

TEST_F(RenderTexturePictureTest, WithoutAPictureTheTextureComesBackEmpty)
{
    Texture* texture = orphanedTexture(false);
    EXPECT_TRUE(VolatileTextures::contains(texture));
    EXPECT_FALSE(VolatileTextures::isCustom(texture)) << "no rebuild that reaches the dead render texture";
    ASSERT_TRUE(harness().loseContext());
    show(texture);
    EXPECT_TRUE(rgbNear(Point(102, 104), Color3B(0, 0, 0)));
    texture->release();
}

TEST_F(RenderTexturePictureTest, InitialisingAgainKeepsTheOldTexturesPicture)
{
    auto* rt = new RenderTexture();
    ASSERT_TRUE(rt->initWithWidthAndHeight(8, 8, PixelFormat::RGBA8888, 0));
    rt->beginWithClear(1, 0, 0, 1);
    rt->end();
    Texture* old = rt->getTexture();
    old->retain();
    VolatileTextures::addImage(old, rt->newImage(false));
    // The second init swaps in a 4 x 4 texture. Only that one may get a custom entry; the old
    // texture keeps its picture.
    ASSERT_TRUE(rt->initWithWidthAndHeight(4, 4, PixelFormat::RGBA8888, 0));
    EXPECT_TRUE(VolatileTextures::contains(old));
    EXPECT_FALSE(VolatileTextures::isCustom(old));
    EXPECT_TRUE(VolatileTextures::isCustom(rt->getTexture()));
    rt->release();
    old->release();
    EXPECT_FALSE(VolatileTextures::isCustom(nullptr));
}

}  // namespace
