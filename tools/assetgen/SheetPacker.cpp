/*
 * Places rectangles by tracking a skyline, a left-to-right list of segments giving the height
 * already filled at each x. pack() sorts item indices once, then calls packAtWidth() for a series
 * of candidate widths and remembers the one with the smallest area. Each attempt writes positions
 * straight into the shared items, so the winning width is packed again at the end to restore its
 * layout.
 */
#include "SheetPacker.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace assetgen {

namespace {
struct Segment {
    int x, y, w;
};
}  // namespace

int SheetPacker::packAtWidth(std::vector<Item>& items, const std::vector<int>& order, int width,
                             int maxSide) {
    // The segments stay sorted by x and together cover 0 to width without gaps; the search and the
    // update below both rely on this.
    std::vector<Segment> sky{{0, 0, width}};
    int used = 0;
    for (int idx : order) {
        Item& it = items[idx];
        if (it.w > width) return -1;
        int bestY = std::numeric_limits<int>::max(), bestX = 0, bestI = -1, bestWaste = 0;
        for (size_t i = 0; i < sky.size(); ++i) {
            // Later segments start further right, so none of them can hold the item either.
            if (sky[i].x + it.w > width) break;
            // Height of the item's bottom edge if placed at sky[i].x.
            int y = 0, remaining = it.w;
            size_t j = i;
            while (remaining > 0 && j < sky.size()) {
                y = std::max(y, sky[j].y);
                remaining -= sky[j].w;
                ++j;
            }
            if (remaining > 0) continue;
            int waste = 0;
            // Waste is the area sealed off beneath the item. With segments {0,4,5} and {5,0,5}, an
            // item 7 wide at x 0 rests at y 4 and wastes 0*5 + 4*2 = 8.
            for (size_t k = i, left = it.w; k < j; ++k) {
                int span = std::min<int>(left, sky[k].w);
                waste += (y - sky[k].y) * span;
                left -= span;
            }
            // The smallest y wins, then the least waste; a full tie keeps the leftmost spot.
            if (y < bestY || (y == bestY && waste < bestWaste)) {
                bestY = y;
                bestX = sky[i].x;
                bestI = static_cast<int>(i);
                bestWaste = waste;
            }
        }
        if (bestI < 0 || bestY + it.h > maxSide) return -1;
        it.x = bestX;
        it.y = bestY;
        used = std::max(used, bestY + it.h);
        // Raise the skyline under the item.
        Segment placed{bestX, bestY + it.h, it.w};
        std::vector<Segment> next;
        next.reserve(sky.size() + 2);
        bool inserted = false;
        const int p0 = placed.x, p1 = placed.x + placed.w;
        // Rebuilds the list with the covered stretch replaced. A 4x6 item on {0,0,10} gives
        // {0,6,4} and {4,0,6}.
        for (const Segment& s : sky) {
            const int s0 = s.x, s1 = s.x + s.w;
            if (s1 <= p0 || s0 >= p1) {
                if (!inserted && s0 >= p1) {
                    next.push_back(placed);
                    inserted = true;
                }
                next.push_back(s);
                continue;
            }
            if (s0 < p0) next.push_back({s0, s.y, p0 - s0});
            if (!inserted) {
                next.push_back(placed);
                inserted = true;
            }
            if (s1 > p1) next.push_back({p1, s.y, s1 - p1});
        }
        if (!inserted) next.push_back(placed);
        // Merge neighbours of equal height.
        sky.clear();
        for (const Segment& s : next) {
            if (!sky.empty() && sky.back().y == s.y && sky.back().x + sky.back().w == s.x)
                sky.back().w += s.w;
            else
                sky.push_back(s);
        }
    }
    return used;
}

bool SheetPacker::pack(std::vector<Item>& items, int maxSide, int& sheetW, int& sheetH) {
    if (items.empty()) {
        sheetW = sheetH = 1;
        return true;
    }
    std::vector<int> order(items.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
    // Tallest first, then widest. Sorting indices leaves the caller's items in their own order.
    std::sort(order.begin(), order.end(), [&](int a, int b) {
        if (items[a].h != items[b].h) return items[a].h > items[b].h;
        return items[a].w > items[b].w;
    });
    int widest = 0;
    int64_t area = 0;
    for (const Item& it : items) {
        widest = std::max(widest, it.w);
        area += int64_t(it.w) * it.h;
    }
    int64_t bestArea = std::numeric_limits<int64_t>::max();
    int bestW = -1;
    for (int w = widest; w <= maxSide; w += 8) {
        // Even at full height this width has less area than the items need, so the attempt is
        // skipped.
        if (int64_t(w) * maxSide < area) continue;
        int h = packAtWidth(items, order, w, maxSide);
        if (h < 0) continue;
        int64_t a = int64_t(w) * h;
        // Strict comparison keeps the narrowest of equally small sheets.
        if (a < bestArea) {
            bestArea = a;
            bestW = w;
        }
    }
    if (bestW < 0) return false;
    // Later attempts have overwritten x and y, so the best width is run again with the same order,
    // which reproduces its layout.
    sheetH = packAtWidth(items, order, bestW, maxSide);
    sheetW = bestW;
    return true;
}

}  // namespace assetgen
