/*
 * Tracks one touch by id through its start, previous and current points, which begin equal; the
 * delta covers only the latest move.
 */
#pragma once
#include "engine/base/Ref.h"
#include "engine/base/Types.h"

namespace eng {

// A touch in design points (the GL-style y-up screen coordinates).
class Touch : public Ref {
public:
    Touch(int id, const Vec2& start) : id_(id), start_(start), previous_(start), current_(start) {}
    int getID() const { return id_; }
    Vec2 getLocation() const { return current_; }
    Vec2 getPreviousLocation() const { return previous_; }
    Vec2 getStartLocation() const { return start_; }
    Vec2 getDelta() const { return current_ - previous_; }
    void moveTo(const Vec2& p) {
        // Has to run before current_ is overwritten, otherwise getDelta() would be zero.
        previous_ = current_;
        current_ = p;
    }

private:
    int id_;
    Vec2 start_, previous_, current_;
};

}  // namespace eng
