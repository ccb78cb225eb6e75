// The renderer's textures: a slot for each texture drawn, its pixels sent up
// when first drawn (large ones a band at a time), and given back when no
// longer drawn.
#include <GLES2/gl2.h>

#include <algorithm>

#include "engine/render/Texture2D.h"
#include "engine/render/gles2/Gles2Layout.h"
#include "engine/render/gles2/Gles2Renderer.h"

namespace eng {

using namespace gles2;

uint32_t Gles2Renderer::textureFor(Texture2D* texture) {
    Texture* t = slotFor(texture);
    if (!t) return whiteTexture_;
    t->lastDrawn = frames_;
    return resident(*t);
}

Gles2Renderer::Texture* Gles2Renderer::slotFor(Texture2D* texture) {
    if (!texture || texture->getPixelsWide() <= 0 || texture->getPixelsHigh() <= 0) return nullptr;
    uint32_t h = texture->backendHandle;
    if (h != 0 && (h >> kSlotBits) == generation_) {
        size_t slot = (h & kSlotMask) - 1;
        if (slot < textures_.size() && textures_[slot].texture == texture) return &textures_[slot];
    }
    // Asked once per texture and context: file textures read their pixels here.
    if (!texture->readsInBands() &&
        texture->getPixels().size() <
            static_cast<size_t>(texture->getPixelsWide()) * texture->getPixelsHigh() * 4)
        return nullptr;
    size_t slot;
    if (!freeTextureSlots_.empty()) {
        slot = freeTextureSlots_.back();
        freeTextureSlots_.pop_back();
    } else {
        slot = textures_.size();
        textures_.emplace_back();
    }
    Texture& t = textures_[slot];
    t = {};
    t.texture = texture;
    t.serial = ++textureSerial_;
    texture->retain();
    texture->backendHandle = (generation_ << kSlotBits) | static_cast<uint32_t>(slot + 1);
    return &t;
}

uint32_t Gles2Renderer::resident(Texture& t) {
    if (t.id == 0) {
        glGenTextures(1, &t.id);
        t.width = t.height = 0;
        upload(t);
    } else if (t.version != t.texture->getVersion()) {
        upload(t);
    }
    return t.id;
}

void Gles2Renderer::upload(Texture& t) {
    Texture2D* tex = t.texture;
    glBindTexture(GL_TEXTURE_2D, t.id);
    boundTexture_ = t.id;
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    int w = tex->getPixelsWide(), h = tex->getPixelsHigh();
    if (w == t.width && h == t.height) {
        // Read again (a sheet whose rows the page has streamed in): a band
        // at a time too, rather than the whole sheet in one buffer.
        if (!uploadInBands(*tex, false))
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, tex->getPixels().data());
    } else {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        if (!uploadInBands(*tex, true))
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                         tex->getPixels().data());
        t.width = w;
        t.height = h;
    }
    t.version = tex->getVersion();
    tex->backendVersion = t.version;
    // The GPU has its copy; a texture from a file reads it again if the
    // context is ever lost.
    tex->releasePixels();
}

bool Gles2Renderer::uploadInBands(const Texture2D& tex, bool allocate) {
    if (!tex.readsInBands()) return false;
    const int w = tex.getPixelsWide(), h = tex.getPixelsHigh();
    // About 4 MB a band: the largest sheet never sits whole on both sides.
    const int bandRows = std::max(1, (4 << 20) / (w * 4));
    if (allocate) glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    for (int y = 0; y < h; y += bandRows) {
        const int rows = std::min(bandRows, h - y);
        std::optional<std::vector<uint8_t>> band = tex.readRows(y, rows);
        // A file that stops reading midway: the whole picture the usual way
        // (magenta and logged, if it does not read at all).
        if (!band) return false;
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, y, w, rows, GL_RGBA, GL_UNSIGNED_BYTE, band->data());
    }
    return true;
}

void Gles2Renderer::releaseUnusedTextures() {
    for (size_t i = 0; i < textures_.size(); ++i) {
        Texture& t = textures_[i];
        if (!t.texture) continue;
        if (t.texture->getReferenceCount() > 1) {
            // A picture only drawn through its screen copies lately: the GPU's
            // copy of it goes, read again from its file if a new copy needs it.
            if (t.id != 0 && t.copiedFrom && frames_ - t.lastDrawn > 60 && !t.texture->holdsPixels()) {
                glDeleteTextures(1, &t.id);
                if (boundTexture_ == t.id) boundTexture_ = UINT32_MAX;
                t.id = 0;
            }
            continue;
        }
        if (t.id != 0) glDeleteTextures(1, &t.id);
        if (boundTexture_ == t.id) boundTexture_ = UINT32_MAX;
        t.texture->backendHandle = 0;
        t.texture->release();
        t = {};
        freeTextureSlots_.push_back(i);
    }
}

size_t Gles2Renderer::textureCount() const {
    return static_cast<size_t>(std::count_if(textures_.begin(), textures_.end(),
                                             [](const Texture& t) { return t.texture != nullptr; }));
}

size_t Gles2Renderer::residentTextureCount() const {
    return static_cast<size_t>(std::count_if(textures_.begin(), textures_.end(),
                                             [](const Texture& t) { return t.texture && t.id != 0; }));
}

}  // namespace eng
