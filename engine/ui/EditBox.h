#pragma once
// A one-field text box on the engine's own text entry: a tap that ends inside it starts
// editing, typed text arrives through TextInput (the desktop host's keys, or a test), and the
// text is shown as a label over a nine-slice background.

#include <string>

#include "engine/controls/Control.h"
#include "engine/ui/TextInput.h"

namespace engine {

class EditBox;
class LabelTTF;
class Scale9Sprite;

enum EditBoxInputMode {
    kEditBoxInputModeAny = 0,  // any text, newlines included
    kEditBoxInputModeEmailAddr = 1,
    kEditBoxInputModeNumeric = 2,      // digits only
    kEditBoxInputModePhoneNumber = 3,  // digits and + * # ( ) - and space
    kEditBoxInputModeUrl = 4,
    kEditBoxInputModeDecimal = 5,  // digits and one decimal point
    kEditBoxInputModeSingleLine = 6,
};

// Apart from the password flag these only steer a system keyboard: nothing to do here.
enum EditBoxInputFlag {
    kEditBoxInputFlagPassword = 0,  // shown as one '*' per character
    kEditBoxInputFlagSensitive = 1,
    kEditBoxInputFlagInitialCapsWord = 2,
    kEditBoxInputFlagInitialCapsSentence = 3,
    kEditBoxInputFlagInitialCapsAllCharacters = 4,
};

// The label of the keyboard's return key; kept for the caller, no keyboard shows it here.
enum KeyboardReturnType {
    kKeyboardReturnTypeDefault = 0,
    kKeyboardReturnTypeDone = 1,
    kKeyboardReturnTypeSend = 2,
    kKeyboardReturnTypeSearch = 3,
    kKeyboardReturnTypeGo = 4,
};

// Events come in this order: did begin, text changed (once per change), did end, return.
class EditBoxDelegate {
public:
    virtual ~EditBoxDelegate() = default;
    virtual void editBoxEditingDidBegin(EditBox*) {}
    virtual void editBoxTextChanged(EditBox*, const std::string& /*text*/) {}
    virtual void editBoxEditingDidEnd(EditBox*) {}
    // The box may be given new text here (setText).
    virtual void editBoxReturn(EditBox* box) = 0;
};

class EditBox : public Control, public TextInputDelegate {
public:
    // Null without a background. Pressed and disabled backgrounds are optional.
    static EditBox* create(const Size& size, Scale9Sprite* normalBackground, Scale9Sprite* pressedBackground = nullptr,
                           Scale9Sprite* disabledBackground = nullptr);
    EditBox();
    ~EditBox() override;

    virtual bool initWithSizeAndBackgroundSprite(const Size& size, Scale9Sprite* normalBackground,
                                                 Scale9Sprite* pressedBackground = nullptr,
                                                 Scale9Sprite* disabledBackground = nullptr);

    // ---- text ---------------------------------------------------------------------------
    // Programmatic: no text-changed event, the maximum length is not applied.
    void setText(const std::string& text);
    // "" until something is typed or set.
    const std::string& getText() const { return m_text; }
    void setPlaceHolder(const std::string& text);
    const std::string& getPlaceHolder() const { return m_placeHolder; }

    // ---- look ---------------------------------------------------------------------------
    void setFont(const std::string& fontName, int fontSize);
    void setFontName(const std::string& fontName);
    void setFontSize(int fontSize);
    void setFontColor(const Color3B& color);
    void setPlaceholderFont(const std::string& fontName, int fontSize);
    void setPlaceholderFontColor(const Color3B& color);

    // ---- entry --------------------------------------------------------------------------
    // In characters (UTF-8 code points); 0 or less: no limit. Applies to typed text.
    void setMaxLength(int maxLength) { m_maxLength = maxLength; }
    int getMaxLength() const { return m_maxLength; }
    void setReturnType(KeyboardReturnType type) { m_returnType = type; }
    KeyboardReturnType getReturnType() const { return m_returnType; }
    void setInputFlag(EditBoxInputFlag flag);
    EditBoxInputFlag getInputFlag() const { return m_inputFlag; }
    void setInputMode(EditBoxInputMode mode) { m_inputMode = mode; }
    EditBoxInputMode getInputMode() const { return m_inputMode; }
    // Not retained.
    void setDelegate(EditBoxDelegate* delegate) { m_delegate = delegate; }
    EditBoxDelegate* getDelegate() const { return m_delegate; }

    // Editing began and not ended yet: this box takes what TextInput receives.
    bool isEditing() const { return m_editing; }
    // What a tap does: attach to TextInput and send did begin. False when already editing or
    // when touch is off.
    bool beginEditing();
    // Detach and send did end (no return).
    void endEditing();

    LabelTTF* getLabel() const { return m_label; }
    LabelTTF* getPlaceholderLabel() const { return m_placeholderLabel; }
    Scale9Sprite* getBackground() const { return m_background; }

    // ---- TextInputDelegate --------------------------------------------------------------
    // Keeps what fits under the maximum length and passes the input mode's filter.
    void insertText(const std::string& utf8) override;
    // Removes the last character.
    void deleteBackward() override;
    // Did end, then return.
    void returnPressed() override;
    void textInputDetached() override;

    // ---- control ------------------------------------------------------------------------
    void setContentSize(const Size& size) override;
    void setEnabled(bool enabled) override;
    void setHighlighted(bool highlighted) override;
    void ccTouchEnded(Touch* touch) override;
    // Editing ends when the box leaves the scene; it can start again once back.
    void onExit() override;

    // Left and right padding of the text inside the box.
    static constexpr float kTextPadding = 5;

protected:
    // Shows the text (masked for passwords) or the placeholder when empty.
    void updateLabels();
    void layoutChildren();
    void showBackground();
    // The part of `utf8` that this box accepts, in code points: filtered by the input mode.
    std::string filter(const std::string& utf8) const;
    void notifyTextChanged();

    std::string m_text;
    std::string m_placeHolder;
    std::string m_fontName = "Arial";
    int m_fontSize = 20;
    Color3B m_fontColor = colors::white;
    std::string m_placeholderFontName = "Arial";
    int m_placeholderFontSize = 20;
    Color3B m_placeholderFontColor = colors::gray;
    int m_maxLength = 0;
    KeyboardReturnType m_returnType = kKeyboardReturnTypeDefault;
    EditBoxInputFlag m_inputFlag = kEditBoxInputFlagSensitive;
    EditBoxInputMode m_inputMode = kEditBoxInputModeAny;
    EditBoxDelegate* m_delegate = nullptr;
    bool m_editing = false;

    LabelTTF* m_label = nullptr;             // children
    LabelTTF* m_placeholderLabel = nullptr;
    Scale9Sprite* m_background = nullptr;    // children, also retained here
    Scale9Sprite* m_pressedBackground = nullptr;
    Scale9Sprite* m_disabledBackground = nullptr;
};

}  // namespace engine
