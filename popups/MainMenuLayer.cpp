/*
 * Builds the menu in init from a list of picture names and tags. createButtonInfo makes each
 * entry, and the loop turns it into a button through createSpriteFrame and createMenuItem, placing
 * it by its turn in the list. The inbox and news buttons also get a badge from addBadge, tied to a
 * global counter. The buttons share the menu handler inherited from SimplePopup and are told apart
 * by their tags.
 */
#include "popups/MainMenuLayer.h"

#include "core/Globals.h"
#include "core/facebook/VeskFacebookAgent.h"
#include "core/helpers/CommonHelpers.h"
#include "core/social/CCBadgeNumberSprite.h"
#include "core/ui/CCMenuExt.h"
#include "core/ui/PopupBuilding.h"
#include "engine/actions/ActionEase.h"
#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/base/Array.h"
#include "engine/base/Dictionary.h"
#include "engine/base/Value.h"
#include "engine/data/Log.h"
#include "engine/sprites/Sprite.h"
#include "engine/sprites/SpriteFrame.h"
#include "engine/textures/Texture.h"
#include "engine/textures/TextureCache.h"
#include "library/ui/CCMenuItemButtons.h"
#include "library/ui/ScoreLabel.h"
#include "popups/PopupFrame.h"
#include "popups/PopupParts.h"

using namespace engine;
using popupparts::xs;
using popupparts::ys;

namespace {

constexpr float kFacebookScale = 0.85f;

// Takes the tag as an Integer, as createButtonInfo stores it, or as a String holding a number.
// Anything else gives 0, which is also the value of kInbox.
int tagOf(Dictionary* info)
{
    Object* tag = info->objectForKey("tag");
    if (auto* i = dynamic_cast<Integer*>(tag)) return i->getValue();
    if (auto* s = dynamic_cast<String*>(tag)) return s->intValue();
    return 0;
}

// The red number on a button's picture, following one of the poller's counters.
void addBadge(Node* picture, int* counter)
{
    Texture* texture = TextureCache::getInstance()->addImage("syoji2.png");
    if (!texture || !picture) {
        devLog("MainMenuLayer: no badge picture");
        return;
    }
    const Size s = texture->getContentSize();
    // The second rectangle is the middle quarter of the picture at full height: a width of 40
    // gives x 15 to 25.
    auto* badge = createAutoreleased<CCBadgeNumberSprite>(&CCBadgeNumberSprite::initWithFile, "syoji2.png",
                                                          Rect(Point(), s),
                                                          Rect(0.375f * s.width, 0, 0.25f * s.width, s.height));
    if (!badge) return;
    const Size p = picture->getContentSize();
    badge->setAnchorPoint(Point(0.5f, 0.5f));
    badge->setPosition(Point(p.width - xs(10), ys(10)));
    picture->addChild(badge);
    // Goes to scale 0 first, so the elastic growth to full size over 0.75 seconds starts from
    // nothing, whatever scale the badge had.
    badge->setActionForAppearance(Sequence::create(ScaleTo::create(0, 0), Hide::create(), Show::create(),
                                                   EaseElasticOut::create(ScaleTo::create(0.75f, 1.0f), 0.6f),
                                                   nullptr));
    static const char* const kFormat = "%d";
    if (auto* label = tavishe::ScoreLabel::createWithFormat("map_info_number1.png", kFormat, '.', 13)) {
        label->setAnchorPoint(Point(0.5f, 0.503125f));
        label->setScale(isIphoneSD ? 0.475f : 0.95f);
        badge->setScoreLabel(label);
    }
    // The badge gets the address of the counter, not its value, so the variable has to outlive it;
    // init passes globals.
    badge->startMonitoringNumberVariable(counter);
}

}  // namespace

Dictionary* createButtonInfo(const char* fileName, int tag)
{
    Dictionary* info = Dictionary::create();
    info->setObject(String::create(fileName ? fileName : ""), "fileName");
    info->setObject(Integer::create(tag), "tag");
    return info;
}

SpriteFrame* createSpriteFrame(const char* fileName)
{
    Texture* texture = fileName ? TextureCache::getInstance()->addImage(fileName) : nullptr;
    if (!texture) {
        devLog("MainMenuLayer: missing picture %s", fileName ? fileName : "(null)");
        return nullptr;
    }
    return SpriteFrame::createWithTexture(texture, Rect(Point(), texture->getContentSizeInPixels()));
}

tavishe::CCMenuItemElasticButton* createMenuItem(SpriteFrame* frame, int tag, const Point& position, Object* target,
                                                 SelMenu selector)
{
    Sprite* picture = frame ? Sprite::createWithSpriteFrame(frame) : nullptr;
    // An item is made even without a picture, so init has something to tag and place for each
    // entry.
    if (!picture) picture = Sprite::create();
    tavishe::CCMenuItemElasticButton* item = tavishe::createCentredElasticButton(picture, target, selector);
    item->setTag(tag);
    item->setPosition(position);
    return item;
}

MainMenuLayer::~MainMenuLayer() = default;

bool MainMenuLayer::init()
{
    if (!SimplePopup::init()) return false;

    Sprite* frame = popupframe::addFrame(this, "small_pop.png");
    const Rect box = frame->boundingBox();
    const float L = box.getMinX(), B = box.getMinY(), W = box.size.width, H = box.size.height;

    Array* items = Array::create();
    items->addObject(createMenuItem(createSpriteFrame("batu_btn.png"), kClose, Point(L + W - xs(10), B + H - ys(10)),
                                    this, sel(&MainMenuLayer::menu)));

    Array* infos = Array::create();
    // The order decides the places: inbox centre, catcher left, cat room right, and so on by rows.
    // Without the serial code entry, help moves to the centre of the third row and Facebook to its
    // left, and the right place stays empty.
    infos->addObject(createButtonInfo("tuuti_btn.png", kInbox));
    infos->addObject(createButtonInfo("catcher_btn.png", kCatcher));
    infos->addObject(createButtonInfo("catroom_btn.png", kCatRoom));
    infos->addObject(createButtonInfo("playkiroku_btn.png", kRecords));
    infos->addObject(createButtonInfo("info_btn.png", kNews));
    infos->addObject(createButtonInfo("settei_btn.png", kSettings));
    if (!isAppIsPending()) infos->addObject(createButtonInfo("serialcode_btn.png", kSerialCode));
    infos->addObject(createButtonInfo("help_btn.png", kHelp));
    // Read once: the button keeps the picture for the state found while the popup was built.
    const bool loggedIn = VeskFacebookAgent::getInstance()->isLogIn();
    infos->addObject(createButtonInfo(loggedIn ? "fb_roguauto_btn.png" : "fb_roguin_btn.png", kFacebook));

    // Rows of three: centre, then left, then right of the row's centre.
    const float offsets[3] = {0, -xs(190), xs(190)};
    int row = 0, inRow = 0;
    for (Object* o : *infos) {
        auto* info = static_cast<Dictionary*>(o);
        // The first row lies at 0.775 of the frame's height, each further one ys(95) lower.
        const Point centre(L + 0.5f * W, B + 0.775f * H - ys(95) * row);
        const int tag = tagOf(info);
        auto* name = objectForKeyAs<String>(info, "fileName");
        tavishe::CCMenuItemElasticButton* item =
            createMenuItem(createSpriteFrame(name ? name->getCString() : nullptr), tag,
                           Point(centre.x + offsets[inRow], centre.y), this, sel(&MainMenuLayer::menu));
        items->addObject(item);
        // The badge becomes a child of the button's normal picture, so it moves and scales with
        // it.
        if (tag == kInbox) addBadge(item->getNormalImage(), &sceneBadgeNumber_notification);
        if (tag == kNews) addBadge(item->getNormalImage(), &sceneBadgeNumber_information);
        // inRow goes back to 0 when it reaches 3, so it stays a valid index into offsets; the
        // third, sixth and ninth entries end a row.
        if (++inRow == 3) {
            inRow = 0;
            ++row;
        }
    }

    CCMenuExt* menu = addPopupMenu(this, items, popupframe::kMenuPriority);
    // The loop makes this button like the others, so it is found by its tag here and shrunk
    // afterwards.
    if (Node* facebook = menu->getChildByTag(kFacebook)) facebook->setScale(kFacebookScale);
    return true;
}
