// Edit boxes on the engine's own text entry: tap to edit, typed text with the maximum length
// and the input modes, delegate events in order, return handlers that set the text, and the
// host-side entry points.

#include <string>
#include <vector>

#include "engine/director/Director.h"
#include "engine/input/TouchDispatcher.h"
#include "engine/labels/LabelTTF.h"
#include "engine/nodes/Scene.h"
#include "engine/sprites/Scale9Sprite.h"
#include "engine/sprites/SpriteFrame.h"
#include "engine/textures/Texture.h"
#include "engine/ui/EditBox.h"
#include "engine/ui/TextInput.h"
#include "support/EngineTest.h"

using namespace engine;

namespace {

// Builds an opaque white 12 x 12 texture, every byte 255, and wraps it in a sprite frame, so the
// tests need no image file. autorelease() hands over the reference from `new`, which leaves
// callers nothing to release.
Scale9Sprite* background()
{
    const std::vector<uint8_t> px(12 * 12 * 4, 255);
    auto* t = new Texture();
    t->initWithData(px.data(), PixelFormat::RGBA8888, 12, 12, Size(12, 12));
    t->autorelease();
    return Scale9Sprite::createWithSpriteFrame(SpriteFrame::createWithTexture(t, Rect(0, 0, 12, 12)));
}

std::string trimmed(const std::string& s)
{
    const char* blanks = " \t\v\r\n";
    const size_t b = s.find_first_not_of(blanks);
    // Text made only of blanks has to leave here, because substr throws when its start is npos.
    // Past this point a last non-blank exists too: "  ab \n" gives b = 2 and last = 3, so the
    // length is 2.
    if (b == std::string::npos) return "";
    return s.substr(b, s.find_last_not_of(blanks) - b + 1);
}

// Writes each callback as one string into a single log, so a test can compare order, number and
// text of the events at once. The log keeps growing until a test clears it.
class Events : public EditBoxDelegate {
public:
    void editBoxEditingDidBegin(EditBox*) override { log.push_back("began"); }
    void editBoxTextChanged(EditBox*, const std::string& text) override { log.push_back("changed " + text); }
    void editBoxEditingDidEnd(EditBox*) override { log.push_back("ended"); }
    void editBoxReturn(EditBox* box) override
    {
        log.push_back("return");
        // What the code-entry popups do.
        if (trimOnReturn) box->setText(trimmed(box->getText()));
    }
    std::vector<std::string> log;
    bool trimOnReturn = false;
};

// One instance serves all tests, so SetUp and TearDown both reset it to keep an editing session
// from carrying over.
TextInput* input() { return TextInput::getInstance(); }

// A 300x60 box centred at (320, 600): it covers x 170..470, y 570..630.
class EditBoxTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        input()->resetForTests();
        scene = Scene::create();
        box = EditBox::create(Size(300, 60), background());
        // A failure here also keeps the test body from running, so the tests use `box` without
        // checking it.
        ASSERT_NE(box, nullptr);
        box->setPosition(Point(320, 600));
        box->setDelegate(&events);
        scene->addChild(box);
        director()->runWithScene(scene);
        // Runs a frame with the new scene before a test sends its first tap.
        step();
    }
    void TearDown() override
    {
        // Done before the base class takes the engine down.
        input()->resetForTests();
        EngineTest::TearDown();
    }

    Scene* scene = nullptr;
    EditBox* box = nullptr;
    // A member and not a local, so it is still alive in TearDown while the box may hold its
    // address.
    Events events;
};

TEST_F(EditBoxTest, ATapInsideStartsEditingAndTypedTextArrives)
{
    EXPECT_EQ(box->getText(), "");
    EXPECT_FALSE(input()->insertText("x")) << "nobody is editing";
    harness().tap(1, Point(100, 600));
    EXPECT_FALSE(box->isEditing()) << "a tap beside the box";
    // Near the upper right corner but inside 470 and 630, so the whole area counts, not just the
    // middle.
    harness().tap(1, Point(460, 620));
    EXPECT_TRUE(box->isEditing());
    EXPECT_TRUE(input()->isEditing());
    EXPECT_TRUE(input()->insertText("ab"));
    EXPECT_TRUE(input()->insertText("c"));
    EXPECT_TRUE(input()->deleteBackward());
    EXPECT_TRUE(input()->returnPressed());
    EXPECT_EQ(box->getText(), "ab");
    EXPECT_FALSE(box->isEditing());
    EXPECT_FALSE(input()->isEditing());
    // Each insertText call makes one change event however many characters it brings, and the end
    // of editing is reported before the return.
    EXPECT_EQ(events.log,
              (std::vector<std::string>{"began", "changed ab", "changed abc", "changed ab", "ended", "return"}));
    EXPECT_EQ(box->getLabel()->getString(), "ab");
}

// The kana take three bytes each in UTF-8, so 30 of them are 90 bytes; a limit counted in bytes
// would stop after 10.
TEST_F(EditBoxTest, TheMaximumLengthCountsCharacters)
{
    struct Case {
        const char* what;
        std::string typed;
        std::string kept;
    } const cases[] = {
        {"35 letters", std::string(35, 'x'), std::string(30, 'x')},
        {"35 kana", [] { std::string s; for (int i = 0; i < 35; ++i) s += "あ"; return s; }(),
         [] { std::string s; for (int i = 0; i < 30; ++i) s += "あ"; return s; }()},
    };
    box->setMaxLength(30);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        box->setText("");
        // Cleared after setText and before beginEditing, so that the count of 31 below starts with
        // "began".
        events.log.clear();
        ASSERT_TRUE(box->beginEditing());
        for (size_t i = 0; i < c.typed.size();) {
            // One character at a time, as keys arrive.
            size_t next = i + 1;
            while (next < c.typed.size() && (static_cast<unsigned char>(c.typed[next]) & 0xC0) == 0x80) ++next;
            input()->insertText(c.typed.substr(i, next - i));
            i = next;
        }
        EXPECT_EQ(box->getText(), c.kept);
        // 1 + 30: the five characters over the limit are refused without an event.
        EXPECT_EQ(events.log.size(), 31u) << "began, then one change per kept character";
        input()->insertText(c.typed);
        EXPECT_EQ(box->getText(), c.kept) << "a paste past the limit adds nothing";
        box->endEditing();
    }
}

TEST_F(EditBoxTest, TheReturnHandlerMaySetTheTextOfTheSameBox)
{
    // The two modes hand the handler different text: the first keeps the line break, the second
    // drops it and leaves "  ab ". Both must end as "ab", set from inside the callback while
    // returnPressed() is still running.
    for (EditBoxInputMode mode : {kEditBoxInputModeAny, kEditBoxInputModeUrl}) {
        SCOPED_TRACE(mode);
        box->setInputMode(mode);
        box->setText("");
        events.trimOnReturn = true;
        harness().tap(1, Point(320, 600));
        input()->insertText("  ab \n");
        input()->returnPressed();
        EXPECT_EQ(box->getText(), "ab");
        EXPECT_EQ(box->getLabel()->getString(), "ab");
    }
}

// Filtering works per character: what does not fit is dropped and the rest of the same insert is
// kept. Decimal mode keeps the first point only, so "1.2.3" becomes "1.23", and phone mode keeps
// the space before the dropped "ext".
TEST_F(EditBoxTest, InputModesFilterWhatIsTyped)
{
    struct Case {
        EditBoxInputMode mode;
        const char* typed;
        const char* kept;
    } const cases[] = {
        {kEditBoxInputModeAny, "a b\nc", "a b\nc"},
        {kEditBoxInputModeUrl, "http://x.y/?a=1\n", "http://x.y/?a=1"},
        {kEditBoxInputModeSingleLine, "one\r\ntwo", "onetwo"},
        {kEditBoxInputModeNumeric, "12a3.4", "1234"},
        {kEditBoxInputModeDecimal, "1.2.3", "1.23"},
        {kEditBoxInputModePhoneNumber, "+81 (3) 1234-5678 ext", "+81 (3) 1234-5678 "},
        {kEditBoxInputModeNumeric, "１２", ""},  // full-width digits are not ASCII digits
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        box->setInputMode(c.mode);
        // The box is shared by all cases, so text from the last one has to go first.
        box->setText("");
        box->beginEditing();
        input()->insertText(c.typed);
        EXPECT_EQ(box->getText(), c.kept);
        box->endEditing();
    }
}

// Turning touch off blocks beginEditing() from code as well as taps; only setText still changes
// the text.
TEST_F(EditBoxTest, WithTouchOffATapStartsNoEditing)
{
    box->setTouchEnabled(false);
    harness().tap(1, Point(320, 600));
    EXPECT_FALSE(box->isEditing());
    EXPECT_FALSE(input()->insertText("x"));
    EXPECT_FALSE(box->beginEditing()) << "a read-only box";
    EXPECT_TRUE(events.log.empty());
    box->setText("code123");
    EXPECT_EQ(box->getText(), "code123") << "set text still works";
}

TEST_F(EditBoxTest, TheTouchPriorityIsSettableAndTheBoxSwallows)
{
    struct Behind : TargetedTouchDelegate {
        // Counts the touch and claims it. The comma makes `true` the returned value.
        bool ccTouchBegan(Touch*) override { return ++touches, true; }
        int touches = 0;
    } behind;
    // The lower number is asked first, so the box at -130 comes before this delegate at -129 and
    // keeps the touch from it.
    director()->getTouchDispatcher()->addTargetedDelegate(&behind, -129, true);
    box->setTouchPriority(-130);
    harness().tap(1, Point(320, 600));
    EXPECT_TRUE(box->isEditing());
    EXPECT_EQ(behind.touches, 0);
    // `behind` lives on the stack, so the dispatcher must let go of it before the test returns.
    director()->getTouchDispatcher()->removeDelegate(&behind);
}

TEST_F(EditBoxTest, StartingAnotherBoxEndsTheFirst)
{
    EditBox* second = EditBox::create(Size(300, 60), background());
    Events secondEvents;
    second->setDelegate(&secondEvents);
    second->setPosition(Point(320, 400));
    scene->addChild(second);
    harness().tap(1, Point(320, 600));
    harness().tap(1, Point(320, 400));
    EXPECT_FALSE(box->isEditing());
    EXPECT_TRUE(second->isEditing());
    // Losing the input to another box ends editing without a "return", so return handlers do not
    // run.
    EXPECT_EQ(events.log, (std::vector<std::string>{"began", "ended"}));
    input()->insertText("z");
    EXPECT_EQ(second->getText(), "z");
    EXPECT_EQ(box->getText(), "");
    second->setDelegate(nullptr);  // secondEvents goes before the scene ends
}

TEST_F(EditBoxTest, TheBoxSurvivesRemovalAndReAddingWhileRetained)
{
    harness().tap(1, Point(320, 600));
    input()->insertText("abc");
    // Keeps the box alive once removeFromParent() drops the scene's reference; without it the box
    // could be gone before it is added again.
    Ref<EditBox> keep(box);
    box->removeFromParent();
    EXPECT_FALSE(box->isEditing()) << "leaving the scene ends editing";
    EXPECT_FALSE(input()->isEditing());
    step();
    scene->addChild(box);
    harness().tap(1, Point(320, 600));
    EXPECT_TRUE(box->isEditing());
    input()->insertText("d");
    // The old text survives the removal and new text goes on at its end.
    EXPECT_EQ(box->getText(), "abcd");
}

TEST_F(EditBoxTest, APasswordShowsOneStarPerCharacter)
{
    box->setInputFlag(kEditBoxInputFlagPassword);
    box->beginEditing();
    input()->insertText("pwあ");
    EXPECT_EQ(box->getText(), "pwあ");
    // Three stars for five bytes: only the label is masked, and getText() still returns what was
    // typed.
    EXPECT_EQ(box->getLabel()->getString(), "***");
    box->setPlaceHolder("code");
    box->setText("");
    // Editing has not ended here, so the placeholder depends on the text being empty and not on
    // the box being idle.
    EXPECT_TRUE(box->getPlaceholderLabel()->isVisible());
    EXPECT_FALSE(box->getLabel()->isVisible());
}

TEST_F(EditBoxTest, ADelegateMayDropTheBoxWhileHandlingReturn)
{
    struct Dropping : Events {
        void editBoxReturn(EditBox* b) override
        {
            // Logs first, while the box is sure to exist; the removal may release its last
            // reference.
            Events::editBoxReturn(b);
            b->removeFromParent();
        }
    } dropping;
    box->setDelegate(&dropping);
    harness().tap(1, Point(320, 600));
    input()->insertText("a");
    input()->returnPressed();
    // From here on the test reads only the log and the input, never `box`, which may have been
    // destroyed during returnPressed().
    EXPECT_EQ(dropping.log.back(), "return");
    step();
    EXPECT_FALSE(input()->isEditing());
}

}  // namespace
