#pragma once
// What the files of the action family share: how an action is made, and how
// near its duration a step counts as having reached it.
namespace eng::actiondetail {

// Frame deltas are floats; a step that lands within a microsecond of the
// duration completes on that frame instead of one frame late.
constexpr double kTimeEpsilon = 1e-6;

// Actions are handed out autoreleased, as nodes are.
template <class T>
T* make() {
    T* a = new T();
    a->autorelease();
    return a;
}

}  // namespace eng::actiondetail
