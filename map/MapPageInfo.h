#pragma once
// The process-wide page table of the world map: page number -> the page's first and last stage
// and its number of cat spots, read once from the page files "map%d.tmx" (the first missing
// or empty file ends the book, at most 100 pages). Stage numbers run on across pages.

#include <map>

struct MapPageEntry {
    // False for a page whose first object group is not "touch": nothing of it is counted.
    bool counted = false;
    int startStageIdx = 0;
    int endStageIdx = 0;  // startStageIdx - 1 for a page without stages
    int vezuNum = 0;
};

using MapPageTable = std::map<int, MapPageEntry>;

// Null until the first map of the process loads it.
extern MapPageTable* mapPageInfo;

constexpr int kMapMaxPages = 100;

// Makes and fills mapPageInfo when it does not exist yet.
void loadMapPageInfo();
// The table read afresh from the page files (the loader behind loadMapPageInfo).
MapPageTable readMapPageTable();
// The index of the page's first object over all pages: its first stage plus the cat spots of
// every earlier page.
int mapPageFirstObjectIndex(int page);
// The page whose stages hold `stage`, or 0.
int mapPageOfStage(int stage);
// The number of pages of the table, 0 without one.
int mapPageCount();
