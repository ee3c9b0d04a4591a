#pragma once
// The app's store page.

class Market {
public:
    // "showMarket" of "helper/JniHelper"; nothing happens when the method is missing.
    static void showMarket();
};
