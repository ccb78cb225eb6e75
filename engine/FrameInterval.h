#pragma once
// The display's frame interval in real seconds: what the frame loop waits for
// and what a driver without a clock of its own passes as each frame's time.
// The game's timers do not use it; they count frames (common/FrameStep.h).
namespace eng {
inline constexpr float kFrameInterval = 1.f / 60.f;
}  // namespace eng
