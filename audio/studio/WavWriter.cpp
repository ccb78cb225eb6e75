/*
 * Streams interleaved float audio to disk as 16-bit WAV, with a header that is rewritten as the
 * file grows. A successful open() writes a header for zero frames, write() appends samples and
 * renews the header once a second's worth of frames has gathered, and close() renews it a last
 * time. The open file handle is the state they all turn on: while it is null, write() and close()
 * do nothing.
 */
#include "audio/studio/WavWriter.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "engine/base/LittleEndian.h"

namespace studio {

WavWriter::~WavWriter() {
    close();
}

bool WavWriter::open(const std::string& path, int sampleRate, int channels, std::string& error) {
    close();
    file_ = std::fopen(path.c_str(), "wb");
    if (!file_) {
        error = "cannot write the audio file '" + path + "': " + std::strerror(errno);
        return false;
    }
    path_ = path;
    rate_ = sampleRate;
    channels_ = channels;
    frames_ = framesAtHeader_ = 0;
    writeHeader();
    return true;
}

void WavWriter::writeHeader() {
    unsigned char h[44];
    // Caps the sizes so that 36 + dataBytes fits in 32 bits: stereo stops at 1073741814 frames, or
    // 4294967256 bytes.
    const uint64_t maxFrames = (0xffffffffull - 36) / (2ull * static_cast<unsigned>(channels_));
    const uint32_t dataBytes = static_cast<uint32_t>(std::min(frames_, maxFrames) * 2 * channels_);
    std::memcpy(h, "RIFF", 4);
    eng::putLe32(h + 4, 36 + dataBytes);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    eng::putLe32(h + 16, 16);
    eng::putLe16(h + 20, 1);  // PCM
    eng::putLe16(h + 22, static_cast<uint16_t>(channels_));
    eng::putLe32(h + 24, static_cast<uint32_t>(rate_));
    eng::putLe32(h + 28, static_cast<uint32_t>(rate_ * channels_ * 2));
    eng::putLe16(h + 32, static_cast<uint16_t>(channels_ * 2));
    eng::putLe16(h + 34, 16);
    std::memcpy(h + 36, "data", 4);
    eng::putLe32(h + 40, dataBytes);
    const long end = std::ftell(file_);
    std::fseek(file_, 0, SEEK_SET);
    std::fwrite(h, 1, sizeof(h), file_);
    // On the first call end is 0 and the position must stay at 44, just past the header; later
    // calls return to the end so that samples are appended.
    if (end > 44) std::fseek(file_, end, SEEK_SET);
    std::fflush(file_);
    framesAtHeader_ = frames_;
}

void WavWriter::write(const float* interleaved, int frames) {
    if (!file_ || frames <= 0) return;
    const size_t n = static_cast<size_t>(frames) * static_cast<size_t>(channels_);
    scratch_.resize(n);
    for (size_t i = 0; i < n; ++i) {
        const float v = std::clamp(interleaved[i], -1.0f, 1.0f);
        // Full scale is symmetric: -1.0 becomes -32767, never -32768.
        scratch_[i] = static_cast<int16_t>(std::lrint(v * 32767.0f));
    }
    // Little-endian hosts only write the samples as they are.
    std::fwrite(scratch_.data(), sizeof(int16_t), n, file_);
    frames_ += static_cast<uint64_t>(frames);
    if (frames_ - framesAtHeader_ >= static_cast<uint64_t>(rate_)) writeHeader();
}

void WavWriter::close() {
    if (!file_) return;
    // Covers the last part-second, which write() has not yet put in the header.
    writeHeader();
    std::fclose(file_);
    file_ = nullptr;
}

}  // namespace studio
