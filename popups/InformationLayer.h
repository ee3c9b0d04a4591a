#pragma once
// The news popup: fetched from the game server each time it opens, shown as a column of date,
// body and separator, filled only as far as the player scrolls. A good reply clears the news
// badge.

#include <string>

#include "engine/base/Array.h"
#include "engine/base/Geometry.h"
#include "engine/views/ScrollView.h"
#include "library/popup/SimplePopup.h"

namespace engine {
class Dictionary;
class HttpClient;
class HttpResponse;
}  // namespace engine

// The news list's scroll view; it adds nothing of its own.
class CustomScrollView : public engine::ScrollView {
public:
    static CustomScrollView* create(const engine::Size& viewSize);
};

class InformationLayer : public tavishe::SimplePopup, public engine::ScrollViewDelegate {
public:
    enum Tag { kClose = 0, kBackground = 1, kLoading = 2 };

    InformationLayer() = default;
    ~InformationLayer() override;
    bool init() override;
    void onExit() override;
    void showFinished() override;

    void cbHttpRequest(engine::HttpClient* client, engine::HttpResponse* response);
    void addOneInformationFromDict(engine::Dictionary* row);
    void addInformation(const char* text, const engine::Color3B& colour, float fontSize);
    void addLine();
    void addAnyNode(engine::Node* node);

    void scrollViewDidScroll(engine::ScrollView* view) override;
    void scrollViewDidZoom(engine::ScrollView*) override {}

    CustomScrollView* getInfoScrollView() const { return infoScrollView; }
    engine::Array* getPendingInformation() const { return pendingInformation; }

private:
    CustomScrollView* infoScrollView = nullptr;  // a child of the background
    engine::Array* pendingInformation = nullptr;  // retained
    // The offset set after a row was added scrolls again: one row per callback of the player's.
    bool addingRow = false;
};
