#pragma once
// Turns drawn frames into the files the game loads: the four sprite sheets
// (PNG plus TexturePacker-style plist, and the raw form the game reads
// fastest), the standalone images, the particle files and the font.
#include <cstdint>
#include <string>
#include <vector>

#include "FrameRegistry.h"
#include "ParticleRecipe.h"

namespace assetgen {

struct SheetInfo {
    std::string plist;  // "SpriteSheets/spriteSheet-0.plist"
    int width = 0, height = 0;
    int frames = 0;
};

class AssetWriter {
public:
    explicit AssetWriter(std::string outDir) : out_(std::move(outDir)) {}

    // Packs and writes the sheets; false (with errors()) when a sheet cannot hold its frames.
    bool writeSheets(const std::vector<RenderedFrame>& frames, int threads);
    bool writeImages(const std::vector<RenderedFrame>& frames);
    bool writeParticles(const std::vector<ParticleRecipe>& particles,
                        const std::vector<RenderedFrame>& frames);
    bool installFont(const std::string& sourceTtf, const std::string& name);

    const std::vector<SheetInfo>& sheets() const { return sheets_; }
    // Bytes the textures take once loaded as RGBA (sheets and standalone images).
    uint64_t textureBytes() const { return textureBytes_; }
    const std::vector<std::string>& errors() const { return errors_; }

    // Gap kept between packed frames: one extruded pixel on each side.
    static constexpr int kPadding = 1;

private:
    bool writeFile(const std::string& rel, const std::string& content);
    std::string path(const std::string& rel) const { return out_ + "/" + rel; }

    std::string out_;
    std::vector<SheetInfo> sheets_;
    uint64_t textureBytes_ = 0;
    std::vector<std::string> errors_;
};

}  // namespace assetgen
