#!/usr/bin/env python3
"""The folder-arrow check on small planted trees: each wrong arrow is caught, each right one passes."""

import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_layers  # noqa: E402


def tree(files):
    root = tempfile.TemporaryDirectory()
    for rel, text in files.items():
        path = os.path.join(root.name, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)
    return root


class Includes(unittest.TestCase):
    CASES = [
        # (label, including file, include line, caught)
        ("core into a scene folder", "core/boot/TitleScene.cpp", '#include "map/MapScene.h"', True),
        ("a scene folder into core", "map/MapScene.cpp", '#include "core/Globals.h"', False),
        ("scene folder beside another", "map/MapScene.cpp", '#include "stage/GameScene.h"', True),
        ("popup folder into a scene folder", "popups/ShopLayer.cpp", '#include "map/MapScene.h"', True),
        ("popups into social", "popups/LifeLimiterLayer.cpp", '#include "social/SendMessageLayer.h"', False),
        ("social into popups", "social/SendMessageLayer.cpp", '#include "popups/ShopLayer.h"', True),
        ("library into core", "library/popup/SimplePopup.h", '#include "core/Globals.h"', True),
        ("engine into library", "engine/nodes/Node.cpp", '#  include <library/util/Utils.h>', True),
        ("platform into core", "platform/JavaSide.cpp", '#include "core/Globals.h"', True),
        ("core into platform", "core/platform/AppVersion.cpp", '#include "platform/JavaSide.h"', False),
        ("core into the tests", "core/UserInfo.cpp", '#include "tests/core/CoreTest.h"', True),
        ("a relative path up", "core/boot/TitleScene.cpp", '#include "../../map/MapScene.h"', True),
        ("a system header", "engine/network/HttpClient.cpp", "#include <curl/curl.h>", False),
        ("a standard header named like a folder", "core/GameTables.cpp", "#include <map>", False),
        ("devserver into engine", "devserver/Json.cpp", '#include "engine/data/JsonNumber.h"', False),
        ("devserver into core", "devserver/Game.cpp", '#include "core/Globals.h"', True),
        ("a screen into the Java seam", "map/MapScene.cpp", '#include "platform/JavaSide.h"', True),
        ("a screen into GL", "stage/GameScene.cpp", "#include <GLES2/gl2.h>", True),
        ("a screen into the engine's GL header", "popups/ShopLayer.cpp", '#include "engine/gl/GL.h"', True),
        ("a screen into SDL", "catcher/CatcherScene.cpp", "#include <SDL.h>", True),
        ("a screen into JNI", "social/SendMessageLayer.cpp", "#include <jni.h>", True),
        ("the engine into GL", "engine/gl/GLProgram.cpp", "#include <GLES2/gl2.h>", False),
    ]

    def test_each_arrow(self):
        for label, source, line, caught in self.CASES:
            with self.subTest(label):
                root = tree({source: line + "\n", "map/MapScene.h": "", "core/Globals.h": ""})
                with root:
                    problems = check_layers.include_problems(root.name)
                    self.assertEqual(bool(problems), caught, problems)
                    if caught:
                        self.assertIn(source + ":1:", problems[0])


class Links(unittest.TestCase):
    CASES = [
        ("core links a scene folder", "map/CMakeLists.txt", "target_link_libraries(core PUBLIC map)", True),
        ("a scene folder links core", "map/CMakeLists.txt", "target_link_libraries(map PUBLIC core)", False),
        ("library links core", "library/CMakeLists.txt", "target_link_libraries(library PUBLIC\n  core engine)", True),
        ("a scene folder with popups", "stage/CMakeLists.txt", "neko_scene_folder(stage StageDestinations.cpp popups social)", False),
        ("a scene folder with another", "stage/CMakeLists.txt", "neko_scene_folder(stage StageDestinations.cpp map)", True),
        ("a commented link", "core/CMakeLists.txt", "# target_link_libraries(core PUBLIC map)", False),
        ("a test links anything", "tests/CMakeLists.txt", "target_link_libraries(core_tests PRIVATE map core)", False),
        ("platform with a generator expression", "platform/CMakeLists.txt",
         "target_link_libraries(platform PUBLIC engine $<$<BOOL:x>:dl> core)", True),
    ]

    def test_each_link(self):
        for label, cmake, text, caught in self.CASES:
            with self.subTest(label):
                with tree({cmake: text + "\n"}) as root:
                    self.assertEqual(bool(check_layers.link_problems(root)), caught)

    def test_build_trees_are_not_read(self):
        files = {"build/CMakeCache.txt": "", "build/map/CMakeLists.txt": "target_link_libraries(core PUBLIC map)\n"}
        with tree(files) as root:
            self.assertEqual(check_layers.link_problems(root), [])


class WholeRun(unittest.TestCase):
    def test_status_and_report(self):
        with tree({"core/a.cpp": '#include "map/b.h"\n', "map/b.h": ""}) as root:
            self.assertEqual(check_layers.main(["check_layers.py", root]), 1)
        with tree({"map/b.cpp": '#include "core/a.h"\n', "core/a.h": ""}) as root:
            self.assertEqual(check_layers.main(["check_layers.py", root]), 0)


if __name__ == "__main__":
    unittest.main()
