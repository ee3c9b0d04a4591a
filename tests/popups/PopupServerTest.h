#pragma once
// The popup fixture with the local game server in-process, its players and request journal
// reached through the server fixture's admin helpers.

#include <string>
#include <vector>

#include "PopupTestScene.h"
#include "core/CCJson.h"
#include "core/LocalServerTest.h"

namespace popuptest {

class PopupServerTest : public coretest::LocalServerTest<PopupTest> {};

}  // namespace popuptest

using popuptest::PopupServerTest;
