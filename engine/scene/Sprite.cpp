#include "engine/scene/Sprite.h"

#include <algorithm>

#include "engine/Director.h"
#include "engine/base/Log.h"
#include "engine/render/Texture2D.h"

namespace eng {

namespace {

// What a missing frame or image shows: big enough to notice, small enough
// not to cover the screen.
constexpr Size kPlaceholderSize{10.f, 10.f};

float contentScale() {
    float s = Director::getInstance()->getContentScaleFactor();
    return s > 0.f ? s : 1.f;
}

// Normalised texture range of [p0, p1) pixels on an axis of `extent` pixels.
// A range past the texture (a one-pixel image stretched into a bar) samples
// the middle of the texels instead, so the stretch stays clean.
void axisUV(float p0, float p1, float extent, float& t0, float& t1) {
    if (extent <= 0.f) {
        t0 = t1 = 0.f;
        return;
    }
    if (extent <= 1.f || p0 < 0.f || p1 > extent) {
        float c0 = std::clamp(p0, 0.f, extent - 1.f) + 0.5f;
        float c1 = std::clamp(p1 - 1.f, 0.f, extent - 1.f) + 0.5f;
        t0 = c0 / extent;
        t1 = c1 / extent;
        return;
    }
    t0 = p0 / extent;
    t1 = p1 / extent;
}

}  // namespace

// Hands a freshly initialised sprite to the autorelease pool, or drops it.
Sprite* Sprite::finish(Sprite* s, bool ok) {
    if (!ok) {
        delete s;
        return nullptr;
    }
    s->autorelease();
    return s;
}

Sprite* Sprite::create() {
    return createAutoreleased<Sprite>();
}

Sprite* Sprite::create(const std::string& imageFile) {
    auto* s = new Sprite();
    return finish(s, s->initWithFile(imageFile));
}

Sprite* Sprite::create(const std::string& imageFile, const Rect& rectInPoints) {
    Sprite* s = create(imageFile);
    if (s) s->setTextureRect(rectInPoints);
    return s;
}

Sprite* Sprite::createWithSpriteFrameName(const std::string& frameName) {
    auto* s = new Sprite();
    return finish(s, s->initWithSpriteFrameName(frameName));
}

Sprite* Sprite::createWithSpriteFrame(SpriteFrame* frame) {
    auto* s = new Sprite();
    return finish(s, s->initWithSpriteFrame(frame));
}

Sprite* Sprite::createWithTexture(Texture2D* texture) {
    auto* s = new Sprite();
    return finish(s, s->initWithTexture(texture, texture ? Rect(Vec2(), texture->getContentSize()) : Rect()));
}

bool Sprite::init() {
    if (!Node::init()) return false;
    setAnchorPoint({0.5f, 0.5f});
    return true;
}

Sprite::~Sprite() {
    if (frame_) frame_->release();
    if (texture_) texture_->release();
}

bool Sprite::initWithFile(const std::string& imageFile) {
    if (!init()) return false;
    Texture2D* tex = TextureCache::getInstance()->addImage(imageFile);  // logs a missing file
    if (tex == Texture2D::placeholder()) {
        usePlaceholder("");
        return true;
    }
    applyTexture(tex, Rect(Vec2(), tex->getContentSize()));
    return true;
}

bool Sprite::initWithSpriteFrameName(const std::string& frameName) {
    if (!init()) return false;
    setSpriteFrame(frameName);
    return true;
}

bool Sprite::initWithSpriteFrame(SpriteFrame* frame) {
    if (!init()) return false;
    if (!frame) {
        usePlaceholder("<null frame>");
        return true;
    }
    setSpriteFrame(frame);
    return true;
}

bool Sprite::initWithTexture(Texture2D* texture, const Rect& rectInPoints) {
    if (!init()) return false;
    applyTexture(texture, rectInPoints);
    return true;
}

void Sprite::applyTexture(Texture2D* texture, const Rect& rectInPoints) {
    if (!texture) {
        usePlaceholder("<null texture>");
        return;
    }
    if (texture != texture_) {
        texture->retain();
        if (texture_) texture_->release();
        texture_ = texture;
    }
    if (frame_) {
        frame_->release();
        frame_ = nullptr;
    }
    frameName_.clear();
    placeholder_ = texture == Texture2D::placeholder();
    setTextureRect(rectInPoints);
}

void Sprite::usePlaceholder(const std::string& missingName) {
    if (!missingName.empty())
        logOnce("frame:" + missingName,
                "missing sprite frame \"" + missingName + "\": showing the placeholder");
    Texture2D* ph = Texture2D::placeholder();
    if (texture_ != ph) {
        ph->retain();
        if (texture_) texture_->release();
        texture_ = ph;
    }
    if (frame_) {
        frame_->release();
        frame_ = nullptr;
    }
    placeholder_ = true;
    useTextureRect_ = false;
    textureRect_ = Rect(Vec2(), kPlaceholderSize);
    setContentSize(kPlaceholderSize);
}

void Sprite::setSpriteFrame(const std::string& frameName) {
    // Animations switch frames by name every few steps: the same name again
    // costs nothing.
    if (frameName == frameName_ && !useTextureRect_ && (frame_ || placeholder_)) return;
    SpriteFrame* frame = SpriteFrameCache::getInstance()->getSpriteFrameByName(frameName);
    frameName_ = frameName;
    if (!frame) {
        usePlaceholder(frameName);
        return;
    }
    setSpriteFrame(frame);
    frameName_ = frameName;
}

void Sprite::setSpriteFrame(SpriteFrame* frame) {
    if (!frame) {
        usePlaceholder("<null frame>");
        return;
    }
    if (frame != frame_) {
        frame->retain();
        if (frame_) frame_->release();
        frame_ = frame;
    }
    frameName_.clear();
    Texture2D* tex = frame->getTexture() ? frame->getTexture() : Texture2D::placeholder();
    if (tex != texture_) {
        tex->retain();
        if (texture_) texture_->release();
        texture_ = tex;
    }
    // A sheet whose PNG is missing keeps its frames on the placeholder.
    placeholder_ = tex == Texture2D::placeholder();
    useTextureRect_ = false;
    float scale = contentScale();
    const Rect& r = frame->getRectInPixels();
    textureRect_ = Rect(r.origin / scale, r.size * (1.f / scale));
    setContentSize(frame->getOriginalSize());
}

void Sprite::setTextureRect(const Rect& rectInPoints) {
    useTextureRect_ = true;
    textureRect_ = rectInPoints;
    setContentSize(rectInPoints.size);
}

Sprite::Quad Sprite::getQuad() const {
    Quad q;
    const Size& cs = contentSize_;
    float x0 = 0.f, y0 = 0.f, w = cs.width, h = cs.height;
    // Texture corners (left, top, right, bottom) in normalised coordinates,
    // rows from the top of the image.
    float u0 = 0.f, v0 = 0.f, u1 = 1.f, v1 = 1.f;
    bool rotated = false;
    const float scale = contentScale();

    if (frame_ && !useTextureRect_) {
        const Rect& r = frame_->getRectInPixels();
        Size orig = frame_->getOriginalSize();
        w = r.size.width / scale;
        h = r.size.height / scale;
        Vec2 off = frame_->getOffsetInPixels() / scale;
        // The trimmed rectangle sits centred in the original, moved by the offset.
        x0 = (orig.width - w) * 0.5f + off.x;
        y0 = (orig.height - h) * 0.5f + off.y;
        if (!placeholder_ && texture_) {
            float tw = static_cast<float>(texture_->getPixelsWide());
            float th = static_cast<float>(texture_->getPixelsHigh());
            rotated = frame_->isRotated();
            float rw = rotated ? r.size.height : r.size.width;
            float rh = rotated ? r.size.width : r.size.height;
            u0 = r.origin.x / tw;
            v0 = r.origin.y / th;
            u1 = (r.origin.x + rw) / tw;
            v1 = (r.origin.y + rh) / th;
        }
    } else if (useTextureRect_ && texture_ && !placeholder_) {
        float tw = static_cast<float>(texture_->getPixelsWide());
        float th = static_cast<float>(texture_->getPixelsHigh());
        const Rect& r = textureRect_;
        axisUV(r.origin.x * scale, (r.origin.x + r.size.width) * scale, tw, u0, u1);
        axisUV(r.origin.y * scale, (r.origin.y + r.size.height) * scale, th, v0, v1);
    }

    // Corners in node space: bl, br, tl, tr.
    float left = x0, right = x0 + w, bottom = y0, top = y0 + h;
    if (flippedX_) {
        left = cs.width - (x0 + w);
        right = cs.width - x0;
    }
    if (flippedY_) {
        bottom = cs.height - (y0 + h);
        top = cs.height - y0;
    }
    q.pos[0] = {left, bottom};
    q.pos[1] = {right, bottom};
    q.pos[2] = {left, top};
    q.pos[3] = {right, top};

    // Texture coordinates of the sprite's own corners before flipping.
    Vec2 bl, br, tl, tr;
    if (!rotated) {
        bl = {u0, v1};
        br = {u1, v1};
        tl = {u0, v0};
        tr = {u1, v0};
    } else {
        // Packed turned a quarter clockwise: the sprite's left column runs
        // along the region's top row, from right to left.
        bl = {u0, v0};
        br = {u0, v1};
        tl = {u1, v0};
        tr = {u1, v1};
    }
    if (flippedX_) {
        std::swap(bl, br);
        std::swap(tl, tr);
    }
    if (flippedY_) {
        std::swap(bl, tl);
        std::swap(br, tr);
    }
    q.uv[0] = bl;
    q.uv[1] = br;
    q.uv[2] = tl;
    q.uv[3] = tr;
    return q;
}

}  // namespace eng
