/*
 * Builds the help screen in onEnterTransitionDidFinish and swaps its pictures by tab. A press
 * reaches buttonTouched, which reads the button's tag and goes back, opens the mail or calls
 * showHelp. showHelp empties the scroll view and starts one asynchronous picture for each name
 * from pagesOf; helpMongonLoaded places each picture as it arrives and grows the content by its
 * height. The menu has to be set before addMenuItem runs, and the scroll view has to exist before
 * showHelp does anything.
 */
#include "popups/HelpScene.h"

#include <vector>

#include "core/CCDictionaryNoCheat.h"
#include "core/Globals.h"
#include "core/platform/NativeCodeLauncher.h"
#include "core/ui/CCMenuExt.h"
#include "engine/base/Array.h"
#include "engine/base/Value.h"
#include "engine/director/Director.h"
#include "engine/nodes/Scene.h"
#include "engine/sprites/Sprite.h"
#include "library/effects/CCSpriteAsync.h"
#include "library/ui/CCMenuItemButtons.h"
#include "library/util/Utils.h"
#include "popups/PopupFrame.h"
#include "popups/PopupParts.h"

using namespace engine;
using popupparts::xs;
using popupparts::ys;

namespace {

// The page pictures of a tab, top to bottom once loaded in order.
std::vector<const char*> pagesOf(HelpSceneMenuTag tag)
{
    switch (tag) {
    case kHelpSceneMenuTagPage1: return {"help_mongon1.png"};
    case kHelpSceneMenuTagPage2: return {"help_mongon2.png"};
    case kHelpSceneMenuTagPage3: return {"help_mongon3.png"};
    case kHelpSceneMenuTagPage4: return {"help_mongon4.png"};
    case kHelpSceneMenuTagPage5: return {"help_mongon5.png"};
    case kHelpSceneMenuTagPurchases: return {"help_mongon6_google1.png", "help_mongon6_google2.png"};
    default: return {};
    }
}

}  // namespace

Scene* HelpScene::scene()
{
    Scene* scene = Scene::create();
    if (HelpScene* layer = create()) scene->addChild(layer);
    return scene;
}

// init is the one inherited from SimplePopup, so helpScrollView stays null until the entry
// transition has ended.
HelpScene* HelpScene::create() { return createAutoreleased<HelpScene>(&HelpScene::init); }

HelpScene::~HelpScene() = default;

void HelpScene::onEnterTransitionDidFinish()
{
    SimplePopup::onEnterTransitionDidFinish();
    const Size win = Director::getInstance()->getWinSize();

    addChild(LayerColor::create(Color4B(255, 255, 255, 255), win.width, win.height));
    Sprite* page = popupparts::spriteOrEmpty("help_page.png");
    // A page taller than the window loses a quarter of the excess at the top and three quarters at
    // the bottom. Page 1136, window 960: the centre is 480 - 44 = 436, so 44 is cut above and 132
    // below.
    page->setPosition(Point(win.width * 0.5f, win.height * 0.5f - (page->getContentSize().height - win.height) * 0.25f));
    addChild(page);
    Sprite* frame = popupframe::addPicture(this, "help_page_waku.png", Point(0.5f, 0), Point(win.width * 0.5f, ys(10)));
    const float top = frame->boundingBox().getMaxY();

    CCMenuExt* menu = CCMenuExt::create(nullptr);
    menu->ignoreAnchorPointForPosition(false);
    menu->setAnchorPoint(Point(0, 0));
    menu->setPosition(Point(0, 0));
    menu->setTouchPriority(popupframe::kMenuPriority);
    // addMenuItem adds to whatever getMenu returns, so without this line the tab buttons would be
    // made but belong to no menu.
    setMenu(menu);
    addChild(menu);

    const float y1 = top - ys(85), y2 = y1 - ys(90), y3 = y2 - ys(90);
    tavishe::alignItemsHorizontallyWithPadding(
        Point(win.width * 0.5f, y1), xs(10), addMenuItem("help1.png", kHelpSceneMenuTagPage1),
        addMenuItem("help2.png", kHelpSceneMenuTagPage2), addMenuItem("help3.png", kHelpSceneMenuTagPage3), nullptr);
    tavishe::alignItemsHorizontallyWithPadding(
        Point(win.width * 0.5f, y2), xs(10), addMenuItem("help4.png", kHelpSceneMenuTagPage4),
        addMenuItem("help5.png", kHelpSceneMenuTagPage5), addMenuItem("help7.png", kHelpSceneMenuTagMail), nullptr);
    Node* purchases = addMenuItem("help8.png", kHelpSceneMenuTagPurchases);
    Node* back = tavishe::createCentredElasticButton(popupparts::spriteOrEmpty("map_modoru_btn.png"), this,
                                                     sel(&HelpScene::buttonTouched));
    back->setTag(kHelpSceneMenuTagBack);
    menu->addChild(back);
    tavishe::alignItemsHorizontallyWithPadding(Point(win.width * 0.5f - xs(65), y3), xs(50), purchases, back, nullptr);

    setVisible(true);
    setKeypadEnabled(true);

    // Shorter windows show less of the page.
    const Size view(win.width, ys(445) - (ys(1136) - win.height) * 0.75f);
    helpScrollView = ScrollView::create(view, Node::create());
    helpScrollView->setDirection(ScrollViewDirection::kVertical);
    helpScrollView->ignoreAnchorPointForPosition(false);
    helpScrollView->setAnchorPoint(Point(0, 0));
    helpScrollView->setPosition(Point(0, top + ys(20)));
    addChild(helpScrollView);
    showHelp(kHelpSceneMenuTagPage1);
}

void HelpScene::keyBackClicked()
{
    // The help layer is the running scene's first child: popping it brings the map back.
    Director::getInstance()->popScene();
}

tavishe::CCMenuItemElasticButton* HelpScene::addMenuItem(const char* imageFile, HelpSceneMenuTag tag)
{
    tavishe::CCMenuItemElasticButton* item =
        tavishe::createCentredElasticButton(popupparts::spriteOrEmpty(imageFile), this, sel(&HelpScene::buttonTouched));
    item->setTag(tag);
    if (Menu* menu = getMenu()) menu->addChild(item, static_cast<int>(menu->getChildrenCount()));
    return item;
}

void HelpScene::showHelp(HelpSceneMenuTag tag)
{
    if (!helpScrollView) return;
    helpScrollView->getContainer()->removeAllChildren();
    // The height starts again from zero because helpMongonLoaded adds each picture's height to it;
    // the last tab's height would leave a gap.
    helpScrollView->setContentSize(Size(helpScrollView->getContentSize().width, 0));
    for (const char* name : pagesOf(tag)) {
        auto* image = new tavishe::CCSpriteAsync();
        image->initWithFile(name, this, tavishe::selSpriteAsync(&HelpScene::helpMongonLoaded));
        helpScrollView->getContainer()->addChild(image);
        // new gave the first reference and the container now holds its own, so this hands the
        // picture over and removeAllChildren can free it.
        image->release();
    }
}

void HelpScene::helpMongonLoaded(tavishe::CCSpriteAsync* image)
{
    if (!isRunning() || !image || !helpScrollView) return;
    Node* container = helpScrollView->getContainer();
    // A picture of a page left behind by another tab has no place here.
    if (image->getParent() != container) return;
    Array* children = container->getChildren();
    Node* last = static_cast<Node*>(children->lastObject());
    Node* neighbour = nullptr;
    // A tab has at most two pictures, so the neighbour is the other one: the last child for a
    // picture that is not last, the one before for the last child. A single picture has none. With
    // three pictures, moving one neighbour would no longer be enough.
    if (last != image) {
        neighbour = last;
    } else {
        const int i = children->indexOfObject(image);
        if (i > 0) neighbour = dynamic_cast<Node*>(children->objectAtIndex(static_cast<unsigned>(i - 1)));
    }
    const float height = image->getContentSize().height;
    // The content grows upwards from y 0, so the neighbour must rise by the new height. If the
    // first picture is 800 high with its top at 800, a second of 600 lifts it to 1400; its lower
    // edge is then at 600, and the second hangs from there down to 0.
    if (neighbour) neighbour->setPositionY(neighbour->getPositionY() + height);

    const Size win = Director::getInstance()->getWinSize();
    const Size content(win.width, helpScrollView->getContentSize().height + height);
    helpScrollView->setContentSize(content);
    image->setAnchorPoint(Point(0.5f, 1));
    image->setPosition(Point(content.width * 0.5f, neighbour ? neighbour->boundingBox().getMinY() : content.height));
    // Brings the top of the content to the top of the view: content 1400 in a view of 400 gives
    // -1000.
    helpScrollView->setContentOffset(Point(0, -(content.height - helpScrollView->getViewSize().height)), false);
}

void HelpScene::buttonTouched(Object* sender)
{
    auto* item = dynamic_cast<Node*>(sender);
    if (!item) return;
    const int tag = item->getTag();
    // Pages 1 to 5 have consecutive tags, but purchases is 7, behind mail at 6, and is tested by
    // itself. Other tags do nothing.
    if (tag == kHelpSceneMenuTagBack)
        keyBackClicked();
    else if ((tag >= kHelpSceneMenuTagPage1 && tag <= kHelpSceneMenuTagPage5) || tag == kHelpSceneMenuTagPurchases)
        showHelp(static_cast<HelpSceneMenuTag>(tag));
    else if (tag == kHelpSceneMenuTagMail)
        _bootMailer();
}

void HelpScene::_bootMailer()
{
    // userInfo or the entry may be missing; sendMail then gets an empty code.
    auto* code = userInfo ? objectForKeyAs<String>(userInfo, "device_transfer_code") : nullptr;
    plexovesk::NativeCodeLauncher::sendMail(kSupportMailAddress, code ? code->str() : std::string(), appVersion);
}
