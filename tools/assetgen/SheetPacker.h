#pragma once
// Skyline packing of rectangles into one sheet. The sheet width is searched so
// that the sheet's area (and so its texture memory) is as small as we can get.
#include <vector>

namespace assetgen {

class SheetPacker {
public:
    struct Item {
        int w = 0, h = 0;
        int x = -1, y = -1;  // placement, top-left origin
    };
    // Places every item; false when they cannot fit in maxSide x maxSide.
    static bool pack(std::vector<Item>& items, int maxSide, int& sheetW, int& sheetH);

private:
    // One attempt at a fixed width; returns the height used or -1.
    static int packAtWidth(std::vector<Item>& items, const std::vector<int>& order, int width, int maxSide);
};

}  // namespace assetgen
