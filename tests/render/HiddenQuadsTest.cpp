// What lies wholly under the opaque interiors of later quads is left out,
// and an opaque picture is drawn only where nothing opaque covers it; the
// picture must be the one drawn in full.
#include <array>

#include "RenderFixture.h"

namespace rendertest {
namespace {

using eng::Rect;

std::array<eng::Vertex, 4> corners(const Rect& r, uint8_t a = 255) {
    return {eng::Vertex{r.getMinX(), r.getMinY(), a, a, a, a, 0.f, 1.f},
            eng::Vertex{r.getMaxX(), r.getMinY(), a, a, a, a, 1.f, 1.f},
            eng::Vertex{r.getMinX(), r.getMaxY(), a, a, a, a, 0.f, 0.f},
            eng::Vertex{r.getMaxX(), r.getMaxY(), a, a, a, a, 1.f, 0.f}};
}

class HiddenQuads : public RenderFixture {};

// The same frame with and without the covers must give the same pixels:
// parts of the backdrop tile without gaps, and nothing that shows is lost.
TEST_F(HiddenQuads, ThePictureIsTheOneDrawnInFull) {
    eng::Texture2D* picture = solidTexture(338, 600, 30, 160, 60, 255);
    eng::Texture2D* opaque = solidTexture(8, 8, 200, 40, 40, 255);
    eng::Texture2D* glass = solidTexture(8, 8, 0, 0, 100, 128);
    const Rect covers[] = {Rect(0, 280, 169, 20), Rect(20.4f, 30.7f, 41.3f, 50.9f), Rect(35, 60, 50, 50),
                           Rect(100, 0, 69, 300)};
    std::vector<uint8_t> frames[2];
    double fill[2] = {0, 0};
    renderer().setCountFill(true);
    for (int pass = 0; pass < 2; ++pass) {
        begin();
        auto bg = corners(Rect(0, 0, 169, 300));
        renderer().drawOpaqueQuad(picture, nullptr, bg.data());
        // Under the covers, partly and wholly.
        quad(glass, nullptr, Rect(25, 40, 10, 10));
        quad(glass, nullptr, Rect(55, 70, 40, 60));
        for (const Rect& r : covers) {
            quad(opaque, nullptr, r);
            if (pass == 1) renderer().markCovered(r);
        }
        quad(glass, nullptr, Rect(10, 10, 150, 150));
        end();
        fill[pass] = renderer().getLastFrameStats().fill;
        int w = 0, h = 0;
        ASSERT_TRUE(renderer().readPixels(frames[pass], w, h));
    }
    EXPECT_EQ(differingBytes(frames[0], frames[1]), 0u);
    // Less was drawn for it: the backdrop in parts, the hidden glass left out.
    EXPECT_LT(fill[1], fill[0] - 0.3);
}

// A bar's fill drawn right after its back hides all of the back or one end
// of it, too thin for the grid's cells to see: what is left is drawn exactly.
TEST_F(HiddenQuads, ABarsFillHidesItsBackEdgeForEdge) {
    const Rect back(20.3f, 100.7f, 22.5f, 1.5f);
    const struct {
        const char* what;
        Rect fill;
    } cases[] = {
        {"full", back},
        {"half from the left", Rect(back.origin.x, back.origin.y, 11.25f, back.size.height)},
        {"a third from the right", Rect(back.getMaxX() - 7.5f, back.origin.y, 7.5f, back.size.height)},
        {"standing up, its lower half", Rect(60.1f, 40.2f, 1.5f, 11.f)},
    };
    eng::Texture2D* black = solidTexture(1, 1, 0, 0, 0, 255);
    eng::Texture2D* red = solidTexture(1, 1, 255, 0, 0, 255);
    eng::Texture2D* ground = solidTexture(8, 8, 30, 160, 60, 255);
    renderer().setCountFill(true);
    const double screen = 169.0 * 300.0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const bool standing = c.fill.size.width < c.fill.size.height;
        const Rect bar = standing ? Rect(60.1f, 40.2f, 1.5f, 22.f) : back;
        std::vector<uint8_t> frames[2];
        double fill[2] = {0, 0};
        for (int pass = 0; pass < 2; ++pass) {
            begin();
            // An opaque picture, which so little covered is drawn whole.
            auto bg = corners(Rect(0, 0, 169, 300));
            renderer().drawOpaqueQuad(ground, nullptr, bg.data());
            quad(black, nullptr, bar);
            if (pass == 1) renderer().markCovered(bar);
            quad(red, nullptr, c.fill);
            if (pass == 1) renderer().markCovered(c.fill);
            end();
            fill[pass] = renderer().getLastFrameStats().fill;
            int w = 0, h = 0;
            ASSERT_TRUE(renderer().readPixels(frames[pass], w, h));
        }
        EXPECT_EQ(differingBytes(frames[0], frames[1]), 0u);
        const double hidden = static_cast<double>(c.fill.size.width) * c.fill.size.height / screen;
        EXPECT_NEAR(fill[1], fill[0] - hidden, 1e-6);
    }
}

// A quad little covered is drawn whole, as cutting it costs triangles and
// ragged edges, unless what is left makes only a few parts: the bar across
// the top with its gauge.
TEST_F(HiddenQuads, AQuadLittleCoveredIsCutOnlyIntoAFewParts) {
    const Rect top(0, 260, 169, 40);
    struct Case {
        const char* what;
        std::vector<Rect> gauges;
        bool cut;
    } cases[] = {
        {"one gauge", {Rect(60.3f, 270.2f, 40.f, 8.f)}, true},
        {"one gauge at its end", {Rect(140.f, 265.f, 29.f, 30.f)}, true},
        {"three gauges apart",
         {Rect(10.f, 270.f, 20.f, 8.f), Rect(70.f, 270.f, 20.f, 8.f), Rect(130.f, 270.f, 20.f, 8.f)},
         false},
    };
    eng::Texture2D* bar = solidTexture(1, 1, 40, 40, 40, 255);
    eng::Texture2D* gauge = solidTexture(1, 1, 250, 120, 0, 255);
    renderer().setCountFill(true);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> frames[2];
        double fill[2] = {0, 0};
        for (int pass = 0; pass < 2; ++pass) {
            begin();
            quad(bar, nullptr, top);
            for (const Rect& g : c.gauges) {
                quad(gauge, nullptr, g);
                if (pass == 1) renderer().markCovered(g);
            }
            end();
            fill[pass] = renderer().getLastFrameStats().fill;
            int w = 0, h = 0;
            ASSERT_TRUE(renderer().readPixels(frames[pass], w, h));
        }
        EXPECT_EQ(differingBytes(frames[0], frames[1]), 0u);
        double covered = 0;
        for (const Rect& g : c.gauges)
            covered += static_cast<double>(g.size.width) * g.size.height / (169.0 * 300.0);
        if (c.cut) {
            // The grid's cells wholly under the gauge, most of it.
            EXPECT_LT(fill[1], fill[0] - 0.6 * covered);
            EXPECT_GE(fill[1], fill[0] - covered - 1e-9);
        } else {
            EXPECT_NEAR(fill[1], fill[0], 1e-9);
        }
    }
}

}  // namespace
}  // namespace rendertest
