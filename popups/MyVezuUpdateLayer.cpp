/*
 * Fills a scrolling table with one row per cat and lets the player choose an owned one. init makes
 * two dictionaries keyed by picture path, one for finished frames and one for loads still pending,
 * before the table builds its rows. tableCellAtIndex uses a finished frame or queues a load, and
 * vezuTextureLoaded later stores the frame and looks for the row that now wants that path. The
 * buttons sit together in one radio menu on the table's container, so update has to match them
 * with their rows every frame. A press changes selectedVezuID, which dismissStart compares with
 * the stored choice before saving anything.
 */
#include "popups/MyVezuUpdateLayer.h"

#include <algorithm>
#include <climits>

#include "core/CCDictionaryNoCheat.h"
#include "core/GameTables.h"
#include "core/Globals.h"
#include "core/RequestQueue.h"
#include "core/UserInfo.h"
#include "core/images/VeskAsyncImageLoader.h"
#include "core/sound/SoundManager.h"
#include "core/ui/CCMenuExt.h"
#include "core/ui/PopupBuilding.h"
#include "engine/base/Array.h"
#include "engine/base/ResettableState.h"
#include "engine/base/Value.h"
#include "engine/events/NotificationCenter.h"
#include "engine/labels/LabelTTF.h"
#include "engine/menus/MenuItem.h"
#include "engine/rendertexture/RenderTexture.h"
#include "engine/sprites/Sprite.h"
#include "engine/sprites/SpriteFrame.h"
#include "engine/sprites/SpriteFrameCache.h"
#include "engine/textures/Texture.h"
#include "engine/textures/TextureCache.h"
#include "library/actions/StickyActions.h"
#include "library/render/CCMask.h"
#include "library/render/RenderTextureUtils.h"
#include "library/ui/CCMenuItemButtons.h"
#include "library/ui/CCRadioMenu.h"
#include "library/util/Utils.h"
#include "popups/PopupFrame.h"
#include "popups/PopupParts.h"

using namespace engine;
using popupparts::xs;
using popupparts::ys;

// Holds one reference, taken in createGrayOutTexture and given back by resetGrayOut at the end.
Texture* grayOutTexture = nullptr;

namespace {

// The mark on the table that tells the row builder to load missing pictures in the background.
int asyncImageFlag = 1;
constexpr Color3B kDisabledTint(166, 166, 166);
// In layout units; fitName passes it through xs before comparing it with a width.
constexpr float kNameWidth = 180;

// Hands back a reference into the dictionary's own string, so it is good only while that entry
// lives. The fallback is static so that its reference outlives the call.
const std::string& textOf(Dictionary* d, const char* key)
{
    static const std::string empty;
    auto* s = objectForKeyAs<String>(d, key);
    return s ? s->str() : empty;
}

// A frame by name: the frame cache first, else the whole picture of that file, cached.
SpriteFrame* frameNamed(const std::string& name)
{
    if (name.empty()) return nullptr;
    SpriteFrameCache* frames = SpriteFrameCache::getInstance();
    if (SpriteFrame* f = frames->spriteFrameByName(name)) return f;
    Texture* texture = TextureCache::getInstance()->addImage(name);
    if (!texture) return nullptr;
    SpriteFrame* f = SpriteFrame::createWithTexture(texture, Rect(Point(), texture->getContentSizeInPixels()));
    // Stored under the file name, so the next call for that name ends at the frame cache.
    frames->addSpriteFrame(f, name);
    return f;
}

// The name picture of a cat: its own when owned, the placeholder otherwise; a cat without one
// gets its name drawn once.
SpriteFrame* nameFrameOf(Dictionary* cat, bool owned)
{
    if (!owned) return frameNamed("mongon74.png");
    if (!textOf(cat, "name_image").empty()) return frameNamed(textOf(cat, "name_image"));
    // A cat with id "7" has its drawn name cached as "7_name", which the next row built for it
    // finds without drawing.
    const std::string key = textOf(cat, "id") + "_name";
    SpriteFrameCache* frames = SpriteFrameCache::getInstance();
    if (SpriteFrame* f = frames->spriteFrameByName(key)) return f;
    LabelTTF* label = LabelTTF::create(textOf(cat, "name"), "", xs(25));
    label->setColor(fontColorCommonGray);
    const Size s = label->getContentSize();
    // An empty name can measure zero, so each side is kept to at least one pixel.
    RenderTexture* target = RenderTexture::create(std::max(1, int(s.width)), std::max(1, int(s.height)));
    if (!target) return nullptr;
    target->beginWithClear(0, 0, 0, 0);
    label->setPosition(Point(s.width / 2, s.height / 2));
    label->visit();
    tavishe::renderTexture_endAndCache(target, false, false, false);
    SpriteFrame* f = SpriteFrame::createWithTexture(target->getTexture(), Rect(Point(), s));
    frames->addSpriteFrame(f, key);
    return f;
}

// A mask that draws one grey texture through the cat's shape.
class Silhouette : public tavishe::CCMask {
public:
    void drawIn(Texture* grey)
    {
        // The grey is read at the mask's own coordinates, and blended as plain colour.
        const QuadV3F_C4B_T2F shape = m_quad;
        // The quad is saved before the texture changes and put back after, so the one-pixel grey
        // texture does not decide the mask's size or coordinates.
        setTexture(grey);
        m_quad = shape;
        setBlendFunc(BlendFunc::straightAlpha());
    }
};

// A null row gives null, which lets wantedPath take an entry's cell that was not set.
Sprite* catPictureOf(Node* row) { return row ? dynamic_cast<Sprite*>(row->getChildByTag(MyVezuUpdateLayer::kCatPicture)) : nullptr; }

// The picture path a row's cat picture wants, or null.
String* wantedPath(Node* row)
{
    Sprite* picture = catPictureOf(row);
    return picture ? dynamic_cast<String*>(picture->getUserObject()) : nullptr;
}

// Shrinks a wide name and leaves a narrow one alone: with a limit of 180, a width of 240 gives
// 0.75 and a width of 120 gives 1. The scale is set in both cases because a recycled row still has
// the one of its last name.
void fitName(Sprite* name)
{
    const float width = name->getContentSize().width;
    name->setScaleX(width > 0 ? std::min(1.0f, xs(kNameWidth) / width) : 1.0f);
}

}  // namespace

// ---- the pending load of one picture -------------------------------------------------------

MyVezuUpdateLayer::VezuTextureLoadEntry::VezuTextureLoadEntry(MyVezuUpdateLayer* picker, const std::string& path,
                                                              const std::string& id)
    : layer(picker), imagePath(path), vezuID(id)
{
}

MyVezuUpdateLayer::VezuTextureLoadEntry::~VezuTextureLoadEntry() { safeRelease(cell); }

// The reference keeps the row alive while its load is pending, even if the table has let go of it.
void MyVezuUpdateLayer::VezuTextureLoadEntry::setCell(TableViewCell* newCell) { assignRetained(cell, newCell); }

// Called when the load ends, with null if it failed. The frame is stored before a row is sought,
// so a picture that no row wants any more is still there for the next row built with that path.
void MyVezuUpdateLayer::VezuTextureLoadEntry::vezuTextureLoaded(Texture* texture)
{
    if (!layer || !layer->textureFrames || !layer->loadEntries) return;
    // Only the entry registered for this path may act; one that has been removed or replaced stops
    // here.
    if (layer->loadEntries->objectForKey(imagePath) != this) return;
    // Removing the entry from loadEntries below may drop its last reference, so this one holds it
    // until the method returns.
    Ref<VezuTextureLoadEntry> keep(this);
    MyVezuUpdateLayer* picker = layer;
    if (texture) {
        SpriteFrame* frame = SpriteFrame::createWithTexture(texture, Rect(Point(), texture->getContentSizeInPixels()));
        picker->textureFrames->setObject(frame, imagePath);
        // The row that now wants this picture: the one that asked, or the one it went to.
        TableViewCell* row = nullptr;
        // If the row asked for a.png and was then recycled for b.png, its wanted path no longer
        // matches, and the container is searched for another row wanting a.png.
        if (String* wanted = wantedPath(cell)) {
            if (wanted->str() == imagePath) {
                row = cell;
            } else if (Node* table = picker->getChildByTag(kTable)) {
                Node* container = static_cast<ScrollView*>(table)->getContainer();
                for (Object* o : *container->getChildren()) {
                    // The container also holds the radio menu, which this cast filters out.
                    auto* other = dynamic_cast<TableViewCell*>(o);
                    String* path = other && other != cell ? wantedPath(other) : nullptr;
                    if (path && path->str() == imagePath) {
                        row = other;
                        break;
                    }
                }
            }
        }
        if (row) picker->showPictureInRow(row, frame, isAvailableVezu(userInfo, vezuID.c_str()));
    }
    // A picture that cannot be loaded leaves its row empty; the next build of the row asks again.
    picker->loadEntries->removeObjectForKey(imagePath);
}

// Brings a row that was built without its picture to the state tableCellAtIndex gives one built
// with it. The frame must be set first, because the silhouette takes its shape from the picture's
// texture.
void MyVezuUpdateLayer::showPictureInRow(TableViewCell* row, SpriteFrame* frame, bool owned)
{
    Sprite* picture = catPictureOf(row);
    if (!picture) return;
    picture->setDisplayFrame(frame);
    picture->setVisible(true);
    auto* silhouette = dynamic_cast<tavishe::CCMask*>(row->getChildByTag(kSilhouette));
    // A row first built without a frame has no silhouette yet, while a recycled one may have that
    // of an earlier cat and just needs the new shape.
    if (!silhouette) {
        silhouette = createMaskedSprite(picture);
        if (!silhouette) return;
        row->addChild(silhouette, INT_MAX, kSilhouette);
    } else {
        silhouette->setMaskTexture(picture->getTexture());
    }
    silhouette->setPosition(picture->getPosition());
    auto* table = dynamic_cast<TableView*>(getChildByTag(kTable));
    // Runs for owned cats too, since it also sets the scale of the picture itself.
    updateMaskedSpriteScale(silhouette, frame, picture, table ? cellSizeForTable(table) : Size());
    silhouette->setVisible(!owned);
}

// ---- the picker ----------------------------------------------------------------------------

MyVezuUpdateLayer::~MyVezuUpdateLayer() { dropDictionaries(); }

// Runs from onExit and again from the destructor, so it has to stand a second call. Back pointers
// are cleared before the release, because an entry may be held elsewhere and outlive the
// dictionary.
void MyVezuUpdateLayer::dropDictionaries()
{
    // Loads still waiting complete later without a picker to reach.
    if (loadEntries)
        for (const auto& kv : *loadEntries) static_cast<VezuTextureLoadEntry*>(kv.value)->layer = nullptr;
    safeRelease(textureFrames);
    safeRelease(loadEntries);
}

bool MyVezuUpdateLayer::init()
{
    if (!SimplePopup::init()) return false;
    // The array and both dictionaries must be ready before reloadData, which asks this object for
    // rows.
    vezuArray = getMyVezuInfoArray();
    selectedVezuID = getCurrentVezuID(userInfo);
    textureFrames = new Dictionary();
    loadEntries = new Dictionary();

    Sprite* background = popupframe::addFrame(this, "big_pop.png");
    background->setTag(kBackground);
    const Size B = background->getContentSize();
    popupframe::addPicture(background, "mongon7.png", Point(0.5f, 0.5f), Point(0.5f * B.width, 0.905f * B.height));
    popupframe::addPicture(background, "mongon8.png", Point(0.5f, 0.5f), Point(0.5f * B.width, 0.835f * B.height));
    Node* close = popupframe::button(this, "batu_btn.png", kClose);
    close->setPosition(Point(B.width - xs(10), B.height - ys(10)));
    Array* items = Array::create();
    items->addObject(close);
    addPopupMenu(this, items, getTouchPriority() - 1, 1);

    TableView* table = TableView::create(this, Size(B.width, 0.7f * B.height));
    table->setDirection(ScrollViewDirection::kVertical);
    table->setVerticalFillOrder(TableViewFillOrder::kTopDown);
    table->setDelegate(this);
    // tableCellAtIndex tests just whether this pointer is set, not the number behind it. It comes
    // before reloadData so that the first rows see it too.
    table->setUserData(&asyncImageFlag);
    table->setTouchPriority(getTouchPriority() - 1);
    table->ignoreAnchorPointForPosition(false);
    table->setAnchorPoint(Point(0.5f, 1));
    // Hung by its top edge: in a frame 800 high with unscaled lengths, the top is at 650, the
    // height is 560 and the bottom is at 90.
    table->setPosition(Point(B.width / 2, B.height - ys(150)));
    addChild(table, 0, kTable);
    table->reloadData();

    // One pass by hand puts the buttons in their right state before the first scheduled update.
    update(0);
    scheduleUpdate();
    return true;
}

void MyVezuUpdateLayer::onExit()
{
    SimplePopup::onExit();
    dropDictionaries();
    NotificationCenter::getInstance()->removeAllObservers(this);
}

// The null checks let this run while the menu or the table does not exist.
void MyVezuUpdateLayer::setTouchPriority(int priority)
{
    SimplePopup::setTouchPriority(priority);
    if (Menu* menu = getMenu()) menu->setTouchPriority(priority - 1);
    if (auto* table = dynamic_cast<Layer*>(getChildByTag(kTable))) table->setTouchPriority(priority - 1);
}

// All rows have the same height, which is also the limit that updateMaskedSpriteScale fits
// pictures into.
Size MyVezuUpdateLayer::cellSizeForTable(TableView* table)
{
    return Size(table ? table->getViewSize().width : 0, ys(110));
}

// A null array gives an empty table; tableCellAtIndex relies on this, as it reads the array
// without a check.
unsigned MyVezuUpdateLayer::numberOfCellsInTableView(TableView*) { return vezuArray ? vezuArray->count() : 0; }

// Works in three steps: find the finished frame or a load entry, build or recycle the row, then
// bind the picture, name and silhouette. A frame and an entry are never both set, and an empty
// path gives neither.
TableViewCell* MyVezuUpdateLayer::tableCellAtIndex(TableView* table, unsigned idx)
{
    const bool loadAsync = table->getUserData() != nullptr;
    auto* cat = dynamic_cast<Dictionary*>(vezuArray->objectAtIndex(idx));
    const std::string id = textOf(cat, "id");
    const bool owned = isAvailableVezu(userInfo, id.c_str());
    SpriteFrame* nameFrame = nameFrameOf(cat, owned);
    const std::string path = textOf(cat, "image");
    auto* frame = textureFrames ? dynamic_cast<SpriteFrame*>(textureFrames->objectForKey(path)) : nullptr;

    VezuTextureLoadEntry* entry = nullptr;
    if (!frame && loadAsync && loadEntries && !path.empty()) {
        // An entry already waiting for this path is taken over, so a path has at most one entry,
        // and setCell below points it at the newest row.
        entry = dynamic_cast<VezuTextureLoadEntry*>(loadEntries->objectForKey(path));
        if (!entry) {
            entry = new VezuTextureLoadEntry(this, path, id);
            loadEntries->setObject(entry, path);
            // Gives back the reference from new, leaving the dictionary as the owner.
            entry->release();
        }
    }

    Node* container = table->getContainer();
    // One menu serves all rows, which makes their buttons exclude each other. It is made with the
    // first row and lives in the container, so it scrolls with the rows.
    auto* radio = dynamic_cast<tavishe::CCRadioMenu*>(container->getChildByTag(kRadioMenu));
    if (!radio) {
        radio = tavishe::CCRadioMenu::createWithArray(Array::create());
        radio->ignoreAnchorPointForPosition(false);
        radio->setAnchorPoint(Point(0, 0));
        radio->setPosition(Point(0, 0));
        // With the popup at -129 when the first row is built, this gives -131, one step ahead of
        // the table's -130, so a press on a button reaches the menu first.
        radio->setTouchPriority(getTouchPriority() - 2);
        container->addChild(radio, 1, kRadioMenu);
    }

    const Size rowSize = cellSizeForTable(table);
    TableViewCell* row = table->dequeueCell();
    const bool fresh = !row;
    if (fresh) {
        row = new TableViewCell();
        row->autorelease();
    }
    // The row is set before the load is requested, so the callback has a row to start from.
    if (entry) entry->setCell(row);

    Sprite* picture = nullptr;
    Sprite* name = nullptr;
    if (fresh) {
        // Fully transparent: it serves as the row's outline, which update tests against the
        // table's view and fixes the button to.
        LayerColor* rowLayer = LayerColor::create(Color4B(fontColorCommon.r, fontColorCommon.g, fontColorCommon.b, 0),
                                                  rowSize.width, rowSize.height);
        rowLayer->ignoreAnchorPointForPosition(false);
        rowLayer->setAnchorPoint(Point(0.5f, 0.5f));
        rowLayer->setPosition(Point(rowSize.width / 2, rowSize.height / 2));
        row->addChild(rowLayer, 0, kRowLayer);
        // The hidden label is where the row keeps its cat's id; update and myVezuUpdate read it
        // back from here.
        LabelTTF* idLabel = LabelTTF::create(id, "", 10);
        idLabel->setColor(fontColorCommon);
        idLabel->setVisible(false);
        idLabel->setAnchorPoint(Point(0, 0.5f));
        idLabel->setPosition(Point(rowSize.width / 2, rowSize.height / 2));
        row->addChild(idLabel, INT_MAX, kIdLabel);
        picture = frame ? Sprite::createWithSpriteFrame(frame) : Sprite::create();
        picture->setPosition(Point(0.16f * rowSize.width, 0.5f * rowSize.height));
        row->addChild(picture, 0, kCatPicture);
        name = nameFrame ? Sprite::createWithSpriteFrame(nameFrame) : Sprite::create();
        name->setPosition(Point(0.44f * rowSize.width, 0.5f * rowSize.height));
        row->addChild(name, 0, kNamePicture);
        // Without a frame the sprite has no texture to cut a shape from, so the silhouette waits
        // for showPictureInRow.
        if (frame) {
            if (tavishe::CCMask* silhouette = createMaskedSprite(picture)) {
                silhouette->setPosition(picture->getPosition());
                row->addChild(silhouette, INT_MAX, kSilhouette);
            }
        }
        Sprite* normal = popupparts::spriteOrEmpty("kononekonisuru_btn.png");
        Sprite* selected = popupparts::spriteOrEmpty("sentakutyuu_btn.png");
        Sprite* disabled = normal->displayFrame() ? Sprite::createWithSpriteFrame(normal->displayFrame()) : Sprite::create();
        disabled->setColor(kDisabledTint);
        MenuItemSprite* button = MenuItemSprite::create(normal, selected, disabled, this, sel(&MyVezuUpdateLayer::myVezuUpdate));
        const Size b = button->getContentSize();
        for (Sprite* image : {normal, disabled}) {
            image->setAnchorPoint(Point(0.5f, 0.5f));
            image->setPosition(Point(b.width / 2, b.height / 2));
        }
        selected->setAnchorPoint(normal->getAnchorPoint());
        selected->setPosition(normal->getPosition());
        // Ties the button to the row rather than to a cat. A recycled row keeps its button, so no
        // second one is added in the other branch.
        button->setUserObject(row);
        radio->addChild(button);
    } else {
        static_cast<LabelTTF*>(row->getChildByTag(kIdLabel))->setString(id);
        name = static_cast<Sprite*>(row->getChildByTag(kNamePicture));
        if (nameFrame) name->setDisplayFrame(nameFrame);
        picture = catPictureOf(row);
        if (frame) {
            picture->setDisplayFrame(frame);
            picture->setVisible(true);
            auto* silhouette = dynamic_cast<tavishe::CCMask*>(row->getChildByTag(kSilhouette));
            if (!silhouette) {
                if ((silhouette = createMaskedSprite(picture))) row->addChild(silhouette, INT_MAX, kSilhouette);
            } else {
                silhouette->setMaskTexture(picture->getTexture());
            }
            if (silhouette) silhouette->setPosition(picture->getPosition());
        }
    }

    String* before = fresh ? nullptr : wantedPath(row);
    // The old path is read before setUserObject replaces it, and this reference keeps the string
    // alive until the loader has been given it.
    Ref<String> previous(before);
    picture->setUserObject(String::create(path));
    // Without a frame, a recycled row still has the last cat's picture, so it is hidden until the
    // load arrives.
    picture->setVisible(frame != nullptr);
    if (entry) {
        // The picture this row needs now takes the queue place of the one it showed before.
        VeskAsyncImageLoader::getInstance()->loadImageAsync(path.c_str(), entry,
                                                            static_cast<SelTextureLoaded>(&VezuTextureLoadEntry::vezuTextureLoaded),
                                                            previous ? previous->getCString() : nullptr);
    }
    fitName(name);
    if (auto* silhouette = dynamic_cast<tavishe::CCMask*>(row->getChildByTag(kSilhouette))) {
        if (frame) updateMaskedSpriteScale(silhouette, frame, picture, rowSize);
        // Depends on the picture's visibility too, so the shape of the row's last cat does not
        // show while a load is pending.
        silhouette->setVisible(!owned && picture->isVisible());
    }
    return row;
}

// Goes through the buttons rather than the rows, because the radio menu also holds buttons of rows
// that have left the table.
void MyVezuUpdateLayer::update(float)
{
    auto* table = dynamic_cast<TableView*>(getChildByTag(kTable));
    if (!table) return;
    auto* radio = dynamic_cast<tavishe::CCRadioMenu*>(table->getContainer()->getChildByTag(kRadioMenu));
    if (!radio) return;
    const Rect visible = tavishe::getNodeWorldRect(table);
    for (Object* o : *radio->getChildren()) {
        auto* button = static_cast<MenuItem*>(o);
        auto* row = dynamic_cast<Node*>(button->getUserObject());
        Node* rowLayer = row ? row->getChildByTag(kRowLayer) : nullptr;
        if (!rowLayer) continue;
        // A row without a parent is waiting to be reused, and its position means nothing.
        if (row->getParent() && tavishe::getNodeWorldRect(rowLayer).intersectsRect(visible)) {
            button->setVisible(true);
            auto* idLabel = static_cast<LabelTTF*>(row->getChildByTag(kIdLabel));
            const std::string& id = idLabel->getString();
            // Enabling redraws the item unselected, so the choice is shown after it.
            button->setEnabled(isAvailableVezu(userInfo, id.c_str()));
            if (id == selectedVezuID)
                radio->setSelectedRadioItem(button);
            else
                button->unselected();
            // Started only when no action is running; as this runs every frame, the actions would
            // otherwise pile up.
            if (button->numberOfRunningActions() == 0)
                button->runAction(tavishe::CCStickyInRect::create(rowLayer, Point(0.775f, 0.5f), 0, false, INT_MAX));
        } else {
            // Disabled as well as hidden, so a button outside the table's view takes no press.
            button->setEnabled(false);
            button->setVisible(false);
        }
    }
}

// Reads the id from the row at the time of the press, since the row may have been recycled for
// another cat after the button was made. The next update shows the new choice.
void MyVezuUpdateLayer::myVezuUpdate(Object* sender)
{
    auto* button = dynamic_cast<Node*>(sender);
    auto* row = button ? dynamic_cast<Node*>(button->getUserObject()) : nullptr;
    if (!row || !row->getChildByTag(kRowLayer)) return;
    auto* idLabel = dynamic_cast<LabelTTF*>(row->getChildByTag(kIdLabel));
    if (!idLabel) return;
    selectedVezuID = idLabel->getString();
    SoundManager::getInstance()->playEffect("button_cat_like1a", false);
}

void MyVezuUpdateLayer::dismissStart(Object* boxedDuration)
{
    SimplePopup::dismissStart(boxedDuration);
    // Compares with the stored choice, so going from cat 3 to cat 5 and back to 3 saves and sends
    // nothing.
    if (!userInfo || selectedVezuID == getCurrentVezuID(userInfo)) return;
    // The record is written and queued before the notification, so observers that read userInfo
    // find the new cat, and the queue is sent last.
    userInfo->setObject(String::create(selectedVezuID), "my_vezu");
    saveAndQueueUserInfo();
    NotificationCenter::getInstance()->postNotification(notificationName_myVezuUpdated, String::create(selectedVezuID));
    popupframe::sendQueueWaitingOn(this);
}

// ---- silhouettes ---------------------------------------------------------------------------

void MyVezuUpdateLayer::createGrayOutTexture()
{
    // One pixel is enough for a plain colour. If this fails, grayOutTexture stays null and the
    // next createMaskedSprite tries again.
    RenderTexture* target = RenderTexture::create(1, 1, PixelFormat::RGB888);
    if (!target) return;
    LayerColor* grey = LayerColor::create(Color4B(fontColorCommonGray.r, fontColorCommonGray.g, fontColorCommonGray.b, 255), 1, 1);
    target->beginWithClear(0, 0, 0, 0);
    grey->visit();
    tavishe::renderTexture_endAndCache(target, false, false, false);
    Texture* texture = target->getSprite() ? target->getSprite()->getTexture() : nullptr;
    if (!texture) return;
    // Retained here so that it outlives the render target it was drawn in.
    assignRetained(grayOutTexture, texture);
    grayOutTexture->setAntiAliasTexParameters();
}

// Returns an autoreleased mask that the caller must add to a parent, or null for a sprite without
// a texture.
tavishe::CCMask* MyVezuUpdateLayer::createMaskedSprite(Sprite* sprite)
{
    if (!sprite || !sprite->getTexture()) return nullptr;
    if (!grayOutTexture) createGrayOutTexture();
    Silhouette* mask = initAutoreleased(new Silhouette(), &tavishe::CCMask::initWithMaskTexture, sprite->getTexture(),
                                        static_cast<Sprite*>(nullptr));
    if (mask && grayOutTexture) mask->drawIn(grayOutTexture);
    return mask;
}

// Fits the picture to the row's height with a tenth to spare, then shrinks the mask to the same
// size. For a 200 by 220 picture and mask in a row 110 high, s is 0.5, the picture's scale is
// 0.45, its size is 90 by 99, and the mask gets 90/200 and 99/220, both 0.45. A picture lower than
// the row is not enlarged beyond 0.9.
void MyVezuUpdateLayer::updateMaskedSpriteScale(tavishe::CCMask* mask, SpriteFrame* frame, Sprite* sprite, const Size& size)
{
    if (!mask || !frame || !sprite) return;
    const float frameHeight = frame->getOriginalSize().height;
    const float s = frameHeight > 0 ? std::min(1.0f, size.height / frameHeight) : 1.0f;
    sprite->setScale(0.9f * s);
    // Reset first, so that a zero size, which skips the divisions below, does not leave the scale
    // of an earlier picture.
    mask->setScale(1);
    const Size a(sprite->getContentSize().width * sprite->getScaleX(), sprite->getContentSize().height * sprite->getScaleY());
    const Size b(mask->getContentSize().width, mask->getContentSize().height);
    if (std::max(a.width, b.width) > 0) mask->setScaleX(std::min(a.width, b.width) / std::max(a.width, b.width));
    if (std::max(a.height, b.height) > 0) mask->setScaleY(std::min(a.height, b.height) / std::max(a.height, b.height));
}

namespace {
// The grey picture belongs to the GL context of a test; the next one makes its own.
const ResettableState resetGrayOut(ResettableState::kCaches, [] { safeRelease(grayOutTexture); });
}  // namespace
