// assetgen: draws every picture of the game and writes the asset folder.
//
//   assetgen --out DIR [--font FILE.ttf] [--families families.txt] [--threads N]
//            [--contact-sheet FILE.png [--only TEXT,TEXT...] [--cell PIXELS]]
//   assetgen --icons DIR     (the program's icons, DIR/hicolor/NxN/apps/quillop.png)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <thread>

#include "AppIcon.h"
#include "AssetManifest.h"
#include "AssetWriter.h"
#include "Catalog.h"
#include "ContactSheet.h"

using namespace assetgen;

namespace {

// Returns the exit code for a wrong command line, 2, so that callers can report and leave in one
// statement. Failures during the work itself exit with 1.
int usage(const std::string& problem) {
    std::fprintf(stderr, "assetgen: %s\n", problem.c_str());
    std::fprintf(stderr,
                 "usage: assetgen --out DIR [--font FILE.ttf] [--families FILE] [--threads N]\n"
                 "                [--contact-sheet FILE.png [--only TEXT] [--cell PIXELS]]\n"
                 "       assetgen --icons DIR\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string out, font, families, contact, only, icons;
    // May be 0 when the number of cores is unknown; it is raised to at least 1 after the options
    // are read.
    int threads = static_cast<int>(std::thread::hardware_concurrency());
    int cell = 160;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Takes the next argument as the option's value and moves i past it, so the loop does not
        // read it as an option. False means the command line ended first.
        auto value = [&](std::string& dst) {
            if (i + 1 >= argc) return false;
            dst = argv[++i];
            return true;
        };
        std::string v;
        if (a == "--out") {
            if (!value(out)) return usage("--out needs a folder");
        } else if (a == "--font") {
            if (!value(font)) return usage("--font needs a file");
        } else if (a == "--families") {
            if (!value(families)) return usage("--families needs a file");
        } else if (a == "--contact-sheet") {
            if (!value(contact)) return usage("--contact-sheet needs a file name");
        } else if (a == "--icons") {
            if (!value(icons)) return usage("--icons needs a folder");
        } else if (a == "--only") {
            if (!value(only)) return usage("--only needs a text");
        } else if (a == "--cell" || a == "--threads") {
            if (!value(v)) return usage(a + " needs a number");
            char* end = nullptr;
            long n = std::strtol(v.c_str(), &end, 10);
            // Text left over after the digits, as in "12x", is refused. Empty text yields 0 and a
            // number too big for long yields its limit, so the range test catches both.
            if (*end || n < 1 || n > 4096)
                return usage(a + " needs a number from 1 to 4096, not \"" + v + "\"");
            (a == "--cell" ? cell : threads) = static_cast<int>(n);
        } else {
            return usage("unknown option \"" + a + "\"");
        }
    }
    // Icons need none of the art below, so they are written first. Alone they end the run here;
    // together with --out or --contact-sheet the run goes on.
    if (!icons.empty()) {
        std::string error;
        if (!AppIcon::write(icons, "quillop", error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
        if (out.empty() && contact.empty()) return 0;
    }
    if (out.empty() && contact.empty()) return usage("nothing to do: give --out, --contact-sheet or --icons");
    threads = std::max(1, threads);

    const auto start = std::chrono::steady_clock::now();
    // Has to happen before the pictures are rendered, since their texts are drawn with this font.
    if (!font.empty()) art::setFontFile(font);

    FrameRegistry registry;
    addAllArt(registry);
    const std::vector<ParticleRecipe> particles = particleEffects();
    bool ok = registry.errors().empty();

    // The committed list must be fully drawn, and every particle texture must exist.
    if (!families.empty()) {
        AssetManifest manifest;
        std::string error;
        if (!manifest.load(families, error)) {
            std::fprintf(stderr, "assetgen: %s\n", error.c_str());
            return 1;
        }
        std::set<std::string> particleFiles;
        // Particle files are not pictures in the registry, so their names are gathered separately
        // for the check below.
        for (const auto& p : particles) particleFiles.insert(p.file);
        for (const auto& name : manifest.names()) {
            bool drawnHere = registry.contains(name) || particleFiles.count(name);
            // rfind with position 0 can only match at the start, so this tests for a prefix:
            // "Fonts/A.ttf" passes, "Old/Fonts/A.ttf" does not. Names in these folders are not
            // expected among the drawn pictures.
            bool elsewhere = name.rfind("Shaders/", 0) == 0 || name.rfind("Fonts/", 0) == 0 ||
                             name.rfind("SpriteSheets/", 0) == 0;
            if (!drawnHere && !elsewhere) {
                std::fprintf(stderr, "assetgen: the asset list names \"%s\" but nothing draws it\n",
                             name.c_str());
                // Goes on instead of leaving, so one run reports every missing name.
                ok = false;
            }
        }
    }
    // Runs with or without --families, because it compares the recipes with the registry only.
    for (const auto& p : particles) {
        if (!registry.contains(p.texture)) {
            std::fprintf(stderr, "assetgen: %s uses the texture \"%s\", which is not drawn\n", p.file.c_str(),
                         p.texture.c_str());
            ok = false;
        }
    }
    // Rendering is skipped once a check has failed, but the registry's errors are printed either
    // way.
    if (ok) ok = registry.render(threads);
    for (const auto& e : registry.errors()) std::fprintf(stderr, "%s\n", e.c_str());
    if (!ok) return 1;

    if (!contact.empty()) {
        std::string error;
        // Needs the rendered frames, and comes before the assets: if it fails, the run ends with
        // nothing written to the asset folder.
        if (!ContactSheet::write(registry.frames(), contact, only, cell, error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
    }

    if (!out.empty()) {
        AssetWriter writer(out);
        // Each step runs only if the one before it succeeded. The writer's errors are printed
        // below in both cases.
        ok = writer.writeSheets(registry.frames(), threads) && writer.writeImages(registry.frames()) &&
             writer.writeParticles(particles, registry.frames());
        // The font gets this fixed name whatever the given file is called.
        if (ok && !font.empty()) ok = writer.installFont(font, "Fonts/Jellee-Roman.ttf");
        for (const auto& e : writer.errors()) std::fprintf(stderr, "%s\n", e.c_str());
        if (!ok) return 1;
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        int frames = 0, images = 0;
        // The condition picks which of the two counters is raised.
        for (const auto& f : registry.frames()) (f.desc.sheet == kStandaloneImage ? images : frames)++;
        std::printf(
            "assetgen: %d frames in 4 sheets, %d images, %zu particle files in %.0f ms on %d threads\n",
            frames, images, particles.size(), ms, threads);
        for (const auto& s : writer.sheets())
            std::printf("assetgen:   %s %dx%d, %d frames\n", s.plist.c_str(), s.width, s.height, s.frames);
        std::printf("assetgen: textures take %.1f MB as RGBA\n", writer.textureBytes() / (1024.0 * 1024.0));
    }
    return 0;
}
