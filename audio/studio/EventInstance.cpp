/*
 * Turns the game's calls on an instance into commands posted to the StudioSystem, and keeps the
 * current parameter values on this side. Values set before a start are only stored and travel with
 * the Start command; while the instance plays, each change is posted by itself. Parameter objects
 * hold just an owner and an index, and forward to the instance.
 */
#include "audio/studio/EventInstance.h"

#include <algorithm>

#include "audio/studio/EventDescription.h"
#include "audio/studio/StudioSystem.h"
#include "engine/base/Log.h"

namespace studio {

void Parameter::setValue(float value) {
    owner_->setParameterAt(index_, value);
}

float Parameter::getValue() const {
    return owner_->values_[index_];
}

const std::string& Parameter::getName() const {
    return owner_->desc_->parameters()[index_].name;
}

EventInstance::EventInstance(StudioSystem* system, const EventDescription* desc, uint32_t handle)
    : system_(system), desc_(desc), handle_(handle) {
    const auto& ps = desc->parameters();
    for (int i = 0; i < kMaxEventParams; ++i) {
        // These point back at this object, so copying or moving it would leave them aimed at the
        // old one.
        params_[i].owner_ = this;
        params_[i].index_ = i;
        values_[i] = i < static_cast<int>(ps.size()) ? ps[i].defaultValue : 0.0f;
    }
}

void EventInstance::start() {
    if (released_) return;
    playing_ = true;
    // Gives each start its own number, so restarts under the same handle can be told apart.
    ++serial_;
    Command c;
    c.type = CommandType::Start;
    c.handle = handle_;
    c.serial = serial_;
    c.desc = desc_;
    c.params = values_;
    c.value = place_;
    system_->post(c);
}

void EventInstance::stop(StopMode mode) {
    if (!playing_) return;
    Command c;
    c.type = CommandType::Stop;
    c.handle = handle_;
    c.fade = mode == StopMode::AllowFadeOut;
    system_->post(c);
}

void EventInstance::release() {
    if (released_) return;
    released_ = true;
    // No member may be touched after this call.
    if (!playing_) system_->destroyInstance(handle_);  // deletes this
}

Parameter* EventInstance::getParameter(const std::string& name) {
    const int index = desc_->parameterIndex(name);
    if (index < 0 || index >= kMaxEventParams) {
        eng::logOnce("audio:param:" + desc_->getPath() + ":" + name,
                     "audio: sound event '" + desc_->getPath() + "' has no parameter '" + name + "'");
        return nullptr;
    }
    return &params_[index];
}

void EventInstance::setParameterAt(int index, float value) {
    const ParameterDesc& p = desc_->parameters()[index];
    // With a range of 0 to 1, setting 1.5 stores and sends 1.
    value = std::clamp(value, p.min, p.max);
    values_[index] = value;
    if (!playing_) return;
    Command c;
    c.type = CommandType::SetParam;
    c.handle = handle_;
    c.index = static_cast<uint8_t>(index);
    c.value = value;
    system_->post(c);
}

}  // namespace studio
