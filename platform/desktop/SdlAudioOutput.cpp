#include "platform/desktop/SdlAudioOutput.h"

#include <dlfcn.h>

#include <cstring>
#include <memory>

#include "audio/AudioPlatform.h"
#include "audio/studio/Recipe.h"

namespace platform {

SdlAudioOutput::~SdlAudioOutput() {
    close();
}

namespace {

// The sound library behind SDL's ALSA driver prints its own lines for every
// step of a failed probe (eight on a machine without a sound card); the game
// says what it means in one line of its own. The library is loaded here
// first only to hand it a quiet error handler; SDL's later load of it finds
// the same copy. Where it is missing there is nothing to quiet.
void ignoreSoundLibraryError(const char*, int, const char*, int, const char*, ...) {}

void quietSoundLibrary() {
    static bool done = false;
    if (done) return;
    done = true;
    void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL);
    if (!alsa) return;
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    using SetHandler = int (*)(Handler);
    auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler"));
    if (set) set(&ignoreSoundLibraryError);
}

}  // namespace

bool SdlAudioOutput::open(RenderFn render, void* user, std::string& error) {
    quietSoundLibrary();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        error = std::string("no sound device (SDL audio: ") + SDL_GetError() + ")";
        return false;
    }
    subsystem_ = true;
    render_ = render;
    user_ = user;
    SDL_AudioSpec want{};
    want.freq = studio::kSampleRate;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = kBufferFrames;
    want.callback = &SdlAudioOutput::callback;
    want.userdata = this;
    // No allowed changes: SDL converts if the card wants another format, so
    // the mixer always sees 48 kHz stereo float.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have_, 0);
    if (device_ == 0) {
        error = std::string("cannot open the sound device (SDL audio: ") + SDL_GetError() + ")";
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        subsystem_ = false;
        return false;
    }
    if (const char* d = SDL_GetCurrentAudioDriver()) driver_ = d;
    SDL_PauseAudioDevice(device_, 0);
    return true;
}

void SdlAudioOutput::close() {
    // Each step has its own guard, so closing twice or after a failed open does nothing more.
    if (device_ != 0) {
        SDL_CloseAudioDevice(device_);  // waits for the callback to return
        device_ = 0;
    }
    if (subsystem_) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        subsystem_ = false;
    }
}

std::string SdlAudioOutput::describe() const {
    return "SDL audio (" + (driver_.empty() ? std::string("?") : driver_) + ", " +
           std::to_string(bufferFrames()) + " frames per buffer)";
}

void SdlAudioOutput::callback(void* userdata, Uint8* stream, int len) {
    auto* self = static_cast<SdlAudioOutput*>(userdata);
    // SDL counts bytes, the mixer stereo frames of two floats: 4096 bytes / 8 = 512 frames.
    const int frames = len / static_cast<int>(2 * sizeof(float));
    if (!self->render_) {
        std::memset(stream, 0, static_cast<size_t>(len));
        return;
    }
    self->render_(self->user_, reinterpret_cast<float*>(stream), frames);
}

void registerSdlAudioOutput() {
    audioSetOutputFactory(
        []() -> std::unique_ptr<studio::AudioOutput> { return std::make_unique<SdlAudioOutput>(); });
}

namespace {

// The desktop binary always offers its sound card; headless runs ignore it.
const bool kRegistered = (registerSdlAudioOutput(), true);

}  // namespace

}  // namespace platform
