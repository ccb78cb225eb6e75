/*
 * Builds a small particle effect on disk from a spec: a generated 16 x 16 white PNG whose alpha
 * carries the shape, then an XML plist that refers to it. The texture options act only on the
 * pixels and the visible-area strings only on the plist, so a caller has to keep the two
 * consistent. Writing the same name into the same folder again replaces both files.
 */
#include "ParticleFile.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <vector>

// A private copy of the PNG writer: the rest of its functions stay unused.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include "stb_image_write.h"

namespace rendertest {

std::string writeParticleFile(const std::string& folder, const std::string& name,
                              const ParticleFileSpec& desc) {
    namespace fs = std::filesystem;
    // Neither writer below creates folders, so this comes first; a folder that already exists is
    // fine.
    fs::create_directories(folder);
    const int n = 16;
    std::vector<uint8_t> px(n * n * 4);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            // Distance from the texture's centre to the texel's centre, in half-widths: about 0.09
            // for the middle four texels, 1.33 at a corner, which the clamp below turns into alpha
            // 0.
            float d = std::hypot(x - n / 2 + 0.5f, y - n / 2 + 0.5f) / (n / 2);
            auto a = static_cast<uint8_t>(desc.softTexture ? std::clamp(1.f - d, 0.f, 1.f) * 255 : 255);
            if (desc.clearBorder && (std::min(x, y) < 2 || std::max(x, y) >= n - 2)) a = 0;
            // Steps to the nearest corner along both axes: with 8, row 0 is cleared entirely, row
            // 1 keeps x = 7 and 8; 0 clears nothing.
            if (std::min(x, n - 1 - x) + std::min(y, n - 1 - y) < desc.clearCorners) a = 0;
            uint8_t* p = &px[(y * n + x) * 4];
            p[0] = p[1] = p[2] = 255;
            p[3] = a;
        }
    const std::string texture = name + ".png";
    stbi_write_png((fs::path(folder) / texture).c_str(), n, n, 4, px.data(), n * 4);

    fs::path plist = fs::path(folder) / (name + ".plist");
    std::ofstream out(plist);
    // Default stream precision gives six significant digits, so 0.1f is written as 0.1.
    auto real = [&](const char* k, double v) { out << "<key>" << k << "</key><real>" << v << "</real>\n"; };
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>\n";
    real("maxParticles", desc.maxParticles);
    real("particleLifespan", desc.life);
    real("particleLifespanVariance", desc.lifeVariance);
    real("duration", -1);
    real("emitterType", 0);
    real("angle", desc.angle);
    real("angleVariance", desc.angleVariance);
    real("speed", desc.speed);
    real("speedVariance", desc.speedVariance);
    real("gravityx", 0);
    real("gravityy", desc.gravityY);
    real("startParticleSize", desc.startSize);
    real("finishParticleSize", desc.finishSize);
    real("rotationStart", desc.rotation);
    real("rotationEnd", desc.rotation);
    const char* channels[] = {"Red", "Green", "Blue", "Alpha"};
    for (int i = 0; i < 4; ++i) {
        real(("startColor" + std::string(channels[i])).c_str(), desc.startColor[i]);
        real(("finishColor" + std::string(channels[i])).c_str(), desc.finishColor[i]);
    }
    out << "<key>blendFuncSource</key><integer>" << desc.blendSource << "</integer>\n";
    out << "<key>blendFuncDestination</key><integer>" << desc.blendDestination << "</integer>\n";
    // The bare file name, without the folder, since the PNG lies beside the plist.
    out << "<key>textureFileName</key><string>" << texture << "</string>\n";
    if (!desc.visibleRect.empty())
        out << "<key>textureVisibleRect</key><string>" << desc.visibleRect << "</string>\n";
    if (!desc.visibleCut.empty()) {
        // A number as one, anything else as text.
        const bool number = desc.visibleCut.find_first_not_of("-.0123456789") == std::string::npos;
        // Only the characters are tested: "-2" becomes a real, "five" a string.
        const char* type = number ? "real" : "string";
        out << "<key>textureVisibleCut</key><" << type << ">" << desc.visibleCut << "</" << type << ">\n";
    }
    out << "</dict></plist>\n";
    // The stream flushes and closes on return, before the caller can open the path.
    return plist.string();
}

}  // namespace rendertest
