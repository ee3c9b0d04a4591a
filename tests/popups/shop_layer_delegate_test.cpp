#include <gtest/gtest.h>

#include "popups/ShopLayerDelegate.h"

namespace {

// An owner that keeps both defaults, as the map and the stage do.
class QuietOwner : public ShopLayerDelegate {
public:
    int own = 7;
};

TEST(ShopLayerDelegate, AnOwnerWithoutOverridesIgnoresBothNotices) {
    QuietOwner owner;
    ShopLayerDelegate& delegate = owner;
    delegate.onShopLayerTapjoyStarted(nullptr);
    delegate.onShopLayerTapjoyFinished(nullptr);
    EXPECT_EQ(owner.own, 7);
}

TEST(ShopLayerDelegate, IsDestroyedThroughTheInterface) {
    ShopLayerDelegate* delegate = new QuietOwner;
    delete delegate;  // the sanitizer build sees a destructor that is not virtual
    SUCCEED();
}

}  // namespace
