#include "AssetWriter.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include "FrameShape.h"
#include "RawImage.h"
#include "SheetPacker.h"

namespace fs = std::filesystem;

namespace assetgen {

namespace {

// A particle's box loses its clear corners only where they are at least
// this share of it: each particle is then drawn as six triangles, not two.
constexpr double kLeastCornerShare = 0.1;

// %g drops trailing zeros, so whole offsets print as "3" and halves as "-1.5".
std::string num(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

// Copies the trimmed part of a frame into the sheet and repeats its border
// pixels once outwards, so that filtering at the frame's edge never samples a
// neighbour.
void blit(cairo_surface_t* sheet, const RenderedFrame& f, int dx, int dy) {
    // Pixels are copied as whole 32-bit values, so both surfaces must use four bytes per pixel.
    // The trimmed box must be at least 1 by 1, because the clamps need a valid range.
    unsigned char* dst = cairo_image_surface_get_data(sheet);
    const int dstStride = cairo_image_surface_get_stride(sheet);
    const int sw = cairo_image_surface_get_width(sheet), sh = cairo_image_surface_get_height(sheet);
    const unsigned char* src = cairo_image_surface_get_data(f.surface.get());
    const int srcStride = cairo_image_surface_get_stride(f.surface.get());
    // Runs one row past each end: with trimH = 10, y = -1 repeats row 0 and y = 10 repeats row 9.
    // This ring falls into the padding around the frame, which has to be at least one pixel wide.
    for (int y = -1; y <= f.trimH; ++y) {
        int sy = f.trimY + std::clamp(y, 0, f.trimH - 1);
        int ty = dy + y;
        if (ty < 0 || ty >= sh) continue;
        // Strides count bytes, so the row offset is added before the cast to pixels.
        const uint32_t* srow = reinterpret_cast<const uint32_t*>(src + sy * srcStride);
        uint32_t* drow = reinterpret_cast<uint32_t*>(dst + ty * dstStride);
        for (int x = -1; x <= f.trimW; ++x) {
            int sx = f.trimX + std::clamp(x, 0, f.trimW - 1);
            int tx = dx + x;
            if (tx < 0 || tx >= sw) continue;
            drow[tx] = srow[sx];
        }
    }
}

// A list of rectangles of a frame, from its trimmed region's top-left.
void rectList(std::ostream& o, const char* key, const std::vector<PixelRect>& rects, const RenderedFrame& f) {
    if (rects.empty()) return;
    o << "      <key>" << key << "</key>\n      <array>\n";
    for (const PixelRect& r : rects)
        o << "        <string>{{" << r.x - f.trimX << "," << r.y - f.trimY << "},{" << r.w << "," << r.h
          << "}}</string>\n";
    o << "      </array>\n";
}

// A fan, centre first and then the ring, from (x0, y0) and inside a box
// of w x h; a thousandth of a texel is well inside the margin the ring keeps.
std::string fanText(const ShapeFan& fan, int x0, int y0, int w, int h) {
    auto point = [&](const ShapeFan::Point& p) {
        char text[64];
        std::snprintf(text, sizeof text, "{%.3f,%.3f}", std::clamp(p.x - x0, 0.0, static_cast<double>(w)),
                      std::clamp(p.y - y0, 0.0, static_cast<double>(h)));
        return std::string(text);
    };
    std::string out = "{";
    out.append(point(fan.centre));
    for (const ShapeFan::Point& p : fan.ring) out.append(",").append(point(p));
    return out.append("}");
}

// The fans of a frame, from its trimmed region's top-left.
void fanList(std::ostream& o, const std::vector<ShapeFan>& fans, const RenderedFrame& f) {
    if (fans.empty()) return;
    o << "      <key>shapeFans</key>\n      <array>\n";
    for (const ShapeFan& fan : fans)
        o << "        <string>" << fanText(fan, f.trimX, f.trimY, f.trimW, f.trimH) << "</string>\n";
    o << "      </array>\n";
}

}  // namespace

bool AssetWriter::writeFile(const std::string& rel, const std::string& content) {
    // The stream does not create missing folders itself.
    fs::create_directories(fs::path(path(rel)).parent_path());
    std::ofstream o(path(rel), std::ios::binary);
    o << content;
    if (!o) {
        errors_.push_back("assetgen: cannot write " + path(rel));
        return false;
    }
    return true;
}

bool AssetWriter::writeSheets(const std::vector<RenderedFrame>& frames, int threads) {
    sheets_.assign(kSheetCount, SheetInfo{});
    std::vector<std::string> sheetErrors(kSheetCount);
    std::vector<std::string> plists(kSheetCount);
    auto work = [&](int s) {
        std::vector<const RenderedFrame*> mine;
        for (const auto& f : frames)
            if (f.desc.sheet == s) mine.push_back(&f);
        std::sort(mine.begin(), mine.end(),
                  [](const RenderedFrame* a, const RenderedFrame* b) { return a->desc.name < b->desc.name; });
        std::vector<SheetPacker::Item> items;
        for (const RenderedFrame* f : mine)
            items.push_back({f->trimW + 2 * kPadding, f->trimH + 2 * kPadding});
        int w = 0, h = 0;
        if (!SheetPacker::pack(items, FrameRegistry::kMaxSide, w, h)) {
            sheetErrors[s] = "assetgen: the frames of sprite sheet " + std::to_string(s) + " do not fit in " +
                             std::to_string(FrameRegistry::kMaxSide) + "x" +
                             std::to_string(FrameRegistry::kMaxSide) + " pixels";
            return;
        }
        // Whole multiples of 4 keep every row aligned for the texture upload.
        w = (w + 3) / 4 * 4;
        h = (h + 3) / 4 * 4;
        cairo_surface_t* sheet = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
        cairo_surface_flush(sheet);
        std::ostringstream o;
        o << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
             "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
             "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
             "<plist version=\"1.0\">\n<dict>\n  <key>frames</key>\n  <dict>\n";
        for (size_t i = 0; i < mine.size(); ++i) {
            const RenderedFrame& f = *mine[i];
            const int x = items[i].x + kPadding, y = items[i].y + kPadding;
            blit(sheet, f, x, y);
            const int sw = f.desc.widthPx, sh = f.desc.heightPx;
            // Offset of the trimmed box's centre from the original's centre, y up.
            double ox = (f.trimX + f.trimW / 2.0) - sw / 2.0;
            double oy = sh / 2.0 - (f.trimY + f.trimH / 2.0);
            o << "    <key>" << f.desc.name << "</key>\n    <dict>\n"
              << "      <key>frame</key>\n      <string>{{" << x << "," << y << "},{" << f.trimW << ","
              << f.trimH << "}}</string>\n"
              << "      <key>offset</key>\n      <string>{" << num(ox) << "," << num(oy) << "}</string>\n"
              << "      <key>rotated</key>\n      <false/>\n"
              << "      <key>sourceColorRect</key>\n      <string>{{" << f.trimX << "," << f.trimY << "},{"
              << f.trimW << "," << f.trimH << "}}</string>\n"
              << "      <key>sourceSize</key>\n      <string>{" << sw << "," << sh << "}</string>\n";
            // Beside the sheet format's own keys: loaders that do not know
            // it skip it, and art without it simply hides nothing.
            rectList(o, "opaqueRects", f.opaque, f);
            rectList(o, "shapeRects", f.shape, f);
            fanList(o, f.fans, f);
            o << "    </dict>\n";
        }
        const std::string png = "spriteSheet-" + std::to_string(s) + ".png";
        o << "  </dict>\n  <key>metadata</key>\n  <dict>\n"
          << "    <key>format</key>\n    <integer>2</integer>\n"
          << "    <key>realTextureFileName</key>\n    <string>" << png << "</string>\n"
          << "    <key>size</key>\n    <string>{" << w << "," << h << "}</string>\n"
          << "    <key>textureFileName</key>\n    <string>" << png << "</string>\n"
          << "  </dict>\n</dict>\n</plist>\n";
        plists[s] = o.str();
        cairo_surface_mark_dirty(sheet);
        fs::create_directories(path("SpriteSheets"));
        const std::string raw = "spriteSheet-" + std::to_string(s) + ".pma";
        if (cairo_surface_write_to_png(sheet, path("SpriteSheets/" + png).c_str()) != CAIRO_STATUS_SUCCESS)
            sheetErrors[s] = "assetgen: cannot write " + path("SpriteSheets/" + png);
        // Written after the PNG, so the game sees it as the fresher form.
        else if (!writeRawImage(sheet, path("SpriteSheets/" + raw)))
            sheetErrors[s] = "assetgen: cannot write " + path("SpriteSheets/" + raw);
        cairo_surface_destroy(sheet);
        sheets_[s] = {"SpriteSheets/spriteSheet-" + std::to_string(s) + ".plist", w, h,
                      static_cast<int>(mine.size())};
    };
    std::vector<std::thread> pool;
    const int n = std::min(threads, kSheetCount);
    std::atomic<int> next{0};
    auto worker = [&] {
        for (int s; (s = next.fetch_add(1)) < kSheetCount;) work(s);
    };
    for (int t = 1; t < n; ++t) pool.emplace_back(worker);
    worker();
    for (auto& t : pool) t.join();
    bool ok = true;
    for (int s = 0; s < kSheetCount; ++s) {
        if (!sheetErrors[s].empty()) {
            errors_.push_back(sheetErrors[s]);
            ok = false;
            continue;
        }
        ok = writeFile(sheets_[s].plist, plists[s]) && ok;
        textureBytes_ += uint64_t(sheets_[s].width) * sheets_[s].height * 4;
    }
    return ok;
}

bool AssetWriter::writeImages(const std::vector<RenderedFrame>& frames) {
    bool ok = true;
    for (const auto& f : frames) {
        // Frames with a sheet number belong to writeSheets. For the rest, the name doubles as the
        // path of the output file.
        if (f.desc.sheet != kStandaloneImage) continue;
        fs::create_directories(fs::path(path(f.desc.name)).parent_path());
        if (cairo_surface_write_to_png(f.surface.get(), path(f.desc.name).c_str()) != CAIRO_STATUS_SUCCESS) {
            errors_.push_back("assetgen: cannot write " + path(f.desc.name));
            ok = false;
        }
        textureBytes_ += uint64_t(f.desc.widthPx) * f.desc.heightPx * 4;
    }
    return ok;
}

bool AssetWriter::writeParticles(const std::vector<ParticleRecipe>& particles,
                                 const std::vector<RenderedFrame>& frames) {
    bool ok = true;
    for (ParticleRecipe p : particles) {
        // The visible texels and the one beyond each edge a filtered sample
        // reaches from them.
        for (const RenderedFrame& f : frames) {
            if (f.desc.sheet != kStandaloneImage || f.desc.name != p.texture) continue;
            const int x0 = std::max(0, f.trimX - 1), y0 = std::max(0, f.trimY - 1);
            const int x1 = std::min(f.desc.widthPx, f.trimX + f.trimW + 1),
                      y1 = std::min(f.desc.heightPx, f.trimY + f.trimH + 1);
            if (x1 - x0 < f.desc.widthPx || y1 - y0 < f.desc.heightPx) {
                p.visibleX = x0;
                p.visibleY = y0;
                p.visibleW = x1 - x0;
                p.visibleH = y1 - y0;
                // Round ones lose their clear corners too, where that is
                // worth the four triangles more a particle it costs.
                const int cut = FrameShape::cornerCut(f.surface.get(), {x0, y0, x1 - x0, y1 - y0});
                if (2.0 * cut * cut >= kLeastCornerShare * p.visibleW * p.visibleH) p.visibleCut = cut;
            }
        }
        ok = writeFile(p.file, p.toPlist()) && ok;
    }
    return ok;
}

bool AssetWriter::installFont(const std::string& sourceTtf, const std::string& name) {
    std::error_code ec;
    fs::create_directories(fs::path(path(name)).parent_path(), ec);
    // Overwrites ec from the folder step; if the folder is missing, the copy fails and reports it.
    fs::copy_file(sourceTtf, path(name), fs::copy_options::overwrite_existing, ec);
    if (ec) {
        errors_.push_back("assetgen: cannot install the font " + sourceTtf + " as " + path(name) + ": " +
                          ec.message());
        return false;
    }
    return true;
}

}  // namespace assetgen
