/*
 * Turns text into glyph quads and strikethrough bars in node space, measured with a font atlas
 * that other labels may share. Setters that affect measurement store their value and call refresh,
 * which lays out at once and takes the box as content size; letter and text colours stay outside
 * the layout. Drawing data is read through getLayout, which lays out again if the atlas has
 * changed generation since. initWithTTF has to run before the setters, as it creates the state
 * they use.
 */
#include "engine/scene/Label.h"

#include <algorithm>

#include "engine/render/Texture2D.h"
#include "engine/text/FontAtlas.h"
#include "engine/text/Utf8.h"

namespace eng {

struct Label::Impl {
    std::shared_ptr<FontAtlas> atlas;
    // Atlas generation the current layout was made with; a mismatch means its texture coordinates
    // are stale.
    uint32_t generation = 0;
    // Decoded form of text_. Layout reads only this, so the two must change together.
    std::vector<char32_t> codePoints;
    Size box;
    // Scratch of the layout pass, kept to avoid reallocating on every change.
    struct Line {
        // Half-open range into codePoints. It may still hold spaces before a wrap point that width
        // leaves out.
        size_t begin, end;
        float width;
    };
    std::vector<Line> lines;
};

Label* Label::createWithTTF(const std::string& text, const std::string& fontFile, float fontSize,
                            const Size& dimensions, TextHAlignment hAlign, TextVAlignment vAlign) {
    auto* label = new Label();
    if (!label->initWithTTF(text, fontFile, fontSize, dimensions, hAlign, vAlign)) {
        delete label;
        return nullptr;
    }
    label->autorelease();
    return label;
}

bool Label::initWithTTF(const std::string& text, const std::string& fontFile, float fontSize,
                        const Size& dimensions, TextHAlignment hAlign, TextVAlignment vAlign) {
    if (!Node::init()) return false;
    setAnchorPoint({0.5f, 0.5f});
    impl_ = std::make_shared<Impl>();
    text_ = text;
    impl_->codePoints = decodeUtf8(text_);
    fontFile_ = fontFile;
    // A size of zero or less becomes 1. prepareGlyphs clamps the same way, so both ask for the
    // same atlas.
    fontSize_ = fontSize > 0.f ? fontSize : 1.f;
    dimensions_ = dimensions;
    hAlign_ = hAlign;
    vAlign_ = vAlign;
    reloadFont();
    refresh();
    return true;
}

void Label::prepareGlyphs(const std::string& fontFile, float fontSize, int outlineWidthInPoints,
                          const std::string& text) {
    if (auto atlas =
            FontAtlas::get(fontFile, fontSize > 0.f ? fontSize : 1.f, std::max(0, outlineWidthInPoints)))
        atlas->prepare(text);
}

Label::~Label() = default;

// Follow with refresh: the old layout was measured with the previous atlas, and comparing
// generations can't reveal a swap.
void Label::reloadFont() {
    impl_->atlas = FontAtlas::get(fontFile_, fontSize_, outlineWidth_);
    // relayout dereferences the atlas unchecked, so a font that fails to load is replaced here.
    if (!impl_->atlas) impl_->atlas = FontAtlas::fallback(fontSize_);
}

// The content size is set only here; a relayout started by getLayout leaves it alone.
void Label::refresh() {
    relayout();
    setContentSize(impl_->box);
}

void Label::setString(const std::string& text) {
    if (text == text_) return;
    text_ = text;
    impl_->codePoints = decodeUtf8(text_);
    refresh();
}

int Label::getStringLength() const {
    int n = 0;
    for (char32_t c : impl_->codePoints)
        if (c != U'\n') ++n;
    return n;
}

void Label::setTTFFontSize(float size) {
    if (size <= 0.f || size == fontSize_) return;
    fontSize_ = size;
    reloadFont();
    refresh();
}

void Label::setTextColor(const Color4B& c) {
    textColor_ = c;
}

void Label::enableOutline(const Color4B& color, int widthInPoints) {
    // Stored before the early return, so a change of colour alone takes effect without a new
    // layout.
    outlineColor_ = color;
    int w = std::max(0, widthInPoints);
    if (w == outlineWidth_) return;
    outlineWidth_ = w;
    reloadFont();
    refresh();
}

void Label::disableOutline() {
    if (outlineWidth_ == 0) return;
    outlineWidth_ = 0;
    reloadFont();
    refresh();
}

void Label::enableStrikethrough(bool on) {
    if (on == strikethrough_) return;
    strikethrough_ = on;
    refresh();
}

// Keeps one entry per index, overwriting on repeat. Entries survive setString, so a colour belongs
// to a position, not to a character.
void Label::setLetterColor(int letterIndex, const Color3B& c) {
    for (auto& [index, color] : letterColors_) {
        if (index == letterIndex) {
            color = c;
            return;
        }
    }
    letterColors_.emplace_back(letterIndex, c);
}

void Label::clearLetterColors() {
    letterColors_.clear();
}

Color3B Label::getLetterColor(int letterIndex) const {
    for (const auto& [index, color] : letterColors_)
        if (index == letterIndex) return color;
    return Color3B::white();
}

void Label::setMaxLineWidth(float width) {
    // Clamped before the comparison, so a negative width on a label that doesn't wrap changes
    // nothing.
    width = std::max(0.f, width);
    if (width == maxLineWidth_) return;
    maxLineWidth_ = width;
    refresh();
}

void Label::setDimensions(float width, float height) {
    dimensions_ = Size(std::max(0.f, width), std::max(0.f, height));
    refresh();
}

void Label::setAlignment(TextHAlignment h) {
    hAlign_ = h;
    refresh();
}

void Label::setAlignment(TextHAlignment h, TextVAlignment v) {
    hAlign_ = h;
    vAlign_ = v;
    refresh();
}

void Label::setLineSpacing(float points) {
    lineSpacing_ = points;
    refresh();
}

const Label::Layout& Label::getLayout() const {
    // Another label may have grown the shared atlas since: only the
    // normalised coordinates move, the size stays.
    if (layoutDirty_ || (impl_->atlas && impl_->generation != impl_->atlas->generation())) relayout();
    return layout_;
}

void Label::relayout() const {
    Impl& im = *impl_;
    FontAtlas& atlas = *im.atlas;
    const std::vector<char32_t>& cps = im.codePoints;
    layout_.glyphs.clear();
    layout_.strikeLines.clear();
    layout_.atlas = atlas.texture();

    // Every glyph first, so the atlas has its final size before any
    // normalised coordinate is taken.
    for (char32_t c : cps)
        if (c != U'\n') atlas.glyph(c);

    auto advance = [&](char32_t c) { return atlas.glyph(c).advance; };
    auto isSpace = [](char32_t c) { return c == U' ' || c == U'\t'; };
    // A fixed box width takes precedence over the maximum line width; with both 0, lines break
    // only at newlines.
    const float wrapWidth = dimensions_.width > 0.f ? dimensions_.width : maxLineWidth_;

    // Lines: paragraphs split at line breaks, then greedily filled word by
    // word; a word longer than the line breaks between letters.
    im.lines.clear();
    size_t p = 0;
    // The <= lets a trailing newline produce a last empty line: "a\n" has size 2, and p = 2 still
    // gets its pass.
    while (p <= cps.size()) {
        size_t paraEnd = p;
        while (paraEnd < cps.size() && cps[paraEnd] != U'\n') ++paraEnd;
        size_t b = p;
        bool first = true;
        // `first` gives an empty paragraph its one zero-width line.
        while (first || b < paraEnd) {
            first = false;
            float w = 0.f;
            size_t e = b, lastSpace = SIZE_MAX;
            while (e < paraEnd) {
                float adv = advance(cps[e]);
                // Spaces never force a break, and e > b keeps at least one letter on a line
                // however narrow the width, so the loop always advances. The small tolerance
                // absorbs rounding when text fits exactly.
                if (wrapWidth > 0.f && !isSpace(cps[e]) && e > b && w + adv > wrapWidth + 1e-3f) break;
                if (isSpace(cps[e])) lastSpace = e;
                w += adv;
                ++e;
            }
            size_t lineEnd = e, next = e;
            // Back up to the last space, which is dropped. With width 50 and advances of 10, "abcd
            // efgh" stops at e = 5, ends the line at 4 and resumes at 5. A space at the line's
            // start doesn't count, as breaking there would leave an empty line.
            if (e < paraEnd && lastSpace != SIZE_MAX && lastSpace > b) {
                lineEnd = lastSpace;
                next = lastSpace + 1;
            }
            // Spaces at a wrap point take no room; a paragraph's own trailing
            // spaces do, so "Level: " followed by a value label reads right.
            size_t trimmed = lineEnd;
            if (lineEnd < paraEnd)
                while (trimmed > b && isSpace(cps[trimmed - 1])) --trimmed;
            float width = 0.f;
            for (size_t i = b; i < trimmed; ++i) width += advance(cps[i]);
            im.lines.push_back({b, lineEnd, width});
            if (next < paraEnd)
                while (next < paraEnd && isSpace(cps[next])) ++next;
            b = next;
        }
        p = paraEnd + 1;
    }
    // The loop gives empty text one line too; dropping it leads to the n == 0 case below.
    if (cps.empty()) im.lines.clear();

    const float pad = atlas.outlinePadding();
    const float lineH = atlas.lineHeight();
    float textW = 0.f;
    for (const auto& l : im.lines) textW = std::max(textW, l.width);
    const size_t n = im.lines.size();
    // Spacing goes between lines only: three lines of 20 with spacing 5 make 70. The test on n
    // also keeps the unsigned n - 1 from wrapping.
    float textH = n ? n * lineH + (n - 1) * lineSpacing_ : 0.f;
    // An empty label keeps the height of one line, so it can be placed.
    if (n == 0) textH = lineH;
    const float innerW = dimensions_.width > 0.f ? dimensions_.width : textW;
    const float innerH = dimensions_.height > 0.f ? dimensions_.height : textH;
    // Outline padding is added outside even fixed dimensions: width 100 with pad 2 gives a box of
    // 104.
    im.box = Size(innerW + 2.f * pad, innerH + 2.f * pad);

    // y grows upwards, so this is the text's top edge. With pad 2, innerH 100 and textH 40 it is
    // 102 for Top, 72 for Center and 42 for Bottom.
    float blockTop = pad + innerH;
    if (dimensions_.height > 0.f) {
        if (vAlign_ == TextVAlignment::Center) blockTop = pad + (innerH + textH) * 0.5f;
        if (vAlign_ == TextVAlignment::Bottom) blockTop = pad + textH;
    }
    // The glyphs' extent sits centred in its line box.
    const float baselineFromTop = (lineH + atlas.ascender() + atlas.descender()) * 0.5f;

    // Letter indices run over the whole text, line breaks excluded.
    std::vector<int>& letterOf = scratchLetters_;
    // Line breaks keep -1, so "ab\nc" maps to 0, 1, -1, 2, the numbering setLetterColor uses.
    letterOf.assign(cps.size(), -1);
    int letter = 0;
    for (size_t i = 0; i < cps.size(); ++i)
        if (cps[i] != U'\n') letterOf[i] = letter++;

    for (size_t li = 0; li < n; ++li) {
        const auto& line = im.lines[li];
        float x = pad;
        if (hAlign_ == TextHAlignment::Center) x = pad + (innerW - line.width) * 0.5f;
        if (hAlign_ == TextHAlignment::Right) x = pad + innerW - line.width;
        const float baseline = blockTop - li * (lineH + lineSpacing_) - baselineFromTop;
        const float lineStart = x;
        for (size_t i = line.begin; i < line.end; ++i) {
            const FontAtlas::GlyphInfo& g = atlas.glyph(cps[i]);
            // A glyph with no bitmap adds no quad but still advances x. A letter's outline quad is
            // pushed before its fill.
            if (g.outlinePixels.size.width > 0) {
                layout_.glyphs.push_back({Rect(x + g.outlineBox.origin.x, baseline + g.outlineBox.origin.y,
                                               g.outlineBox.size.width, g.outlineBox.size.height),
                                          atlas.normalised(g.outlinePixels), letterOf[i], true});
            }
            if (g.fillPixels.size.width > 0) {
                layout_.glyphs.push_back({Rect(x + g.fillBox.origin.x, baseline + g.fillBox.origin.y,
                                               g.fillBox.size.width, g.fillBox.size.height),
                                          atlas.normalised(g.fillPixels), letterOf[i], false});
            }
            x += g.advance;
        }
        if (strikethrough_ && line.width > 0.f) {
            float t = atlas.strikeThickness();
            // Starts from lineStart because x has already moved past the text; half the thickness
            // is subtracted to centre the bar on the strike height.
            layout_.strikeLines.push_back(
                Rect(lineStart, baseline + atlas.strikeY() - t * 0.5f, line.width, t));
        }
    }
    // Recorded last, since the glyph requests above may themselves have changed the atlas
    // generation.
    im.generation = atlas.generation();
    layoutDirty_ = false;
}

}  // namespace eng
