/*
 * Builds a small scene that exercises the menu and blur classes. init places a close button, a
 * title and a picture from the visible area, and gives the picture an endless blur action. The
 * button's callback ends the director, while the blur runs on without further calls from here.
 */
#include "core/ui/HelloWorld.h"

#include "core/ui/CCMenuExt.h"
#include "core/ui/GaussianBlur.h"
#include "engine/actions/ActionEase.h"
#include "engine/director/Director.h"
#include "engine/director/GLView.h"
#include "engine/labels/LabelTTF.h"
#include "engine/menus/MenuItem.h"
#include "engine/nodes/Scene.h"
#include "engine/sprites/Sprite.h"

using engine::Point;
using engine::Size;

HelloWorld* HelloWorld::create()
{
    return engine::createAutoreleased<HelloWorld>(&HelloWorld::init);
}

engine::Scene* HelloWorld::scene()
{
    engine::Scene* scene = engine::Scene::create();
    HelloWorld* layer = HelloWorld::create();
    if (scene && layer) scene->addChild(layer);
    return scene;
}

bool HelloWorld::init()
{
    if (!Layer::init()) return false;
    engine::Director* director = engine::Director::getInstance();
    engine::GLView* view = director->getOpenGLView();
    // Without a GL view the window size and a zero origin stand in, so the layout below needs no
    // further checks.
    const Size visible = view ? view->getVisibleSize() : director->getWinSize();
    const Point origin = view ? view->getVisibleOrigin() : Point();

    // Missing pictures leave their part out; the rest still shows.
    if (engine::MenuItemImage* close = engine::MenuItemImage::create(
            "CloseNormal.png", "CloseSelected.png", this, engine::sel(&HelloWorld::menuCloseCallback))) {
        const Size item = close->getContentSize();
        // Positions are item centres, hence the half sizes: with a visible width of 480 and an
        // item 40 wide, x is 460 and the item ends at the right edge.
        close->setPosition(Point(origin.x + visible.width - item.width / 2, origin.y + item.height / 2));
        // The nullptr ends the item list; CCMenuExt::create reads arguments until it meets one.
        if (CCMenuExt* menu = CCMenuExt::create(close, nullptr)) {
            // With the menu at the layer's origin, the item's position above holds in layer
            // coordinates.
            menu->setPosition(Point(0, 0));
            addChild(menu, 1);
        }
    }

    if (engine::LabelTTF* label = engine::LabelTTF::create("Hello World", "Arial", 24)) {
        label->setPosition(
            Point(origin.x + visible.width / 2, origin.y + visible.height - label->getContentSize().height));
        addChild(label, 1);
    }

    if (engine::Sprite* picture = engine::Sprite::create("HelloWorld.png")) {
        picture->setPosition(Point(100, 100));
        // Order 0 puts the picture beneath the menu and the title, which are added at 1.
        addChild(picture, 0);
        // From radius 30 down to 0 over 3 s, again and again.
        engine::ActionInterval* blur = engine::EaseOut::create(GaussianBlur::create(3, 0, 30), 0.3f);
        // Each round starts the same GaussianBlur again, so its blurrable texture is made once and
        // the radius jumps from 0 back to 30.
        picture->runAction(engine::RepeatForever::create(blur));
    }
    return true;
}

void HelloWorld::menuCloseCallback(engine::Object*) { engine::Director::getInstance()->end(); }
