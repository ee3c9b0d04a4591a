#pragma once
// The list of presents a granted code brought: two headings over one row per present, each row
// its name in words, "ga.png", the count and "mongon180.png". It decides nothing: its close
// button and the back key go to the delegate, which also slides it in and out.

#include "library/popup/SimplePopup.h"

namespace engine {
class Array;
}  // namespace engine

class RewardLayer : public tavishe::SimplePopup {
public:
    static constexpr int kCloseButtonTag = 300;

    RewardLayer() = default;
    ~RewardLayer() override = default;

    using tavishe::SimplePopup::init;
    // The presents as the server sent them ({"name","num"}), or null. False only when the popup
    // base fails.
    bool init(engine::Array* presents);
};
