/*
 * Turns sprite-sheet plists into reference-counted frames and hands them out by name. A load
 * parses the plist, checks its format, finds the PNG, then reads each entry into a FrameEntry,
 * tests it against the texture and registers the resulting frame under its name and aliases. The
 * cache object holds no data itself: its methods share one process-wide map of frames and one set
 * of loaded sheets. The map owns one reference per name, which is given back when the name is
 * replaced or the cache is emptied.
 */
#include "engine/scene/SpriteFrame.h"

#include <algorithm>
#include <set>
#include <unordered_map>

#include "engine/Director.h"
#include "engine/base/Log.h"
#include "engine/plist/PlistReader.h"

namespace eng {

// The frame keeps its own reference to the texture until its destructor, so the texture lives at
// least as long as the frame. The result is autoreleased: whoever wants to keep it must retain it,
// as the cache and Sprite do. A null texture is accepted; Sprite then shows the placeholder.
SpriteFrame* SpriteFrame::create(Texture2D* texture, const Rect& rectInPixels, bool rotated,
                                 const Vec2& offsetInPixels, const Size& originalSizeInPixels) {
    auto* f = new SpriteFrame();
    f->texture_ = texture;
    if (texture) texture->retain();
    f->rect_ = rectInPixels;
    f->rotated_ = rotated;
    f->offset_ = offsetInPixels;
    f->originalSize_ = originalSizeInPixels;
    f->autorelease();
    return f;
}

SpriteFrame::~SpriteFrame() {
    if (texture_) texture_->release();
}

// Divides on every call, so a changed content scale shows at the next call. At scale 2 an original
// of 200x100 pixels gives 100x50 points. A scale of zero or less counts as 1, which keeps the
// division defined.
Size SpriteFrame::getOriginalSize() const {
    float scale = Director::getInstance()->getContentScaleFactor();
    if (scale <= 0.f) scale = 1.f;
    return {originalSize_.width / scale, originalSize_.height / scale};
}

namespace {

struct FrameCacheData {
    std::unordered_map<std::string, SpriteFrame*> frames;  // retained
    // Names exactly as callers passed them: two spellings of one path count as two sheets.
    std::set<std::string> loadedSheets;
};

FrameCacheData& frameData() {
    // Never destroyed: frames may outlive static destruction order at exit.
    static auto* data = new FrameCacheData();
    return *data;
}

// Keeps the trailing slash so a file name can be appended directly: "sheets/ui.plist" gives
// "sheets/", and a path without a slash gives an empty string.
std::string directoryOf(const std::string& path) {
    auto slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// One frame entry of a sheet, in pixels of the sheet's texture.
struct FrameEntry {
    // The size is that of the upright frame even when `rotated` is set; the area taken in the
    // texture is then height wide and width high.
    Rect rect;
    bool rotated = false;
    Vec2 offset;
    Size sourceSize;
    std::vector<Rect> opaqueRects, shapeRects;  // none: not given
    std::vector<Vec2> shapeQuads;
    std::vector<std::string> aliases;
};

// A list of rectangles inside an unturned frame; false (and none) when it
// is anything else.
bool readRects(const PlistValue& list, const FrameEntry& e, std::vector<Rect>& out) {
    bool usable = list.isArray() && !e.rotated;
    for (size_t i = 0; usable && i < list.items().size(); ++i) {
        const PlistValue& item = list.items()[i];
        Rect r;
        // Edges may touch the frame's border but not pass it. In a 100x50 frame a 100x50 rectangle
        // at (0,0) fits; moved to (1,0) it ends at 101, and the whole list is dropped, including
        // the rectangles accepted before it.
        usable = item.isString() && PlistReader::parseRect(item.text(), r) && r.origin.x >= 0 &&
                 r.origin.y >= 0 && r.getMaxX() <= e.rect.size.width && r.getMaxY() <= e.rect.size.height;
        if (usable) out.push_back(r);
    }
    if (!usable) out.clear();
    return usable;
}

// Fans inside an unturned frame, each "{{centre},{ring},...}", as quads of
// two fan triangles each (an odd ring ends in one whose second triangle is
// flat); false (and none) when any is unusable.
bool readFans(const PlistValue& list, const FrameEntry& e, std::vector<Vec2>& out) {
    constexpr size_t kMostRing = 256;
    out.clear();
    bool usable = list.isArray() && !e.rotated;
    std::vector<Vec2> points;
    for (size_t i = 0; usable && i < list.items().size(); ++i) {
        const PlistValue& item = list.items()[i];
        // The limit passed is one above the ring's, to make room for the centre. Four points are
        // the least that work: a centre and a ring of three.
        usable = item.isString() && PlistReader::parsePoints(item.text(), points, kMostRing + 1) &&
                 points.size() >= 4;
        for (const Vec2& p : points)
            usable = usable && p.x >= 0 && p.y >= 0 && p.x <= e.rect.size.width && p.y <= e.rect.size.height;
        if (!usable) break;
        const Vec2 centre = points[0];
        const size_t n = points.size() - 1;
        // Wraps around, so the last ring point joins up with the first and the fan closes.
        auto ring = [&](size_t k) { return points[1 + k % n]; };
        // Each step covers two ring edges. A ring A B C D gives (A, B, centre, C) and (C, D,
        // centre, A). A ring A B C gives (A, B, centre, C) and (C, A, centre, A), whose second
        // triangle has no area.
        for (size_t j = 0; j < n; j += 2)
            out.insert(out.end(), {ring(j), ring(j + 1), centre, j + 1 < n ? ring(j + 2) : ring(j + 1)});
    }
    if (!usable) out.clear();
    return usable;
}

// Reads a frame of any of the sheet formats; false with `why` when the
// entry is not usable.
bool readFrame(const PlistValue& d, int format, FrameEntry& e, std::string& why) {
    // On failure `why` completes a log line that begins with the frame's name. It can also be set
    // on success, when an optional list was ignored, so callers must test the result and not the
    // text. If several lists are unusable, the last one's reason remains.
    if (!d.isDict()) {
        why = "is not a dictionary";
        return false;
    }
    // Format 0 stores plain numbers and has no rotation here. Absent numbers become 0, except the
    // original size, which falls back to the rectangle's size; negative original sizes lose their
    // sign.
    if (format == 0) {
        e.rect =
            Rect(static_cast<float>(d.numberOr("x", 0)), static_cast<float>(d.numberOr("y", 0)),
                 static_cast<float>(d.numberOr("width", 0)), static_cast<float>(d.numberOr("height", 0)));
        e.offset =
            Vec2(static_cast<float>(d.numberOr("offsetX", 0)), static_cast<float>(d.numberOr("offsetY", 0)));
        e.sourceSize = Size(static_cast<float>(d.numberOr("originalWidth", e.rect.size.width)),
                            static_cast<float>(d.numberOr("originalHeight", e.rect.size.height)));
        e.sourceSize.width = std::abs(e.sourceSize.width);
        e.sourceSize.height = std::abs(e.sourceSize.height);
        return true;
    }
    // Formats 1 and 2 share one set of keys, and format 3 has its own. In all three the values are
    // text that must be parsed.
    const bool v3 = format == 3;
    const char* rectKey = v3 ? "textureRect" : "frame";
    const char* offsetKey = v3 ? "spriteOffset" : "offset";
    const char* rotatedKey = v3 ? "textureRotated" : "rotated";
    const char* sizeKey = v3 ? "spriteSourceSize" : "sourceSize";
    std::string rectText = d.stringOr(rectKey, "");
    if (!PlistReader::parseRect(rectText, e.rect)) {
        why = std::string("has no readable \"") + rectKey + "\" (\"" + rectText + "\")";
        return false;
    }
    std::string offsetText = d.stringOr(offsetKey, "{0,0}");
    if (!PlistReader::parseVec2(offsetText, e.offset)) {
        why = std::string("has an unreadable \"") + offsetKey + "\" (\"" + offsetText + "\")";
        return false;
    }
    // Must be read, like the rectangle, before the lists below: readRects() and readFans() check
    // against both.
    e.rotated = d.boolOr(rotatedKey, false);
    std::string sizeText = d.stringOr(sizeKey, "");
    // A missing or unreadable source size is not an error: the frame then counts as untrimmed.
    if (sizeText.empty() || !PlistReader::parseSize(sizeText, e.sourceSize)) e.sourceSize = e.rect.size;
    // Our asset tool's own keys, lists of rectangles inside the region.
    for (auto [key, out] : {std::pair{"opaqueRects", &e.opaqueRects}, std::pair{"shapeRects", &e.shapeRects}})
        if (const PlistValue* list = d.find(key); list && !readRects(*list, e, *out))
            why = std::string("has an unusable \"") + key + "\", ignored";
    if (const PlistValue* list = d.find("shapeFans"); list && !readFans(*list, e, e.shapeQuads))
        why = "has an unusable \"shapeFans\", ignored";
    if (v3) {
        if (const PlistValue* aliases = d.find("aliases"); aliases && aliases->isArray())
            for (const PlistValue& a : aliases->items())
                if (a.isString()) e.aliases.push_back(a.text());
    }
    return true;
}

// Frames as large as the screen (backgrounds, overlays, story pictures) are
// drawn alone anyway: each gets a texture of its own, cut from the sheet's
// raw file when first drawn, so a scene holds the pictures it shows and not
// the whole sheet they were packed in. The pixel beyond each edge comes
// along, so filtering at the edges samples what it did in the sheet. Moves
// `e.rect` into the new texture; nullptr leaves the frame on the sheet.
Texture2D* ownTextureFor(const Texture2D& sheet, FrameEntry& e) {
    constexpr float kOwnTextureArea = 512.f * 512.f;
    // The limit is an area, not a side length: 1024x256 is 262144 pixels and just qualifies.
    // Turned frames stay on the sheet.
    if (e.rotated || e.rect.size.width * e.rect.size.height < kOwnTextureArea) return nullptr;
    // A frame at (100,50) of 600x500 is cut from (99,49) to (701,551), a 602x502 region, and its
    // origin becomes (1,1). At the sheet's border there is no pixel beyond, so the clamped side
    // gets no margin and an origin of 0 stays 0.
    const int x0 = std::max(0, static_cast<int>(e.rect.origin.x) - 1);
    const int y0 = std::max(0, static_cast<int>(e.rect.origin.y) - 1);
    const int x1 = std::min(sheet.getPixelsWide(), static_cast<int>(e.rect.getMaxX()) + 1);
    const int y1 = std::min(sheet.getPixelsHigh(), static_cast<int>(e.rect.getMaxY()) + 1);
    Texture2D* own = Texture2D::createFromRegion(sheet, x0, y0, x1 - x0, y1 - y0);
    // Only the origin moves. Offset, source size and the inner lists do not depend on where the
    // region sits in its texture.
    if (own)
        e.rect.origin =
            Vec2(e.rect.origin.x - static_cast<float>(x0), e.rect.origin.y - static_cast<float>(y0));
    return own;
}

}  // namespace

SpriteFrameCache* SpriteFrameCache::getInstance() {
    static SpriteFrameCache instance;
    return &instance;
}

bool SpriteFrameCache::addSpriteFramesWithFile(const std::string& plistName) {
    FrameCacheData& data = frameData();
    if (data.loadedSheets.count(plistName)) return true;
    PlistReader::Result sheet = PlistReader::readFile(plistName);
    if (!sheet) {
        logOnce("sheet:" + plistName, "sprite sheet not loaded: " + sheet.error);
        return false;
    }
    const PlistValue& root = *sheet.value;
    const PlistValue* frames = root.find("frames");
    if (!root.isDict() || !frames || !frames->isDict()) {
        logOnce("sheet:" + plistName, "sprite sheet not loaded: " + plistName + ": no \"frames\" dictionary");
        return false;
    }
    // Without a metadata dictionary the sheet is read as format 0.
    int format = 0;
    std::string textureName;
    if (const PlistValue* meta = root.find("metadata"); meta && meta->isDict()) {
        format = static_cast<int>(meta->numberOr("format", 0));
        textureName = meta->stringOr("textureFileName", meta->stringOr("realTextureFileName", ""));
    }
    if (format < 0 || format > 3) {
        logOnce("sheet:" + plistName,
                "sprite sheet not loaded: " + plistName + ": unknown format " + std::to_string(format));
        return false;
    }
    // The PNG sits beside the plist; without metadata it shares its name.
    if (textureName.empty()) {
        textureName = plistName;
        auto dot = textureName.find_last_of('.');
        // A dot counts as an extension only when no slash follows it: "sheets/ui.plist" becomes
        // "sheets/ui.png", while "v1.2/ui" keeps its directory whole and becomes "v1.2/ui.png".
        if (dot != std::string::npos && textureName.find('/', dot) == std::string::npos)
            textureName.resize(dot);
        textureName += ".png";
    } else {
        textureName = directoryOf(plistName) + textureName;
    }
    // A missing PNG keeps the frames (with their true sizes) on the placeholder.
    Texture2D* texture = TextureCache::getInstance()->addImage(textureName);
    const bool placeholder = texture == Texture2D::placeholder();
    const float texW = static_cast<float>(texture->getPixelsWide());
    const float texH = static_cast<float>(texture->getPixelsHigh());

    for (size_t i = 0; i < frames->size(); ++i) {
        const std::string& name = frames->keyAt(i);
        FrameEntry e;
        std::string why;
        // One bad entry costs only itself; the rest of the sheet still loads.
        if (!readFrame(frames->at(i), format, e, why)) {
            logOnce("sheet-frame:" + plistName + ":" + name,
                    "sprite sheet " + plistName + ": frame \"" + name + "\" " + why + "; skipped");
            continue;
        }
        if (!why.empty())
            logOnce("sheet-frame:" + plistName + ":" + name,
                    "sprite sheet " + plistName + ": frame \"" + name + "\" " + why);
        // A turned frame of 30x80 at (10,10) covers x 10 to 90 and y 10 to 40, so width and height
        // swap for the bounds check.
        float regionW = e.rotated ? e.rect.size.height : e.rect.size.width;
        float regionH = e.rotated ? e.rect.size.width : e.rect.size.height;
        // With the placeholder the check is skipped, because the rectangles describe the absent
        // PNG and would be measured against the wrong size.
        if (!placeholder && (e.rect.origin.x < 0 || e.rect.origin.y < 0 || e.rect.size.width <= 0 ||
                             e.rect.size.height <= 0 || e.rect.origin.x + regionW > texW ||
                             e.rect.origin.y + regionH > texH)) {
            logOnce(
                "sheet-frame:" + plistName + ":" + name,
                "sprite sheet " + plistName + ": frame \"" + name + "\" lies outside its texture; skipped");
            continue;
        }
        SpriteFrame* frame = nullptr;
        if (Texture2D* own = ownTextureFor(*texture, e)) {
            // `false` is right here because ownTextureFor() returns null for a turned frame.
            frame = SpriteFrame::create(own, e.rect, false, e.offset, e.sourceSize);
        } else {
            frame = SpriteFrame::create(texture, e.rect, e.rotated, e.offset, e.sourceSize);
        }
        // Each key holds its own reference, so a frame with two aliases is retained three times. A
        // name already present, from this or an earlier sheet, passes to the new frame. Retaining
        // before releasing keeps the count right even when an alias repeats the frame's own name.
        auto put = [&](const std::string& key) {
            frame->retain();
            auto [it, inserted] = data.frames.try_emplace(key, frame);
            if (!inserted) {
                it->second->release();
                it->second = frame;
            }
        };
        frame->setOpaqueRects(std::move(e.opaqueRects));
        frame->setShapeRects(std::move(e.shapeRects));
        frame->setShapeQuads(std::move(e.shapeQuads));
        put(name);
        for (const std::string& alias : e.aliases) put(alias);
    }
    // Reached only once the plist proved readable, so a failed sheet can be tried again. A sheet
    // with skipped frames or a missing PNG does count as loaded and is not read again until
    // removeAll().
    data.loadedSheets.insert(plistName);
    return true;
}

bool SpriteFrameCache::isSpriteSheetLoaded(const std::string& plistName) const {
    return frameData().loadedSheets.count(plistName) > 0;
}

// The pointer is borrowed: retain it to keep it beyond removeAll() or a later sheet that reuses
// the name. An unknown name gives null, which Sprite turns into the placeholder.
SpriteFrame* SpriteFrameCache::getSpriteFrameByName(const std::string& name) const {
    const FrameCacheData& data = frameData();
    auto it = data.frames.find(name);
    return it == data.frames.end() ? nullptr : it->second;
}

// Frames still retained by sprites survive this. The set of sheets must be emptied along with the
// map, otherwise loading a sheet again would return true without bringing its frames back.
void SpriteFrameCache::removeAll() {
    FrameCacheData& data = frameData();
    for (auto& [name, frame] : data.frames) frame->release();
    data.frames.clear();
    data.loadedSheets.clear();
}

std::vector<std::string> SpriteFrameCache::allFrameNames() const {
    std::vector<std::string> names;
    names.reserve(frameData().frames.size());
    for (auto& [name, frame] : frameData().frames) names.push_back(name);
    // The map has no defined order; sorting makes the list repeatable. Aliases appear as names of
    // their own.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace eng
