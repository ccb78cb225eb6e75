#include "AppIcon.h"

#include <cairo-svg.h>
#include <cairo.h>

#include <cmath>
#include <filesystem>

#include "Art.h"
#include "Characters.h"
#include "Props.h"

namespace assetgen {

using namespace art;

namespace {

// Every icon is drawn on a 64-unit canvas and scaled to its pixels.
constexpr double kCanvas = 64;

// Small icons lose the scenery: at 16 or 32 pixels the hills and clouds only
// blur the hero's outline, so the hero alone fills the tile a little larger.
// A maskable icon is the scene to its edges, without the tile's rim: the
// launcher cuts its own shape from it, keeping at least the middle circle
// four fifths across, so the hero stands a little smaller inside that.
void drawIcon(cairo_t* cr, int pixels, bool maskable = false) {
    const bool small = pixels <= 32 && !maskable;
    const double inset = maskable ? 0.0 : small ? 1.0 : 2.5, radius = maskable ? 0.0 : small ? 12 : 14;
    if (maskable)
        cairo_rectangle(cr, 0, 0, kCanvas, kCanvas);
    else
        roundedRect(cr, inset, inset, kCanvas - 2 * inset, kCanvas - 2 * inset, radius);
    cairo_save(cr);
    cairo_clip_preserve(cr);
    cairo_pattern_t* sky = cairo_pattern_create_linear(0, inset, 0, kCanvas - inset);
    const Rgb top = hex(0x7fd6ff), bottom = hex(0xfff1c8);
    cairo_pattern_add_color_stop_rgb(sky, 0, top.r, top.g, top.b);
    cairo_pattern_add_color_stop_rgb(sky, 1, bottom.r, bottom.g, bottom.b);
    cairo_set_source(cr, sky);
    cairo_fill(cr);
    cairo_pattern_destroy(sky);
    if (!small) {
        // Sun rays from behind the hero, as on the title screen.
        for (int i = 0; i < 12; ++i) {
            double a = i * M_PI / 6;
            cairo_move_to(cr, 32, 30);
            cairo_line_to(cr, 32 + 60 * std::cos(a - 0.11), 30 + 60 * std::sin(a - 0.11));
            cairo_line_to(cr, 32 + 60 * std::cos(a + 0.11), 30 + 60 * std::sin(a + 0.11));
            cairo_close_path(cr);
        }
        setColor(cr, withAlpha(kWhite, 0.22));
        cairo_fill(cr);
        glow(cr, 32, 30, 22, withAlpha(hex(0xfff6b0), 0.7));
        // Two hills the hero stands on; only their tops are outlined.
        auto hill = [cr](double x0, double y0, double c1x, double c1y, double c2x, double c2y, double x1,
                         double y1, const Rgb& c) {
            cairo_move_to(cr, x0, y0);
            cairo_curve_to(cr, c1x, c1y, c2x, c2y, x1, y1);
            cairo_line_to(cr, x1, kCanvas);
            cairo_line_to(cr, x0, kCanvas);
            cairo_close_path(cr);
            inkFill(cr, c, 0);
            cairo_move_to(cr, x0, y0);
            cairo_curve_to(cr, c1x, c1y, c2x, c2y, x1, y1);
            strokeInk(cr, 1.0);
        };
        hill(-2, 50, 14, 43, 30, 45, 48, 52, hex(0x9be86a));
        hill(6, 68, 26, 50, 50, 46, 66, 52, hex(0x6fcf52));
        // The gum shots on their way up from the gun.
        drawGumBall(cr, 21, 7.5, 3.0, hex(0xff5fb0), 0.9);
        drawGumBall(cr, 11, 11, 2.2, hex(0xff5fb0), 0.8);
    }
    cairo_restore(cr);

    HeroPose pose = shootingPose(small ? 0.0 : 0.8);
    pose.leftHandY = -6.2;
    pose.lookX = 0.2;
    pose.lookY = -0.3;
    const double scale = small ? 2.3 : maskable ? 1.5 : 1.95;
    drawHero(cr, small ? 33 : 34, small ? 38 : maskable ? 36 : 39, scale, pose);
    if (maskable) return;

    // The tile's rim, drawn last so the quills tuck under it.
    roundedRect(cr, inset, inset, kCanvas - 2 * inset, kCanvas - 2 * inset, radius);
    setColor(cr, kInk);
    cairo_set_line_width(cr, small ? 2.4 : 1.8);
    cairo_stroke(cr);
}

// Also catches a surface that could not be created, since Cairo then returns one that carries the
// error status. `error` is untouched on success.
bool finish(cairo_surface_t* surface, const std::string& what, std::string& error) {
    cairo_surface_flush(surface);
    cairo_status_t status = cairo_surface_status(surface);
    if (status != CAIRO_STATUS_SUCCESS)
        error = "assetgen: cannot draw " + what + ": " + cairo_status_to_string(status);
    return status == CAIRO_STATUS_SUCCESS;
}

// A folder that already exists is no error, so the icons can be written again over old ones.
bool makeFolder(const std::filesystem::path& folder, std::string& error) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) error = "assetgen: cannot make " + folder.string() + ": " + ec.message();
    return !ec;
}

bool writePng(int px, bool maskable, const std::string& file, std::string& error) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, px, px);
    cairo_t* cr = cairo_create(surface);
    cairo_scale(cr, px / kCanvas, px / kCanvas);
    drawIcon(cr, px, maskable);
    cairo_destroy(cr);
    bool ok = finish(surface, file, error);
    if (ok && cairo_surface_write_to_png(surface, file.c_str()) != CAIRO_STATUS_SUCCESS) {
        error = "assetgen: cannot write " + file;
        ok = false;
    }
    cairo_surface_destroy(surface);
    return ok;
}

}  // namespace

const std::vector<int>& AppIcon::sizes() {
    static const std::vector<int> kSizes = {16, 32, 48, 64, 128, 192, 256, 512};
    return kSizes;
}

bool AppIcon::write(const std::string& dir, const std::string& name, std::string& error) {
    namespace fs = std::filesystem;
    for (int px : sizes()) {
        const std::string size = std::to_string(px) + "x" + std::to_string(px);
        const fs::path folder = fs::path(dir) / "hicolor" / size / "apps";
        if (!makeFolder(folder, error)) return false;
        if (!writePng(px, false, (folder / (name + ".png")).string(), error)) return false;
    }
    if (!writePng(512, true, (fs::path(dir) / (name + "-maskable-512.png")).string(), error)) return false;
    const fs::path folder = fs::path(dir) / "hicolor" / "scalable" / "apps";
    if (!makeFolder(folder, error)) return false;
    const std::string file = (folder / (name + ".svg")).string();
    cairo_surface_t* svg = cairo_svg_surface_create(file.c_str(), kCanvas, kCanvas);
    cairo_t* cr = cairo_create(svg);
    drawIcon(cr, 512);
    cairo_destroy(cr);
    bool ok = finish(svg, file, error);
    cairo_surface_destroy(svg);
    return ok;
}

}  // namespace assetgen
