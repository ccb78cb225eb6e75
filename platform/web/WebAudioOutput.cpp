/*
 * Connects the mixer to the browser's audio. The EM_JS functions own the context, the node and a
 * heap buffer, all held in Module.quillopAudio; the class holds the mixer's callback. Sound is
 * pulled: the node's event calls quillop_audio_render, which reaches the open object through
 * gOpen, and the script then splits the result into two channels. While the context is not
 * running, frameTick() does the pulling instead.
 */
#include "platform/web/WebAudioOutput.h"

#include <emscripten.h>

#include <cstring>
#include <memory>
#include <vector>

#include "audio/AudioPlatform.h"
#include "audio/studio/Recipe.h"

namespace {

// The object whose callback render() uses, since a call from JavaScript brings no object along.
// Not owned; close() clears it.
platform::WebAudioOutput* gOpen = nullptr;

// A context at the mixer's rate (the browser resamples for the device), a
// processor node with two outputs, and the buffer it reads from the heap.
// The heap is looked up again after each render: memory may have grown.
EM_JS(int, webAudioOpen, (int frames, int rate), {
    var Context = (typeof AudioContext != 'undefined')         ? AudioContext
                  : (typeof webkitAudioContext != 'undefined') ? webkitAudioContext
                                                               : null;
    if (!Context) return 0;
    var ctx;
    try {
        ctx = new Context({sampleRate : rate, latencyHint : 'interactive'});
    } catch (e) {
        // 0 means no usable audio and -1 a wrong rate; open() turns them into different messages.
        return 0;
    }
    if (ctx.sampleRate != rate) {
        ctx.close();
        return -1;
    }
    var node = ctx.createScriptProcessor(frames, 0, 2);
    var buffer = _malloc(frames * 8);
    node.onaudioprocess = function(event) {
        var left = event.outputBuffer.getChannelData(0);
        var right = event.outputBuffer.getChannelData(1);
        // Never asks for more than the buffer holds: 2048 frames of two 4-byte floats are 16384
        // bytes.
        var n = Math.min(left.length, frames);
        _quillop_audio_render(buffer, n);
        // HEAPF32 counts in floats, so the byte address is divided by 4.
        var mixed = HEAPF32.subarray(buffer >> 2, (buffer >> 2) + 2 * n);
        for (var i = 0; i < n; i++) {
            left[i] = mixed[2 * i];
            right[i] = mixed[2 * i + 1];
        }
    };
    node.connect(ctx.destination);
    Module.quillopAudio = {context : ctx, node : node, buffer : buffer};
    return 1;
});

// The handler goes first so that no event can render into the buffer once it is freed. Clearing
// the entry makes a second call do nothing.
EM_JS(void, webAudioClose, (), {
    var audio = Module.quillopAudio;
    if (!audio) return;
    audio.node.onaudioprocess = null;
    audio.node.disconnect();
    audio.context.close();
    _free(audio.buffer);
    Module.quillopAudio = null;
});

EM_JS(int, webAudioRunning, (), {
    var audio = Module.quillopAudio;
    return audio && audio.context.state == 'running' ? 1 : 0;
});

EM_JS(void, webAudioResume, (), {
    var audio = Module.quillopAudio;
    if (audio && audio.context.state != 'running' && audio.context.state != 'closed') {
        // A refused resume is dropped quietly; the next gesture tries again.
        audio.context.resume().catch(function(){});
    }
});

}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE void quillop_audio_render(float* interleaved, int frames) {
    platform::WebAudioOutput::render(interleaved, frames);
}

namespace platform {

WebAudioOutput::~WebAudioOutput() {
    close();
}

// The callback and gOpen are set only after the context exists, so a failed open leaves the object
// as it was.
bool WebAudioOutput::open(RenderFn render, void* user, std::string& error) {
    const int opened = webAudioOpen(kBufferFrames, studio::kSampleRate);
    if (opened <= 0) {
        error = opened < 0 ? "the browser's audio runs at another sample rate than 48 kHz"
                           : "this browser has no Web Audio";
        return false;
    }
    render_ = render;
    user_ = user;
    open_ = true;
    gOpen = this;
    return true;
}

void WebAudioOutput::close() {
    // Lets the destructor follow an explicit close without closing twice.
    if (!open_) return;
    open_ = false;
    if (gOpen == this) gOpen = nullptr;
    webAudioClose();
}

std::string WebAudioOutput::describe() const {
    return "Web Audio (" + std::to_string(kBufferFrames) + " frames per buffer)";
}

void WebAudioOutput::userGesture() {
    webAudioResume();
}

void WebAudioOutput::frameTick() {
    // Once the context runs, its node asks for the sound itself; mixing here as well would move
    // the mixer ahead of time.
    if (!gOpen || webAudioRunning()) return;
    // Two floats per frame, kept between calls to save an allocation each frame.
    static std::vector<float> dropped(2 * kAudioFramesPerGameFrame);
    render(dropped.data(), kAudioFramesPerGameFrame);
}

void WebAudioOutput::render(float* interleaved, int frames) {
    // The node plays whatever is in the buffer, so with no mixer it has to be filled with silence.
    if (!gOpen || !gOpen->render_) {
        std::memset(interleaved, 0, sizeof(float) * 2 * static_cast<size_t>(frames));
        return;
    }
    gOpen->render_(gOpen->user_, interleaved, frames);
}

// Only tells the audio code how to make the output; no context is created until open() is called.
void registerWebAudioOutput() {
    audioSetOutputFactory(
        []() -> std::unique_ptr<studio::AudioOutput> { return std::make_unique<WebAudioOutput>(); });
}

}  // namespace platform
