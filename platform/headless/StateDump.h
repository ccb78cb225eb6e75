#pragma once
// The pieces of the state dump that do not need the frame runner, so tools
// and tests can take them from any scene.
#include <nlohmann/json.hpp>

namespace eng {
class Scene;
}

namespace platform {

// A float written with the fewest digits that read back as the same float
// (0.1f -> 0.1, not 0.10000000149011612), the same on every run.
nlohmann::json jsonFloat(float value);

// Every stored key, typed: bools as true/false, ints as integers, floats as
// numbers with a fraction part.
nlohmann::json dumpStore();

// Every label of `scene`, in tree order: depth first, a node before its
// children, children in drawing order (z-order, ties in order of addition).
// Geometry is in the scene's coordinates: the label's content rectangle is
// taken through the transforms of the label and of each ancestor below the
// scene, and "x"/"y" are the centre of the resulting axis-aligned box,
// "w"/"h" its size. "color" is the text colour multiplied by the label's
// displayed node colour; "visible" holds when the label and every ancestor
// are visible; "opacity" is the displayed opacity.
nlohmann::json dumpLabels(const eng::Scene* scene);

}  // namespace platform
