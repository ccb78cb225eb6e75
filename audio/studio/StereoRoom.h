#pragma once
// A small room for the music: a few damped feedback combs and an all-pass per
// side, tuned apart so that left and right decay differently. Fed with the
// middle of the mix, it gives the field its width while the kick and the bass
// stay dry in the middle.
#include <vector>

namespace studio {

class StereoRoom {
public:
    StereoRoom();
    // Adds the room's answer to n stereo samples, `wet` times the room.
    void process(float* left, float* right, int n, float wet);
    void clear();

private:
    struct Comb {
        std::vector<float> line;
        int pos = 0;
        float damp = 0.0f;
        float run(float x);
    };
    struct AllPass {
        std::vector<float> line;
        int pos = 0;
        float run(float x);
    };
    Comb combs_[2][3];
    AllPass allPass_[2];
};

}  // namespace studio
