/*
 * Makes a new cut-in, set up by its init and autoreleased.
 */
#include "stage/CutinLayer.h"

CutinLayer* CutinLayer::create() { return engine::createAutoreleased<CutinLayer>(&CutinLayer::init); }
