/*
 * Collects picture declarations, draws each with cairo and measures the result. A declaration that
 * passes the checks in add() is queued; render() then hands the queue to several threads, which
 * call renderOne() to draw with a margin, look for spill, cut out the exact frame and find its
 * trim box, opaque areas and shapes. Results keep the order of declaration. Refusals and drawing
 * errors gather in the same list, which is never emptied here.
 */
#include "FrameRegistry.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <thread>
#include <unordered_set>

#include "Art.h"

namespace assetgen {

namespace {
// Lets a shared_ptr own a cairo surface: the last owner gives back the reference that creation
// returned.
struct SurfaceDeleter {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
}  // namespace

bool FrameRegistry::add(FrameSpec desc) {
    if (desc.name.empty()) {
        errors_.push_back("assetgen: a frame was declared without a name");
        return false;
    }
    // Refused declarations are not stored, so a name turned down for another reason can be
    // declared again.
    if (contains(desc.name)) {
        errors_.push_back("assetgen: \"" + desc.name + "\" is drawn twice; every name must be drawn once");
        return false;
    }
    if (desc.widthPx <= 0 || desc.heightPx <= 0 || desc.widthPx > kMaxSide || desc.heightPx > kMaxSide) {
        errors_.push_back("assetgen: \"" + desc.name + "\" has an unusable size " +
                          std::to_string(desc.widthPx) + "x" + std::to_string(desc.heightPx) + " px");
        return false;
    }
    // With four sheets, -1 and 0 to 3 pass, while -2 and 4 are refused.
    if (desc.sheet != kStandaloneImage && (desc.sheet < 0 || desc.sheet >= kSheetCount)) {
        errors_.push_back("assetgen: \"" + desc.name + "\" names sprite sheet " + std::to_string(desc.sheet) +
                          ", which does not exist");
        return false;
    }
    if (!desc.draw) {
        errors_.push_back("assetgen: \"" + desc.name + "\" has nothing to draw it");
        return false;
    }
    specs_.push_back(std::move(desc));
    return true;
}

bool FrameRegistry::contains(const std::string& name) const {
    return std::any_of(specs_.begin(), specs_.end(), [&](const FrameSpec& s) { return s.name == name; });
}

std::string FrameRegistry::renderOne(const FrameSpec& desc, RenderedFrame& out) const {
    const int m = kSpillMargin;
    const int w = desc.widthPx, h = desc.heightPx;
    cairo_surface_t* big = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w + 2 * m, h + 2 * m);
    cairo_t* cr = cairo_create(big);
    cairo_translate(cr, m, m);
    // Set before the scale, so the rectangle is in pixels. Clipped art cannot reach the margin, so
    // the spill scan below finds nothing.
    if (desc.clip) {
        cairo_rectangle(cr, 0, 0, w, h);
        cairo_clip(cr);
    }
    cairo_scale(cr, art::kScale, art::kScale);
    desc.draw(cr, w / art::kScale, h / art::kScale);
    cairo_destroy(cr);
    // Cairo must finish pending drawing before the pixels are read directly.
    cairo_surface_flush(big);

    const unsigned char* data = cairo_image_surface_get_data(big);
    const int stride = cairo_image_surface_get_stride(big);
    auto alphaAt = [&](int x, int y) {
        // Stride counts bytes, so the row is found before the cast. ARGB32 is a native-endian
        // 32-bit value with alpha in the top byte.
        return reinterpret_cast<const uint32_t*>(data + y * stride)[x] >> 24;
    };
    std::string error;
    for (int y = 0; y < h + 2 * m && error.empty(); ++y) {
        for (int x = 0; x < w + 2 * m; ++x) {
            // For a 100 px wide frame and a margin of 8, columns 8 to 107 are inside; a stray
            // pixel in column 108 is reported at x = 100. Only the first one found is reported.
            bool inside = x >= m && x < m + w && y >= m && y < m + h;
            if (!inside && alphaAt(x, y) != 0) {
                error = "assetgen: \"" + desc.name + "\" draws outside its declared size " +
                        std::to_string(w) + "x" + std::to_string(h) + " px (stray pixel at " +
                        std::to_string(x - m) + "," + std::to_string(y - m) + ")";
                break;
            }
        }
    }

    cairo_surface_t* exact = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cc = cairo_create(exact);
    // SOURCE copies colour and alpha unblended; the offset of -m drops the margin.
    cairo_set_operator(cc, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cc, big, -m, -m);
    cairo_paint(cc);
    cairo_destroy(cc);
    cairo_surface_destroy(big);
    cairo_surface_flush(exact);

    // Trim box of the visible pixels.
    const unsigned char* d = cairo_image_surface_get_data(exact);
    const int st = cairo_image_surface_get_stride(exact);
    // Starts inside out, so the first visible pixel sets all four sides and x1 stays -1 if there
    // is none. Visible columns 3 to 9 give trimX 3 and trimW 7.
    int x0 = w, y0 = h, x1 = -1, y1 = -1;
    for (int y = 0; y < h; ++y) {
        const uint32_t* row = reinterpret_cast<const uint32_t*>(d + y * st);
        for (int x = 0; x < w; ++x) {
            if ((row[x] >> 24) != 0) {
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
                y0 = std::min(y0, y);
                y1 = std::max(y1, y);
            }
        }
    }
    out.desc = desc;
    // The frame takes over the surface here, even when spill was found.
    out.surface.reset(exact, SurfaceDeleter{});
    if (x1 < 0) {
        // Nothing visible (a resting overlay): keep one transparent pixel in the middle.
        out.trimX = w / 2;
        out.trimY = h / 2;
        out.trimW = 1;
        out.trimH = 1;
    } else {
        out.trimX = x0;
        out.trimY = y0;
        out.trimW = x1 - x0 + 1;
        out.trimH = y1 - y0 + 1;
        out.opaque = OpaqueArea::interior(exact, {out.trimX, out.trimY, out.trimW, out.trimH});
        out.shape = FrameShape::parts(exact, {out.trimX, out.trimY, out.trimW, out.trimH});
        out.fans = FrameShape::fans(exact, {out.trimX, out.trimY, out.trimW, out.trimH});
    }
    return error;
}

bool FrameRegistry::render(int threads) {
    // Sized before any thread starts: each worker writes only its own elements, so no lock is
    // needed and nothing moves.
    rendered_.assign(specs_.size(), RenderedFrame{});
    std::vector<std::string> errs(specs_.size());
    // Biggest pictures first so that no thread is left with a backdrop at the end.
    std::vector<size_t> order(specs_.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return int64_t(specs_[a].widthPx) * specs_[a].heightPx >
               int64_t(specs_[b].widthPx) * specs_[b].heightPx;
    });
    std::atomic<size_t> next{0};
    auto worker = [&] {
        // fetch_add gives each position to one worker. Drawing functions of different frames may
        // therefore run at the same time.
        for (size_t k; (k = next.fetch_add(1)) < order.size();) {
            size_t i = order[k];
            errs[i] = renderOne(specs_[i], rendered_[i]);
        }
    };
    std::vector<std::thread> pool;
    // The calling thread works too: 4 threads start 3 more, and 0 or less draws everything here.
    for (int t = 1; t < std::max(1, threads); ++t) pool.emplace_back(worker);
    worker();
    for (auto& t : pool) t.join();
    bool ok = true;
    // Read after the joins and in declaration order, so messages do not depend on thread timing.
    // Earlier refusals by add() do not affect the result.
    for (auto& e : errs) {
        if (!e.empty()) {
            errors_.push_back(e);
            ok = false;
        }
    }
    return ok;
}

}  // namespace assetgen
