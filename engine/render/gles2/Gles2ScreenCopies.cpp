// The renderer's screen copies: an opaque picture copied at its size on
// screen, so that drawing it reads a texel for a pixel, and the looks drawn
// most (a tint, a flash) baked into copies of their own; held while they are
// used and given back when they are not.
#include <GLES2/gl2.h>

#include <algorithm>
#include <cmath>

#include "engine/render/Texture2D.h"
#include "engine/render/gles2/Gles2Renderer.h"

namespace eng {

uint32_t Gles2Renderer::screenCopyFor(const Batch& batch, size_t program, Vertex* remapped, bool& baked) {
    const Vertex* v = batch.vertices;
    // Upright and unturned in the texture too (bl, br, tl, tr).
    if (v[0].y != v[1].y || v[2].y != v[3].y || v[0].x != v[2].x || v[1].x != v[3].x) return 0;
    if (v[0].v != v[1].v || v[2].v != v[3].v || v[0].u != v[2].u || v[1].u != v[3].u) return 0;
    Texture* slot = slotFor(batch.texture);
    if (!slot) return 0;
    const uint64_t source = slot->serial;
    const Rect& vp = getViewportPixels();
    const Size& d = getDesignSize();
    int w = static_cast<int>(std::lround(std::abs(v[1].x - v[0].x) * vp.size.width / d.width));
    int h = static_cast<int>(std::lround(std::abs(v[2].y - v[0].y) * vp.size.height / d.height));
    float texelsWide = std::abs(v[1].u - v[0].u) * static_cast<float>(batch.texture->getPixelsWide());
    float texelsHigh = std::abs(v[2].v - v[0].v) * static_cast<float>(batch.texture->getPixelsHigh());
    // A shaded picture whose effect rides on white vertices looks the same
    // wherever it is drawn: a look it keeps (untinted, say) is kept as a copy
    // of its own and then drawn plainly.
    bool white = true;
    for (int i = 0; i < 4; ++i)
        white = white && v[i].r == 255 && v[i].g == 255 && v[i].b == 255 && v[i].a == 255;
    const bool bakeable = program != 0 && white && programs_[program].uniforms.empty();
    // Otherwise only a picture shown smaller than it is gains from a copy.
    const bool minified = texelsWide * texelsHigh >= 1.2f * static_cast<float>(w) * static_cast<float>(h);
    if (w <= 0 || h <= 0 || (!minified && !bakeable)) return 0;
    if (w > maxTextureSize_ || h > maxTextureSize_) return 0;
    ScreenCopy want;
    want.source = source;
    want.sourceVersion = batch.texture->getVersion();
    want.u0 = std::min(v[0].u, v[1].u);
    want.u1 = std::max(v[0].u, v[1].u);
    want.v0 = std::min(v[0].v, v[2].v);
    want.v1 = std::max(v[0].v, v[2].v);
    want.width = w;
    want.height = h;
    auto find = [&](size_t prog, const uint8_t* effect) -> ScreenCopy* {
        for (ScreenCopy& c : screenCopies_)
            if (c.source == want.source && c.sourceVersion == want.sourceVersion && c.u0 == want.u0 &&
                c.v0 == want.v0 && c.u1 == want.u1 && c.v1 == want.v1 && c.width == w && c.height == h &&
                c.program == prog && std::equal(effect, effect + 4, c.effect))
                return &c;
        return nullptr;
    };
    const uint8_t none[4] = {0, 0, 0, 0};
    // The plain copy, made from the picture itself; every other look is
    // drawn or baked from it, so the picture is needed only once.
    auto plainCopy = [&]() -> ScreenCopy* {
        if (ScreenCopy* plain = find(0, none)) return plain;
        if (screenCopies_.size() >= kMaxScreenCopies) {
            auto oldest = std::min_element(
                screenCopies_.begin(), screenCopies_.end(),
                [](const ScreenCopy& a, const ScreenCopy& b) { return a.lastUsed < b.lastUsed; });
            glDeleteTextures(1, &oldest->texture);
            screenCopies_.erase(oldest);
        }
        const uint32_t from = resident(*slot);
        slot->copiedFrom = true;
        if (!makeScreenCopy(want, from, false)) return nullptr;
        screenCopies_.push_back(want);
        return &screenCopies_.back();
    };
    ScreenCopy* copy = nullptr;
    if (bakeable) {
        const uint32_t uses = noteLook(source, program, v[0].effect);
        copy = find(program, v[0].effect);
        if (!copy && makeRoomFor(uses)) {
            if (ScreenCopy* plain = plainCopy()) {
                plain->lastUsed = frames_;
                ScreenCopy fresh = want;
                fresh.program = program;
                std::copy(v[0].effect, v[0].effect + 4, fresh.effect);
                if (makeScreenCopy(fresh, plain->texture, true)) {
                    screenCopies_.push_back(fresh);
                    copy = &screenCopies_.back();
                }
            }
        }
    }
    baked = copy != nullptr;
    if (!copy) copy = plainCopy();
    if (!copy) return 0;
    copy->lastUsed = frames_;
    // The copy's texture coordinates: the source rectangle stretched to 0..1.
    for (int i = 0; i < 4; ++i) {
        remapped[i] = v[i];
        remapped[i].u = (v[i].u - want.u0) / (want.u1 - want.u0);
        remapped[i].v = (v[i].v - want.v0) / (want.v1 - want.v0);
    }
    return copy->texture;
}

uint32_t Gles2Renderer::noteLook(uint64_t source, size_t program, const uint8_t* effect) {
    auto it = std::find_if(looks_.begin(), looks_.end(), [&](const Look& l) {
        return l.source == source && l.program == program && std::equal(effect, effect + 4, l.effect);
    });
    if (it == looks_.end()) {
        it = looks_.insert(looks_.end(), Look{});
        it->source = source;
        it->program = program;
        std::copy(effect, effect + 4, it->effect);
    }
    // Both halves of a scrolling backdrop count as one frame's draw.
    if (it->lastFrame != frames_) ++it->uses;
    it->lastFrame = frames_;
    return it->uses;
}

uint32_t Gles2Renderer::usesOf(const ScreenCopy& c) const {
    for (const Look& l : looks_)
        if (l.source == c.source && l.program == c.program && std::equal(c.effect, c.effect + 4, l.effect))
            return l.uses;
    return 0;
}

bool Gles2Renderer::makeRoomFor(uint32_t uses) {
    // One place stays for the plain copy, which looks without one need.
    const bool plainHeld = std::any_of(screenCopies_.begin(), screenCopies_.end(),
                                       [](const ScreenCopy& c) { return c.program == 0; });
    if (screenCopies_.size() + (plainHeld ? 0 : 1) < kMaxScreenCopies) return true;
    auto least = screenCopies_.end();
    uint32_t leastUses = UINT32_MAX;
    for (auto it = screenCopies_.begin(); it != screenCopies_.end(); ++it) {
        if (it->program == 0) continue;
        const uint32_t u = usesOf(*it);
        if (u < leastUses) {
            leastUses = u;
            least = it;
        }
    }
    if (least == screenCopies_.end() || leastUses + kBakingMargin >= uses) return false;
    glDeleteTextures(1, &least->texture);
    screenCopies_.erase(least);
    return true;
}

bool Gles2Renderer::makeScreenCopy(ScreenCopy& copy, uint32_t from, bool fromCopy) {
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    GLuint tex = 0, fbo = 0;
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    // Drawn one texel a pixel, so the nearest texel is the right one.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, copy.width, copy.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex, 0);
    bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (ok) {
        // Row 0 of the copy holds the picture's top row, as uploaded
        // textures do, so the same texture coordinates read it upright.
        // Another copy at the same size is read texel for texel.
        const float u0 = fromCopy ? 0.f : copy.u0, u1 = fromCopy ? 1.f : copy.u1;
        const float v0 = fromCopy ? 0.f : copy.v0, v1 = fromCopy ? 1.f : copy.v1;
        Vertex v[4] = {{-1, -1, 255, 255, 255, 255, u0, v0},
                       {1, -1, 255, 255, 255, 255, u1, v0},
                       {-1, 1, 255, 255, 255, 255, u0, v1},
                       {1, 1, 255, 255, 255, 255, u1, v1}};
        for (Vertex& corner : v) std::copy(copy.effect, copy.effect + 4, corner.effect);
        glDisable(GL_SCISSOR_TEST);
        glDisable(GL_BLEND);
        glViewport(0, 0, copy.width, copy.height);
        const Program& prog = programs_[copy.program];
        glUseProgram(prog.id);
        glUniform4f(prog.projection, 1.f, 1.f, 0.f, 0.f);
        glUniform1i(prog.texture, 0);
        glBindTexture(GL_TEXTURE_2D, from);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizeof v), v, GL_STREAM_DRAW);
        glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, nullptr);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    glDeleteFramebuffers(1, &fbo);
    // Back to the frame's own state.
    if (!(boundBlend_.src == GL_ONE && boundBlend_.dst == GL_ZERO)) glEnable(GL_BLEND);
    const Rect& vp = getViewportPixels();
    glViewport(static_cast<GLint>(vp.origin.x), static_cast<GLint>(vp.origin.y),
               static_cast<GLsizei>(vp.size.width), static_cast<GLsizei>(vp.size.height));
    if (scissorOn_) glEnable(GL_SCISSOR_TEST);
    boundProgram_ = SIZE_MAX;
    boundTexture_ = UINT32_MAX;
    if (!ok || glGetError() != GL_NO_ERROR) {
        glDeleteTextures(1, &tex);
        return false;
    }
    copy.texture = tex;
    return true;
}

void Gles2Renderer::releaseOldScreenCopies() {
    // Uses fade, so a look the game no longer shows gives its copy up.
    for (Look& l : looks_) l.uses /= 2;
    looks_.erase(std::remove_if(looks_.begin(), looks_.end(), [](const Look& l) { return l.uses == 0; }),
                 looks_.end());
    // A copy not drawn for ten seconds belongs to a picture gone, resized
    // or no longer tinted that way.
    auto old = [this](const ScreenCopy& c) { return frames_ - c.lastUsed > 600; };
    for (ScreenCopy& c : screenCopies_)
        if (old(c)) glDeleteTextures(1, &c.texture);
    screenCopies_.erase(std::remove_if(screenCopies_.begin(), screenCopies_.end(), old), screenCopies_.end());
}

}  // namespace eng
