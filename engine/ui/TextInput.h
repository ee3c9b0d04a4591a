#pragma once
// The engine's own text entry. There is no system keyboard dialog on this platform: the field
// that is editing attaches itself here, and the host (the desktop window's key and text
// events) or a test feeds it typed text, deletions and the return key.

#include <string>

namespace engine {

// What takes the typed text while attached.
class TextInputDelegate {
public:
    virtual ~TextInputDelegate() = default;
    virtual void insertText(const std::string& utf8) = 0;
    virtual void deleteBackward() = 0;
    virtual void returnPressed() = 0;
    // Another field took over (or the input was reset): stop editing without a return.
    virtual void textInputDetached() = 0;
};

class TextInput {
public:
    static TextInput* getInstance();

    // ---- host side: each returns false when no field is editing ----
    bool insertText(const std::string& utf8);
    bool deleteBackward();
    bool returnPressed();
    // A field is editing: the host may show its text-input state (SDL_StartTextInput).
    bool isEditing() const { return m_delegate != nullptr; }

    // ---- field side ----
    // The previous field, if any, is told it was detached.
    void attach(TextInputDelegate* delegate);
    // No-op unless `delegate` is the one attached.
    void detach(TextInputDelegate* delegate);
    TextInputDelegate* getDelegate() const { return m_delegate; }

    // Detaches whoever is attached, telling it.
    void resetForTests();

private:
    TextInput() = default;
    TextInputDelegate* m_delegate = nullptr;  // not owned
};

}  // namespace engine
