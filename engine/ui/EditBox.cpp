/*
 * A text field control that shows m_text through one label, or a placeholder label while the text
 * is empty, over a background chosen by control state. A touch ending inside starts an edit
 * session by attaching the box to TextInput; typed text then arrives through insertText,
 * deleteBackward and returnPressed, which do nothing unless m_editing is set. Changes to the text
 * refresh the labels, and the delegate hears of typed edits and of the session's start and end.
 * Ref guards keep the box alive while delegate code runs.
 */
#include "engine/ui/EditBox.h"

#include "engine/labels/LabelTTF.h"
#include "engine/sprites/Scale9Sprite.h"

namespace engine {

namespace {

// Index just past the UTF-8 sequence starting at i; a stray byte counts as one character.
size_t nextCodePoint(const std::string& s, size_t i)
{
    // The first byte is stepped over whatever it is, so loops built on this always advance; then
    // continuation bytes (10xxxxxx) are taken. For the bytes C3 A9, index 0 gives 2.
    ++i;
    while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
    return i;
}

size_t codePointCount(const std::string& s)
{
    size_t n = 0;
    for (size_t i = 0; i < s.size(); i = nextCodePoint(s, i)) ++n;
    return n;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

EditBox* EditBox::create(const Size& size, Scale9Sprite* normalBackground, Scale9Sprite* pressedBackground,
                         Scale9Sprite* disabledBackground)
{
    return createAutoreleased<EditBox>(&EditBox::initWithSizeAndBackgroundSprite, size, normalBackground,
                                       pressedBackground, disabledBackground);
}

EditBox::EditBox() = default;

EditBox::~EditBox()
{
    if (m_editing) TextInput::getInstance()->detach(this);
    safeRelease(m_background);
    safeRelease(m_pressedBackground);
    safeRelease(m_disabledBackground);
}

bool EditBox::initWithSizeAndBackgroundSprite(const Size& size, Scale9Sprite* normalBackground,
                                              Scale9Sprite* pressedBackground, Scale9Sprite* disabledBackground)
{
    if (!normalBackground || !Control::init()) return false;
    Scale9Sprite* backgrounds[3] = {normalBackground, pressedBackground, disabledBackground};
    Scale9Sprite** slots[3] = {&m_background, &m_pressedBackground, &m_disabledBackground};
    for (int i = 0; i < 3; ++i) {
        // A sprite passed for two states has a parent by its second turn, so it is added once and
        // the later slot stays null; showBackground then falls back to another sprite. A normal
        // background that already has a parent makes init fail below.
        if (!backgrounds[i] || backgrounds[i]->getParent()) continue;
        assignRetained(*slots[i], backgrounds[i]);
        addChild(backgrounds[i], 0);
    }
    if (!m_background) return false;

    m_label = LabelTTF::create("", m_fontName, float(m_fontSize));
    m_placeholderLabel = LabelTTF::create("", m_placeholderFontName, float(m_placeholderFontSize));
    if (!m_label || !m_placeholderLabel) return false;
    m_label->setAnchorPoint(Point(0, 0.5f));
    m_label->setColor(m_fontColor);
    addChild(m_label, 1);
    m_placeholderLabel->setAnchorPoint(Point(0, 0.5f));
    m_placeholderLabel->setColor(m_placeholderFontColor);
    addChild(m_placeholderLabel, 1);

    // Comes after the children exist, so that layoutChildren places the labels and backgrounds.
    setContentSize(size);
    showBackground();
    updateLabels();
    return true;
}

void EditBox::setContentSize(const Size& size)
{
    Control::setContentSize(size);
    layoutChildren();
}

void EditBox::layoutChildren()
{
    const Size& s = m_contentSize;
    for (Scale9Sprite* bg : {m_background, m_pressedBackground, m_disabledBackground}) {
        // The null checks here and below let the size be set before init has made the children,
        // and cover states without a sprite.
        if (!bg) continue;
        bg->setContentSize(s);
        bg->setPosition(Point(s.width / 2, s.height / 2));
    }
    if (m_label) m_label->setPosition(Point(kTextPadding, s.height / 2));
    if (m_placeholderLabel) m_placeholderLabel->setPosition(Point(kTextPadding, s.height / 2));
}

void EditBox::showBackground()
{
    Scale9Sprite* shown = m_background;
    // Disabled wins over highlighted, but only if it has its own sprite; with neither alternative
    // available the normal background stays.
    if (!m_enabled && m_disabledBackground)
        shown = m_disabledBackground;
    else if (m_highlighted && m_pressedBackground)
        shown = m_pressedBackground;
    for (Scale9Sprite* bg : {m_background, m_pressedBackground, m_disabledBackground})
        if (bg) bg->setVisible(bg == shown);
}

// ---- text ----------------------------------------------------------------------------------

void EditBox::setText(const std::string& text)
{
    // Stored as given: the input mode filter and m_maxLength apply only to insertText, and the
    // delegate is not told.
    m_text = text;
    updateLabels();
}

void EditBox::setPlaceHolder(const std::string& text)
{
    m_placeHolder = text;
    updateLabels();
}

void EditBox::updateLabels()
{
    if (!m_label || !m_placeholderLabel) return;
    // One asterisk per character, not per byte, so a three-byte text of one two-byte character and
    // a digit shows two. m_text keeps the real text.
    m_label->setString(m_inputFlag == kEditBoxInputFlagPassword ? std::string(codePointCount(m_text), '*') : m_text);
    m_label->setVisible(!m_text.empty());
    m_placeholderLabel->setString(m_placeHolder);
    m_placeholderLabel->setVisible(m_text.empty() && !m_placeHolder.empty());
}

void EditBox::setFont(const std::string& fontName, int fontSize)
{
    setFontName(fontName);
    setFontSize(fontSize);
}

void EditBox::setFontName(const std::string& fontName)
{
    // The field is kept even without a label, because init creates the label from it.
    m_fontName = fontName;
    if (m_label) m_label->setFontName(fontName);
}

void EditBox::setFontSize(int fontSize)
{
    m_fontSize = fontSize;
    if (m_label) m_label->setFontSize(float(fontSize));
}

void EditBox::setFontColor(const Color3B& color)
{
    m_fontColor = color;
    if (m_label) m_label->setColor(color);
}

void EditBox::setPlaceholderFont(const std::string& fontName, int fontSize)
{
    m_placeholderFontName = fontName;
    m_placeholderFontSize = fontSize;
    if (!m_placeholderLabel) return;
    m_placeholderLabel->setFontName(fontName);
    m_placeholderLabel->setFontSize(float(fontSize));
}

void EditBox::setPlaceholderFontColor(const Color3B& color)
{
    m_placeholderFontColor = color;
    if (m_placeholderLabel) m_placeholderLabel->setColor(color);
}

void EditBox::setInputFlag(EditBoxInputFlag flag)
{
    m_inputFlag = flag;
    updateLabels();
}

// ---- editing -------------------------------------------------------------------------------

bool EditBox::beginEditing()
{
    if (m_editing || !m_touchEnabled) return false;
    m_editing = true;
    Ref<EditBox> keep(this);
    // A box that was editing ends first.
    TextInput::getInstance()->attach(this);
    // Checked again because attaching can run another box's delegate, which may have ended this
    // session already.
    if (m_editing && m_delegate) m_delegate->editBoxEditingDidBegin(this);
    return true;
}

void EditBox::endEditing()
{
    if (!m_editing) return;
    // Cleared before detaching, so a textInputDetached call made in response returns early and the
    // delegate hears of the end once.
    m_editing = false;
    TextInput::getInstance()->detach(this);
    Ref<EditBox> keep(this);
    if (m_delegate) m_delegate->editBoxEditingDidEnd(this);
}

void EditBox::textInputDetached()
{
    // Handles a session ended from the TextInput side, so it notifies the delegate without calling
    // detach.
    if (!m_editing) return;
    m_editing = false;
    Ref<EditBox> keep(this);
    if (m_delegate) m_delegate->editBoxEditingDidEnd(this);
}

void EditBox::returnPressed()
{
    if (!m_editing) return;
    Ref<EditBox> keep(this);
    // The session ends first, so the delegate gets editBoxEditingDidEnd before editBoxReturn.
    endEditing();
    if (m_delegate) m_delegate->editBoxReturn(this);
}

std::string EditBox::filter(const std::string& utf8) const
{
    std::string out;
    // Starts from the existing text so that decimal mode holds one point overall: with "3"
    // present, "1.2.5" is filtered to "1.25"; with "3.1" present, ".4" gives "4".
    bool hasPoint = m_text.find('.') != std::string::npos;
    for (size_t i = 0; i < utf8.size();) {
        const size_t next = nextCodePoint(utf8, i);
        const char c = utf8[i];
        // True for one-byte characters only; the numeric, decimal and phone modes drop all longer
        // sequences.
        const bool single = next == i + 1;
        bool keep = true;
        switch (m_inputMode) {
        case kEditBoxInputModeAny:
            break;
        case kEditBoxInputModeNumeric:
            keep = single && isDigit(c);
            break;
        case kEditBoxInputModeDecimal:
            keep = single && (isDigit(c) || (c == '.' && !hasPoint));
            if (keep && c == '.') hasPoint = true;
            break;
        case kEditBoxInputModePhoneNumber:
            keep = single && (isDigit(c) || std::string("+*#()- ").find(c) != std::string::npos);
            break;
        default:
            // One-line fields hold no line breaks.
            keep = c != '\n' && c != '\r';
            break;
        }
        if (keep) out.append(utf8, i, next - i);
        i = next;
    }
    return out;
}

void EditBox::insertText(const std::string& utf8)
{
    if (!m_editing) return;
    std::string accepted = filter(utf8);
    if (m_maxLength > 0) {
        const size_t have = codePointCount(m_text);
        // Text set by setText may already exceed the limit; the comparison gives 0 then instead of
        // letting the unsigned subtraction wrap. With a limit of 5 and 3 characters present,
        // "abcd" is cut to "ab". A limit of 0 or less means none.
        const size_t room = have < size_t(m_maxLength) ? size_t(m_maxLength) - have : 0;
        size_t end = 0;
        for (size_t n = 0; n < room && end < accepted.size(); ++n) end = nextCodePoint(accepted, end);
        accepted.resize(end);
    }
    // Input that was wholly filtered or cut away causes no change notification.
    if (accepted.empty()) return;
    m_text += accepted;
    updateLabels();
    notifyTextChanged();
}

void EditBox::deleteBackward()
{
    if (!m_editing || m_text.empty()) return;
    // Walks back over continuation bytes to the start of the last character, so it is removed
    // whole: bytes 61 C3 A9 become 61.
    size_t i = m_text.size() - 1;
    while (i > 0 && (static_cast<unsigned char>(m_text[i]) & 0xC0) == 0x80) --i;
    m_text.erase(i);
    updateLabels();
    notifyTextChanged();
}

void EditBox::notifyTextChanged()
{
    Ref<EditBox> keep(this);
    if (m_delegate) m_delegate->editBoxTextChanged(this, m_text);
}

// ---- control -------------------------------------------------------------------------------

void EditBox::setEnabled(bool enabled)
{
    Control::setEnabled(enabled);
    if (!enabled) endEditing();
    showBackground();
}

void EditBox::setHighlighted(bool highlighted)
{
    Control::setHighlighted(highlighted);
    // Runs after the base call so that it sees the new highlight state.
    showBackground();
}

void EditBox::ccTouchEnded(Touch* touch)
{
    Ref<EditBox> keep(this);
    const bool inside = isTouchInside(touch);
    Control::ccTouchEnded(touch);
    // The hit test was taken before the base handler ran, while m_enabled is read after it, so a
    // box disabled during that call does not start editing.
    if (inside && m_enabled) beginEditing();
}

void EditBox::onExit()
{
    // A box leaving the scene gives up text input, and its delegate is told, before the base class
    // exits.
    endEditing();
    Control::onExit();
}

}  // namespace engine
