#pragma once
// A text label from a TTF/OTF font. Glyphs are laid out with the font's real
// metrics (so bounding boxes are true) and rasterized at the content scale.
// Anchor (0.5, 0.5); content size = the laid-out text's box.
#include <memory>
#include <string>
#include <vector>

#include "engine/base/Types.h"
#include "engine/scene/Node.h"

namespace eng {

class Texture2D;

enum class TextHAlignment { Left, Center, Right };
enum class TextVAlignment { Top, Center, Bottom };

class Label : public Node {
public:
    // A missing font is logged once; the label then lays out with a built-in
    // fallback metric and still has a sensible size.
    // Draws the glyphs of `text` for labels of this font, size and outline
    // ahead of time: labels made in the middle of play then rasterize nothing.
    static void prepareGlyphs(const std::string& fontFile, float fontSize, int outlineWidthInPoints,
                              const std::string& text);
    static Label* createWithTTF(const std::string& text, const std::string& fontFile, float fontSize,
                                const Size& dimensions = Size(), TextHAlignment hAlign = TextHAlignment::Left,
                                TextVAlignment vAlign = TextVAlignment::Top);
    bool initWithTTF(const std::string& text, const std::string& fontFile, float fontSize,
                     const Size& dimensions, TextHAlignment hAlign, TextVAlignment vAlign);
    ~Label() override;

    void setString(const std::string& text);
    const std::string& getString() const { return text_; }
    // Number of letters (UTF-8 code points, newlines excluded).
    int getStringLength() const;

    void setTTFFontSize(float size);
    float getTTFFontSize() const { return fontSize_; }
    const std::string& getFontFile() const { return fontFile_; }

    // Text colour (multiplied with the node colour and opacity).
    void setTextColor(const Color4B& c);
    const Color4B& getTextColor() const { return textColor_; }
    void enableOutline(const Color4B& color, int widthInPoints);
    void disableOutline();
    bool hasOutline() const { return outlineWidth_ > 0; }
    const Color4B& getOutlineColor() const { return outlineColor_; }
    int getOutlineWidth() const { return outlineWidth_; }
    void enableStrikethrough(bool on = true);
    bool isStrikethrough() const { return strikethrough_; }
    // Per-letter colour, by letter index (0-based, newlines excluded).
    void setLetterColor(int letterIndex, const Color3B& c);
    void clearLetterColors();

    // Wraps at word boundaries beyond this width (0 = no wrapping).
    void setMaxLineWidth(float width);
    float getMaxLineWidth() const { return maxLineWidth_; }
    void setDimensions(float width, float height);
    void setAlignment(TextHAlignment h);
    void setAlignment(TextHAlignment h, TextVAlignment v);
    TextHAlignment getHorizontalAlignment() const { return hAlign_; }
    void setLineSpacing(float points);

    // Laid-out glyphs for the renderer, in node space (points).
    struct Glyph {
        Rect quad;        // where the glyph bitmap goes
        Rect uv;          // normalised rectangle in the atlas
        int letterIndex;  // for per-letter colour
        bool outline;     // quad of the outline pass
    };
    struct Layout {
        std::vector<Glyph> glyphs;
        std::vector<Rect> strikeLines;  // strikethrough bars in node space
        Texture2D* atlas = nullptr;
    };
    const Layout& getLayout() const;
    Color3B getLetterColor(int letterIndex) const;

    void draw(Renderer& renderer, const AffineTransform& nodeToWorld, uint8_t displayedOpacity) override;
    const char* getTypeName() const override { return "Label"; }

protected:
    Label() = default;
    void relayout() const;
    // Lays out now and takes the laid-out box as the content size.
    void refresh();
    void reloadFont();

    std::string text_;
    std::string fontFile_;
    float fontSize_ = 12.f;
    Size dimensions_;
    TextHAlignment hAlign_ = TextHAlignment::Left;
    TextVAlignment vAlign_ = TextVAlignment::Top;
    Color4B textColor_ = {255, 255, 255, 255};
    Color4B outlineColor_ = {0, 0, 0, 255};
    int outlineWidth_ = 0;
    bool strikethrough_ = false;
    float maxLineWidth_ = 0.f;
    float lineSpacing_ = 0.f;
    std::vector<std::pair<int, Color3B>> letterColors_;
    mutable Layout layout_;
    mutable bool layoutDirty_ = true;
    mutable std::vector<int> scratchLetters_;
    struct Impl;
    std::shared_ptr<Impl> impl_;
};

}  // namespace eng
