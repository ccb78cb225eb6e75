#pragma once
// 16-bit PCM WAV file of the mixed output (--audio-out). The header is brought
// up to date every second, so a run that is killed still leaves a valid file.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace studio {

class WavWriter {
public:
    WavWriter() = default;
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;
    ~WavWriter();

    bool open(const std::string& path, int sampleRate, int channels, std::string& error);
    void write(const float* interleaved, int frames);
    void close();
    bool isOpen() const { return file_ != nullptr; }
    uint64_t framesWritten() const { return frames_; }
    const std::string& path() const { return path_; }

private:
    void writeHeader();

    std::FILE* file_ = nullptr;
    std::string path_;
    int rate_ = 48000;
    int channels_ = 2;
    uint64_t frames_ = 0;
    uint64_t framesAtHeader_ = 0;
    std::vector<int16_t> scratch_;
};

}  // namespace studio
