// Actions that do their one thing when reached: a call-back, hide, show, remove.
#include "engine/action/ActionSupport.h"
#include "engine/action/Actions.h"
#include "engine/scene/Node.h"

namespace eng {

using actiondetail::make;

CallFunc* CallFunc::create(std::function<void()> fn) {
    auto* a = make<CallFunc>();
    a->initWithDuration(0.f);
    a->fn_ = std::move(fn);
    return a;
}
void CallFunc::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // Each start arms the call again, so a restarted action calls once per run.
    called_ = false;
}
void CallFunc::update(float) {
    if (called_) return;
    // Set before the call, so an update made from inside fn_ returns at once instead of calling
    // again.
    called_ = true;
    if (fn_) fn_();
}
Action* CallFunc::clone() const {
    return create(fn_);
}

Hide* Hide::create() {
    return make<Hide>();
}
void Hide::update(float) {
    // Needs no flag like CallFunc's: a repeated update only sets the same value again.
    if (target_) target_->setVisible(false);
}
Action* Hide::clone() const {
    return create();
}

Show* Show::create() {
    return make<Show>();
}
void Show::update(float) {
    if (target_) target_->setVisible(true);
}
Action* Show::clone() const {
    return create();
}

RemoveSelf* RemoveSelf::create() {
    return make<RemoveSelf>();
}
void RemoveSelf::update(float) {
    // Stands last, so no member of the action is read after the removal.
    if (target_) target_->removeFromParentAndCleanup(true);
}
Action* RemoveSelf::clone() const {
    return create();
}

}  // namespace eng
