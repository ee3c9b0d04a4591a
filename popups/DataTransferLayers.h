#pragma once
// Moving the record to another phone: the choice, this phone's code with a copy button, the
// entry of the other phone's code, and the notice shown while the map leaves after a transfer.
// The popups only build and tidy their content; the map's dispatcher does the rest.

#include <string>

#include "engine/ui/EditBox.h"
#include "library/popup/SimplePopup.h"

namespace engine {
class Sprite;
}

class DataTransferMenuLayer : public tavishe::SimplePopup {
public:
    enum Tag { kClose = 0, kShowCode = 1, kEnterCode = 2 };

    using tavishe::SimplePopup::init;
    // The size is the map's and changes nothing: the frame gives the popup its size.
    bool init(const engine::Size& size);

    engine::Sprite* frameSprite = nullptr;  // a child
};

class DataTransferOutputLayer : public tavishe::SimplePopup {
public:
    enum Tag { kOk = 0, kCopy = 1 };

    using tavishe::SimplePopup::init;
    bool init(const engine::Size& size);

    engine::Sprite* frameSprite = nullptr;  // a child
    // The code as the label shows it; what the copy button copies.
    std::string transferCode;
};

class DataTransferInputLayer : public tavishe::SimplePopup, public engine::EditBoxDelegate {
public:
    enum Tag { kOk = 0, kNo = 1 };
    static constexpr int kMaxCodeLength = 30;

    using tavishe::SimplePopup::init;
    bool init(const engine::Size& size);
    void showFinished() override;

    void editBoxEditingDidBegin(engine::EditBox*) override {}
    void editBoxEditingDidEnd(engine::EditBox*) override {}
    void editBoxTextChanged(engine::EditBox*, const std::string&) override {}
    // Done: blanks and line breaks around the code go.
    void editBoxReturn(engine::EditBox* box) override;

    virtual engine::EditBox* getEditBoxTrunsferCode() const { return codeEditBox; }

    engine::Sprite* frameSprite = nullptr;     // a child
    engine::EditBox* codeEditBox = nullptr;    // a child
};

// Built by the map when a transfer succeeded; it cannot be closed.
class DeviceTransferSucceedLayer : public tavishe::SimplePopup {};
