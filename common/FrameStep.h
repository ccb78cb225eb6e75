#pragma once
// The game counts frames, not real time: every per-frame step adds this many
// seconds to its timers and moves by speed times this, whatever the frame
// really took. It is 0.01666 rather than 1/60 because the game was tuned with
// that sum: sixty steps make 0.9996 s, safely below a whole second, so a timer
// of n seconds tested with `>` passes on step 60 n + 1 without hanging on how
// 1/60 happens to round. The engine's 1/60 s frame interval is real time and a
// different thing.
inline constexpr double kFrameStepPrecise = 0.01666;
// The same step in single precision, for the timers; a few movements work in
// double precision and take kFrameStepPrecise.
inline constexpr float kFrameStep = static_cast<float>(kFrameStepPrecise);
static_assert(kFrameStep == 0.01666f, "the float step must be the literal the timers were tuned with");
