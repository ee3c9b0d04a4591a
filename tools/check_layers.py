#!/usr/bin/env python3
"""Fails on an include or a library link that runs up or sideways between the source folders.

The arrows only go down (ARCHITECTURE.md, Layers): a folder may use the folders listed for it
and its own, nothing else of the game. hosts/, tests/ and bench/ stand above every folder and
are not checked. Includes are read from every C++ source and header of a checked folder; links
from every target_link_libraries() and neko_scene_folder() of a checked folder's library in any
CMakeLists.txt.

Usage: check_layers.py [source root]   (exit status 1 and one line per wrong arrow)
"""

import os
import re
import sys

# The screens reach the Java seam and the platform only through core/.
SCENE_USES = {"popups", "social", "core", "library", "engine"}
MAY_USE = {
    "map": SCENE_USES,
    "stage": SCENE_USES,
    "catcher": SCENE_USES,
    # The map's popups may open the friends' popups; never the other way round.
    "popups": {"social", "core", "library", "engine"},
    "social": {"core", "library", "engine"},
    "core": {"library", "engine", "platform"},
    "library": {"engine"},
    "platform": {"engine"},
    "engine": set(),
    # A program of its own beside the game; it may share the engine's readers.
    "devserver": {"engine"},
}
# The screens draw and take input through the engine: no GL, EGL, SDL or JNI header of their own.
SCREENS = {"map", "stage", "catcher", "popups", "social"}
SYSTEM_HEADER = re.compile(r"^(GLES\d?|EGL|KHR|GL|SDL2?)/|^(SDL|jni)[^/]*\.h$")
# Folders that are not checked themselves but that no checked folder may include.
ABOVE = {"hosts", "tests", "bench", "tools", "resources"}
# The library target each checked folder builds.
TARGET_FOLDER = {name: name for name in MAY_USE}
TARGET_FOLDER["devserver_lib"] = "devserver"

SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc", ".inl")
INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]([^>"]+)[>"]')
SKIPPED_DIRS = {".git", "__pycache__"}


def folder_of(path):
    # Only a path names a folder: <map> is the standard header.
    parts = path.replace("\\", "/").split("/", 1)
    if len(parts) < 2:
        return None
    return parts[0] if parts[0] in MAY_USE or parts[0] in ABOVE else None


def include_problems(root):
    problems = []
    for folder in sorted(MAY_USE):
        base = os.path.join(root, folder)
        for dirpath, dirnames, filenames in os.walk(base):
            dirnames[:] = sorted(d for d in dirnames if d not in SKIPPED_DIRS)
            for name in sorted(filenames):
                if not name.endswith(SOURCE_SUFFIXES):
                    continue
                path = os.path.join(dirpath, name)
                rel = os.path.relpath(path, root)
                with open(path, encoding="utf-8", errors="replace") as f:
                    for number, line in enumerate(f, 1):
                        m = INCLUDE.match(line)
                        if not m:
                            continue
                        target = m.group(1)
                        # A name next to the including file is read as that file.
                        beside = os.path.normpath(os.path.join(dirpath, target))
                        if os.path.exists(beside) and beside.startswith(os.path.abspath(root) + os.sep):
                            target = os.path.relpath(beside, root)
                        if folder in SCREENS and (SYSTEM_HEADER.match(target) or target == "engine/gl/GL.h"):
                            problems.append(f"{rel}:{number}: includes {target}, but a screen draws only through the engine")
                            continue
                        used = folder_of(target)
                        if used and used != folder and used not in MAY_USE[folder]:
                            problems.append(f"{rel}:{number}: includes {target}, but {folder}/ may not use {used}/")
    return problems


CALL = re.compile(r"\b(target_link_libraries|neko_scene_folder)\s*\(([^()]*(?:\([^()]*\)[^()]*)*)\)", re.S)


def cmake_files(root):
    for dirpath, dirnames, filenames in os.walk(root):
        # Build trees hold copies of nothing we write; skip every folder that CMake made.
        dirnames[:] = sorted(
            d for d in dirnames
            if d not in SKIPPED_DIRS and not os.path.exists(os.path.join(dirpath, d, "CMakeCache.txt"))
        )
        if "CMakeLists.txt" in filenames:
            yield os.path.join(dirpath, "CMakeLists.txt")


def link_problems(root):
    problems = []
    for path in cmake_files(root):
        rel = os.path.relpath(path, root)
        with open(path, encoding="utf-8", errors="replace") as f:
            text = re.sub(r"#[^\n]*", "", f.read())
        for m in CALL.finditer(text):
            words = [w for w in m.group(2).split() if w not in ("PUBLIC", "PRIVATE", "INTERFACE")]
            if not words:
                continue
            if m.group(1) == "neko_scene_folder":
                # name, destination file, then the libraries it links besides core
                target, linked = words[0], ["core"] + words[2:]
            else:
                target, linked = words[0], words[1:]
            folder = TARGET_FOLDER.get(target)
            if not folder:
                continue
            number = text.count("\n", 0, m.start()) + 1
            for lib in linked:
                used = TARGET_FOLDER.get(lib)
                if used and used != folder and used not in MAY_USE[folder]:
                    problems.append(f"{rel}:{number}: {target} links {lib}, but {folder}/ may not use {used}/")
    return problems


def main(argv):
    root = os.path.abspath(argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
    problems = include_problems(root) + link_problems(root)
    for p in problems:
        print(p)
    if problems:
        print(f"check_layers: {len(problems)} arrow(s) run up or sideways (see ARCHITECTURE.md, Layers)")
        return 1
    print("check_layers: every include and link runs down")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
