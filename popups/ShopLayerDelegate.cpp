/*
 * The default notices do nothing, so an owner overrides what it needs.
 */
#include "popups/ShopLayerDelegate.h"

ShopLayerDelegate::~ShopLayerDelegate() = default;

void ShopLayerDelegate::onShopLayerTapjoyStarted(ShopLayer*) {}

void ShopLayerDelegate::onShopLayerTapjoyFinished(ShopLayer*) {}
