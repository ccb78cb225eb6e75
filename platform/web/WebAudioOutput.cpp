/*
 * Carries mixed sound from the game to the page's audio functions, found as optional members of
 * Module. Each bridge looks for its function first, so where the page has not set it the call does
 * nothing or gives 0. An instance submits sound only between a successful open and close, while
 * the static calls go straight to the page whether or not an output is open.
 */
#include "platform/web/WebAudioOutput.h"

#include <emscripten.h>

#include <memory>

#include "audio/AudioPlatform.h"
#include "audio/studio/Recipe.h"

namespace {

// js/quillop-audio.js does the work; these only reach it.
EM_JS(int, webAudioOpen, (int rate), { return Module.quillopAudioOpen ? Module.quillopAudioOpen(rate) : 0; });

EM_JS(void, webAudioClose, (), {
    if (Module.quillopAudioClose) Module.quillopAudioClose();
});

// The script gets a byte address in the program's memory and a frame count, not a JavaScript
// array.
EM_JS(void, webAudioSubmit, (const float* interleaved, int frames), {
    if (Module.quillopAudioSubmit) Module.quillopAudioSubmit(interleaved, frames);
});

EM_JS(void, webAudioResume, (), {
    if (Module.quillopAudioResume) Module.quillopAudioResume();
});

EM_JS(void, webAudioVisible, (int visible), {
    if (Module.quillopAudioVisible) Module.quillopAudioVisible(!!visible);
});

EM_JS(int, webAudioQueueFrames, (), { return Module.quillopAudioTarget ? Module.quillopAudioTarget() : 0; });

EM_JS(int, webAudioTakeLate, (), { return Module.quillopAudioTakeLate ? Module.quillopAudioTakeLate() : 0; });

}  // namespace

namespace platform {

WebAudioOutput::~WebAudioOutput() {
    close();
}

// The render callback and its user pointer go unused, because pulls() is false and the sound comes
// through submit(). A positive answer means opened, 0 no audio (also when the page has no open
// function), and a negative one a wrong sample rate.
bool WebAudioOutput::open(RenderFn, void*, std::string& error) {
    const int opened = webAudioOpen(studio::kSampleRate);
    if (opened <= 0) {
        error = opened < 0 ? "the browser's audio runs at another sample rate than 48 kHz"
                           : "this browser has no Web Audio";
        return false;
    }
    open_ = true;
    return true;
}

// The flag makes a repeated close harmless, such as the destructor's after an explicit one.
void WebAudioOutput::close() {
    if (!open_) return;
    open_ = false;
    webAudioClose();
}

int WebAudioOutput::bufferFrames() const {
    return webAudioQueueFrames();
}

std::string WebAudioOutput::describe() const {
    return "Web Audio (" + std::to_string(bufferFrames()) + " frames queued)";
}

void WebAudioOutput::submit(const float* interleaved, int frames) {
    if (open_) webAudioSubmit(interleaved, frames);
}

void WebAudioOutput::userGesture() {
    webAudioResume();
}

int WebAudioOutput::takeStepsToLetGo() {
    return webAudioTakeLate();
}

void WebAudioOutput::pageHidden() {
    webAudioVisible(0);
}

void WebAudioOutput::pageShown() {
    webAudioVisible(1);
}

void registerWebAudioOutput() {
    audioSetOutputFactory(
        []() -> std::unique_ptr<studio::AudioOutput> { return std::make_unique<WebAudioOutput>(); });
}

}  // namespace platform
