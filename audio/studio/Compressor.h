#pragma once
// A feed-forward peak compressor for the effects bus: when a wave of kills
// lands thirty sounds in a second it turns the pile down smoothly instead of
// leaving it to the clipper.
namespace studio {

class Compressor {
public:
    Compressor(float threshold, float ratio, float attackSeconds, float releaseSeconds);
    // Processes n stereo samples in place.
    void process(float* left, float* right, int n);
    // What process() does to its state over n samples of digital silence.
    void processSilence(int n);
    float gainReduction() const { return lastGain_; }

private:
    float threshold_;
    float slope_;  // 1 - 1/ratio
    float attack_;
    float release_;
    float env_ = 0.0f;
    float lastGain_ = 1.0f;
};

}  // namespace studio
