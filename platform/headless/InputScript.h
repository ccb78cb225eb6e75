#pragma once
// Scripted input for headless runs. One event per line:
//   <frame> touch-began|touch-moved|touch-ended|touch-cancelled <x> <y> [<touch>]
//   <frame> tap|mouse-moved <x> <y>
//   <frame> key-pressed|key-released <KEY>     (the engine's key names:
//                                              LEFT, RIGHT, UP, DOWN, ENTER,
//                                              SPACE, ESCAPE, A..Z, 0..9)
//   <frame> background|foreground
// '#' starts a comment; blank lines are skipped. Frames count from 0, the
// first frame after start-up; coordinates are design points. Lines may come
// in any frame order; events of one frame keep the order of their lines.
// <touch> tells fingers apart (0, the mouse's, when left out). A replay is
// such a script with a header of '#' lines (see Replay).
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/base/Types.h"
#include "engine/input/KeyCode.h"

namespace platform {

struct InputEvent {
    enum class Kind {
        TouchBegan,
        TouchMoved,
        TouchEnded,
        TouchCancelled,
        Tap,
        MouseMoved,
        KeyPressed,
        KeyReleased,
        Background,
        Foreground
    };
    uint64_t frame = 0;
    Kind kind = Kind::Tap;
    eng::Vec2 location;
    eng::KeyCode key = eng::KeyCode::None;
    int touch = 0;
    int line = 0;  // in the script, for messages
};

class InputScript {
public:
    // `fileName` only names the script in messages ("FILE:LINE: message").
    static std::optional<InputScript> parse(const std::string& text, const std::string& fileName,
                                            std::string& error);
    static std::optional<InputScript> load(const std::string& path, std::string& error);
    // The whole file as text, read once (a pipe works), or nullopt with one
    // line in `error`. A file past kMaxFileBytes is refused, not read on.
    static std::optional<std::string> readText(const std::string& path, std::string& error);
    static constexpr size_t kMaxFileBytes = size_t{32} << 20;

    const std::vector<InputEvent>& events() const { return events_; }
    // Hands every event of `frame` to the engine: touches to the director's
    // event dispatcher, keys to its key handler, background/foreground to the
    // application (or to the lifecycle handler, when one is set). Frames
    // must be asked for in increasing order.
    void deliver(uint64_t frame);
    void setLifecycleHandler(std::function<void(bool background)> handler) {
        lifecycle_ = std::move(handler);
    }

private:
    static std::optional<InputScript> parseLines(const std::string& text, const std::string& fileName,
                                                 std::string& error);

    std::vector<InputEvent> events_;
    std::function<void(bool background)> lifecycle_;
    size_t next_ = 0;
    bool touchDown_ = false;
};

}  // namespace platform
