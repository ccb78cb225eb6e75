#pragma once
// A mixer bus as the game sees it ("bus:/Music", "bus:/Sound FX").
#include <string>

namespace studio {

class StudioSystem;

class Bus {
public:
    void setVolume(float volume);
    float getVolume() const { return volume_; }
    const std::string& getPath() const { return path_; }
    int index() const { return index_; }

private:
    friend class StudioSystem;
    StudioSystem* system_ = nullptr;
    std::string id_;
    std::string path_;
    int index_ = 1;
    float volume_ = 1.0f;
};

}  // namespace studio
