#include <gtest/gtest.h>

#include <filesystem>

#include "MediaTestSupport.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Label.h"

namespace {

using eng::Label;
using eng::Rect;
using eng::TextHAlignment;

constexpr const char* kFontSource = "/usr/share/fonts/truetype/comfortaa/Comfortaa-Bold.ttf";
constexpr const char* kFont = "Fonts/Jellee-Roman.ttf";

class LabelTest : public mediatest::MediaTest {
protected:
    void SetUp() override {
        MediaTest::SetUp();
        std::filesystem::create_directories(path("Fonts"));
        std::filesystem::copy_file(kFontSource, path(kFont));
    }
    static int lineCount(const Label& l) {
        std::vector<float> baselines;
        for (const auto& g : l.getLayout().glyphs) {
            if (g.outline) continue;
            float y = g.quad.getMinY();
            bool seen = false;
            for (float b : baselines) seen = seen || std::abs(b - y) < 0.6f * l.getTTFFontSize();
            if (!seen) baselines.push_back(y);
        }
        return static_cast<int>(baselines.size());
    }
    static float inkLeft(const Label& l) {
        float x = 1e9f;
        for (const auto& g : l.getLayout().glyphs) x = std::min(x, g.quad.getMinX());
        return x;
    }
};

TEST_F(LabelTest, SizeFollowsTheTextAndTheFont) {
    Label* one = Label::createWithTTF("W", kFont, 10);
    Label* many = Label::createWithTTF("WWWW", kFont, 10);
    Label* big = Label::createWithTTF("WWWW", kFont, 20);
    ASSERT_TRUE(one && many && big);
    EXPECT_EQ(one->getAnchorPoint(), eng::Vec2(0.5f, 0.5f));
    EXPECT_GT(one->getContentSize().width, 3.f);
    EXPECT_NEAR(many->getContentSize().width, 4 * one->getContentSize().width, 0.01f);
    EXPECT_NEAR(big->getContentSize().width, 2 * many->getContentSize().width, 0.05f);
    // One line is as high as the font's line, a little over its size.
    EXPECT_GT(one->getContentSize().height, 10.f);
    EXPECT_LT(one->getContentSize().height, 16.f);
    EXPECT_NEAR(big->getContentSize().height, 2 * many->getContentSize().height, 0.05f);
    // The bounding box is the laid-out box, under the node's transform.
    many->setScale(2);
    EXPECT_NEAR(many->getBoundingBox().size.width, 2 * many->getContentSize().width, 1e-3f);
    // Glyph boxes stay inside the label box horizontally.
    for (const auto& g : many->getLayout().glyphs) {
        EXPECT_GE(g.quad.getMinX(), -0.5f);
        EXPECT_LE(g.quad.getMaxX(), many->getContentSize().width + 0.5f);
    }
    float w = many->getContentSize().width;
    many->setString("WWWWWWWW");
    EXPECT_GT(many->getContentSize().width, w);
    EXPECT_EQ(many->getStringLength(), 8);
}

TEST_F(LabelTest, WrapsWordsAtTheMaximumLineWidth) {
    const std::string text = "alpha beta gamma delta epsilon zeta eta theta";
    Label* l = Label::createWithTTF(text, kFont, 6);
    float oneLine = l->getContentSize().height;
    EXPECT_EQ(lineCount(*l), 1);
    l->setMaxLineWidth(40);
    EXPECT_LE(l->getContentSize().width, 40.f);
    EXPECT_GE(lineCount(*l), 3);
    EXPECT_NEAR(l->getContentSize().height, lineCount(*l) * oneLine, 0.01f);
    // Line breaks in the text start new lines; an empty line counts.
    Label* p = Label::createWithTTF("a\n\nb", kFont, 6);
    EXPECT_NEAR(p->getContentSize().height, 3 * oneLine, 0.01f);
    EXPECT_EQ(p->getStringLength(), 2);
    // A word longer than the line breaks between letters instead of overflowing.
    Label* w = Label::createWithTTF("abcdefghijklmnopqrstuvwxyz", kFont, 6);
    w->setMaxLineWidth(20);
    EXPECT_LE(w->getContentSize().width, 20.f);
    EXPECT_GT(lineCount(*w), 1);
    // A caption's trailing space keeps its room (values are placed right
    // after it); at a wrap point the space takes none.
    Label* caption = Label::createWithTTF("Level: ", kFont, 6);
    Label* bare = Label::createWithTTF("Level:", kFont, 6);
    EXPECT_GT(caption->getContentSize().width, bare->getContentSize().width);
}

TEST_F(LabelTest, AlignmentPlacesShortLinesInTheBox) {
    auto make = [&](TextHAlignment a) {
        Label* l = Label::createWithTTF("a long first line\nhi", kFont, 8, eng::Size(), a);
        const auto& glyphs = l->getLayout().glyphs;
        // The two glyphs of "hi" are the last ones.
        return std::pair{glyphs[glyphs.size() - 2].quad.getMinX(), l->getContentSize().width};
    };
    auto [left, wl] = make(TextHAlignment::Left);
    auto [centre, wc] = make(TextHAlignment::Center);
    auto [right, wr] = make(TextHAlignment::Right);
    EXPECT_FLOAT_EQ(wl, wc);
    EXPECT_FLOAT_EQ(wl, wr);
    EXPECT_LT(left, 2.f);
    EXPECT_GT(centre, left + 10.f);
    EXPECT_GT(right, centre + 10.f);
}

TEST_F(LabelTest, OutlineStrikethroughAndLetterColours) {
    Label* l = Label::createWithTTF("ab c", kFont, 8);
    float plain = l->getContentSize().width;
    size_t letters = l->getLayout().glyphs.size();
    EXPECT_EQ(letters, 3u);  // no quad for the space
    l->enableOutline({128, 128, 128, 255}, 1);
    ASSERT_TRUE(l->hasOutline());
    // The outline widens the box by its width on each side.
    EXPECT_NEAR(l->getContentSize().width, plain + 2, 0.25f);
    int outlines = 0, fills = 0;
    for (const auto& g : l->getLayout().glyphs) (g.outline ? outlines : fills)++;
    EXPECT_EQ(outlines, 3);
    EXPECT_EQ(fills, 3);
    // Outline quads are larger than the letters they surround.
    const auto& gl = l->getLayout().glyphs;
    EXPECT_TRUE(gl[0].outline);
    EXPECT_GT(gl[0].quad.size.width, gl[1].quad.size.width);
    EXPECT_EQ(gl[0].letterIndex, gl[1].letterIndex);
    EXPECT_EQ(gl.back().letterIndex, 3);  // "c", after the space

    EXPECT_TRUE(l->getLayout().strikeLines.empty());
    l->enableStrikethrough();
    ASSERT_EQ(l->getLayout().strikeLines.size(), 1u);
    Rect bar = l->getLayout().strikeLines[0];
    EXPECT_GT(bar.size.width, 0.8f * plain);
    EXPECT_GT(bar.getMidY(), 1.f);
    EXPECT_LT(bar.getMidY(), l->getContentSize().height - 1.f);

    l->setLetterColor(1, {255, 0, 0});
    EXPECT_EQ(l->getLetterColor(1), eng::Color3B(255, 0, 0));
    EXPECT_EQ(l->getLetterColor(0), eng::Color3B::white());
    l->clearLetterColors();
    EXPECT_EQ(l->getLetterColor(1), eng::Color3B::white());
}

TEST_F(LabelTest, GlyphsAreRasterizedOnceIntoASharedAtlas) {
    Label* a = Label::createWithTTF("Score 123", kFont, 8);
    Label* b = Label::createWithTTF("321 erocS", kFont, 8);
    eng::Texture2D* atlas = a->getLayout().atlas;
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(b->getLayout().atlas, atlas);
    // Rasterized at the content scale: a capital is several pixels high.
    EXPECT_GT(a->getLayout().glyphs[0].uv.size.height * atlas->getPixelsHigh(), 8 * kScale * 0.5f);
    // Premultiplied white coverage.
    bool covered = false;
    const auto& px = atlas->getPixels();
    for (size_t i = 0; i < px.size(); i += 4) {
        ASSERT_EQ(px[i], px[i + 3]);
        covered = covered || px[i + 3] == 255;
    }
    EXPECT_TRUE(covered);
    uint32_t version = atlas->getVersion();
    for (int i = 0; i < 100; ++i) a->setString(i % 2 ? "123 Score" : "Score 3 2 1 S");
    EXPECT_EQ(atlas->getVersion(), version);
    // An outline is another atlas.
    Label* c = Label::createWithTTF("Score", kFont, 8);
    c->enableOutline({0, 0, 0, 255}, 1);
    EXPECT_NE(c->getLayout().atlas, atlas);
}

TEST_F(LabelTest, PreparedGlyphsLeaveNothingToRasterizeForLabelsMadeLater) {
    // Outlined at a size no other test uses, so the atlas starts empty here.
    Label::prepareGlyphs(kFont, 7.5f, 1, "0123456789.");
    Label* first = Label::createWithTTF("0", kFont, 7.5f);
    first->enableOutline({0, 0, 0, 255}, 1);
    eng::Texture2D* atlas = first->getLayout().atlas;
    ASSERT_NE(atlas, nullptr);
    const uint32_t version = atlas->getVersion();
    Label* later = Label::createWithTTF("", kFont, 7.5f);
    later->enableOutline({0, 0, 0, 255}, 1);
    later->setString("9.876.543.210");
    EXPECT_EQ(later->getLayout().atlas, atlas);
    EXPECT_EQ(atlas->getVersion(), version) << "no glyph was drawn into the atlas after the preparation";
}

TEST_F(LabelTest, TextIsReadAsUtf8) {
    Label* l = Label::createWithTTF("caf\xC3\xA9 \xE2\x82\xAC", kFont, 8);
    EXPECT_EQ(l->getStringLength(), 6);
    // A broken sequence still lays out.
    Label* bad = Label::createWithTTF("a\xC3", kFont, 8);
    EXPECT_EQ(bad->getStringLength(), 2);
    EXPECT_GT(bad->getContentSize().width, 0.f);
}

TEST_F(LabelTest, MissingFontUsesFallbackMetricsAndLogsOnce) {
    const std::string font = unique("Fonts/Nope.otf");
    Label* l = Label::createWithTTF("Hello", font, 10);
    Label* m = Label::createWithTTF("Hello world", font, 10);
    ASSERT_TRUE(l && m);
    EXPECT_EQ(logLinesWith(font), 1);
    EXPECT_NEAR(l->getContentSize().width, 5 * 6.f, 0.01f);
    EXPECT_GT(l->getContentSize().height, 10.f);
    EXPECT_GT(m->getContentSize().width, l->getContentSize().width);
    // Letters still show, as boxes.
    EXPECT_EQ(l->getLayout().glyphs.size(), 5u);
    EXPECT_NE(l->getLayout().atlas, nullptr);
    // A file that is no font is the same as a missing one.
    write("Fonts/junk.ttf", "not a font at all");
    Label* j = Label::createWithTTF("Hi", "Fonts/junk.ttf", 10);
    EXPECT_NEAR(j->getContentSize().width, 12.f, 0.01f);
    EXPECT_EQ(logLinesWith("Fonts/junk.ttf"), 1);
}

TEST_F(LabelTest, DimensionsFixTheBoxAndAlignInside) {
    Label* l = Label::createWithTTF("hi", kFont, 8, eng::Size(100, 40), TextHAlignment::Right,
                                    eng::TextVAlignment::Bottom);
    EXPECT_EQ(l->getContentSize(), eng::Size(100, 40));
    EXPECT_GT(inkLeft(*l), 80.f);
    float lowest = 1e9f;
    for (const auto& g : l->getLayout().glyphs) lowest = std::min(lowest, g.quad.getMinY());
    EXPECT_LT(lowest, 8.f);
}

}  // namespace
