#include "engine/base/Ref.h"

#include <algorithm>

namespace eng {

Ref::~Ref() = default;

void Ref::release() {
    if (refCount_ == 0) return;  // a double release would otherwise free twice
    if (--refCount_ == 0) delete this;
}

Ref* Ref::autorelease() {
    AutoreleasePool::instance().add(this);
    return this;
}

AutoreleasePool& AutoreleasePool::instance() {
    // Never destroyed: draining at process exit would run node destructors
    // after the caches they release into are gone.
    static AutoreleasePool* pool = new AutoreleasePool();
    return *pool;
}

void AutoreleasePool::clear() {
    // Releasing may create and autorelease new objects; they wait for the
    // next round. The two buffers swap so a drained frame allocates nothing.
    if (clearing_) return;  // a destructor draining the pool again waits for the next round
    clearing_ = true;
    draining_.swap(objects_);
    for (Ref* object : draining_) object->release();
    draining_.clear();
    clearing_ = false;
}

bool AutoreleasePool::contains(const Ref* object) const {
    return std::find(objects_.begin(), objects_.end(), object) != objects_.end();
}

}  // namespace eng
