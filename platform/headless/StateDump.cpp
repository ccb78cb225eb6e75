#include "platform/headless/StateDump.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/WorldBoard.h"
#include "engine/base/ParseReal.h"
#include "engine/scene/Label.h"
#include "engine/scene/Scene.h"
#include "engine/store/KeyValueStore.h"

namespace platform {

namespace {

// The shortest decimal text that reads back as `value`, as std::to_chars
// writes it. The browser build's library has no floating-point to_chars:
// there the fewest significant digits that read back are searched for; a
// correctly rounded printf makes that the same text.
char* shortestText(char* buffer, size_t size, float value) {
#ifdef __EMSCRIPTEN__
    // For 0.1f the tries are 5, 3, 2 and 1 digits; each reads back, so the search ends at 1.
    int low = 1, high = 9;  // nine digits always read back
    while (low < high) {
        const int digits = (low + high) / 2;
        std::snprintf(buffer, size, "%.*g", digits, static_cast<double>(value));
        if (std::strtof(buffer, nullptr) == value)
            high = digits;
        else
            low = digits + 1;
    }
    // Printed once more because the last try may have been a count that failed, leaving the wrong
    // text in the buffer.
    const int length = std::snprintf(buffer, size, "%.*g", low, static_cast<double>(value));
    return buffer + length;
#else
    // to_chars writes no terminator, so the returned end is the only mark of where the text stops.
    auto [end, ec] = std::to_chars(buffer, buffer + size, value);
    return ec == std::errc() ? end : nullptr;
#endif
}

}  // namespace

// The short text is read back as a double because the JSON library prints doubles: 0.1f widened
// directly would show its extra digits, while the double nearest to "0.1" prints as 0.1.
nlohmann::json jsonFloat(float value) {
    if (!std::isfinite(value)) return nullptr;  // JSON has no spelling for these
    char buffer[64];
    char* end = shortestText(buffer, sizeof buffer, value);
    if (!end) return static_cast<double>(value);
    double shortest = 0;
    eng::parseReal(buffer, end, shortest);
    return shortest;
}

nlohmann::json dumpStore() {
    nlohmann::json store = nlohmann::json::object();
    for (const auto& [key, value] : eng::KeyValueStore::getInstance()->entries()) {
        // The player's key is a secret, and a waiting send holds a whole replay.
        if (key == WorldBoard::kPlayerKeyKey) {
            store[key] = "(kept)";
            continue;
        }
        if (key.rfind(WorldBoard::kSendPrefix, 0) == 0) {
            store[key] = "(a game waiting to be sent)";
            continue;
        }
        std::visit(
            [&, &k = key](auto v) {
                using T = decltype(v);
                if constexpr (std::is_same_v<T, float>) {
                    store[k] = jsonFloat(v);
                } else {
                    store[k] = v;
                }
            },
            value);
    }
    return store;
}

namespace {

// Treats 255 as 1 and rounds to the nearest step: 255 with 255 stays 255, and 200 with 100 gives
// 20127 / 255 = 78. The product is an int, so it cannot overflow a byte.
uint8_t multiply(uint8_t a, uint8_t b) {
    return static_cast<uint8_t>((a * b + 127) / 255);
}

// Sorts a copy, so taking a dump leaves the scene's own child list as it was.
std::vector<eng::Node*> inDrawingOrder(const eng::Node* node) {
    std::vector<eng::Node*> children = node->getChildren();
    std::stable_sort(children.begin(), children.end(), [](const eng::Node* a, const eng::Node* b) {
        if (a->getLocalZOrder() != b->getLocalZOrder()) return a->getLocalZOrder() < b->getLocalZOrder();
        return a->getOrderOfArrival() < b->getOrderOfArrival();
    });
    return children;
}

// `toScene` maps this node's parent space into the scene's space.
void collectLabels(const eng::Node* node, const eng::AffineTransform& toScene, bool ancestorsVisible,
                   nlohmann::json& out) {
    // The node's own transform applies first and the ancestors' after it; the product is the
    // `toScene` of its children.
    const eng::AffineTransform nodeToScene = toScene.concat(node->getNodeToParentTransform());
    // Visibility is only noted, not used to prune: a label under a hidden node is still listed,
    // with "visible" false.
    const bool visible = ancestorsVisible && node->isVisible();
    if (auto* label = dynamic_cast<const eng::Label*>(node)) {
        const eng::Size size = label->getContentSize();
        const eng::Rect box = nodeToScene.applyToRect(eng::Rect(0, 0, size.width, size.height));
        const eng::Color4B text = label->getTextColor();
        const eng::Color3B tint = label->getDisplayedColor();
        nlohmann::json entry;
        entry["text"] = label->getString();
        entry["x"] = jsonFloat(box.getMidX());
        entry["y"] = jsonFloat(box.getMidY());
        entry["w"] = jsonFloat(box.size.width);
        entry["h"] = jsonFloat(box.size.height);
        entry["anchor"] = {jsonFloat(label->getAnchorPoint().x), jsonFloat(label->getAnchorPoint().y)};
        entry["color"] = {multiply(text.r, tint.r), multiply(text.g, tint.g), multiply(text.b, tint.b)};
        entry["visible"] = visible;
        entry["opacity"] = label->getDisplayedOpacity();
        out.push_back(std::move(entry));
    }
    // Runs for labels too, since a label may have children of its own.
    for (const eng::Node* child : inDrawingOrder(node)) collectLabels(child, nodeToScene, visible, out);
}

}  // namespace

// No scene gives an empty array, so callers get the same JSON type either way.
nlohmann::json dumpLabels(const eng::Scene* scene) {
    nlohmann::json labels = nlohmann::json::array();
    if (!scene) return labels;
    // The scene's own transform is left out: its children's positions are
    // already scene coordinates.
    for (const eng::Node* child : inDrawingOrder(scene)) {
        collectLabels(child, eng::AffineTransform::identity(), scene->isVisible(), labels);
    }
    return labels;
}

}  // namespace platform
