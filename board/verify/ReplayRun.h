#pragma once
// The verifier child's work: plays a replay with the game's own headless
// simulation, to the outcome `quillop --replay` reaches, and reports what the first
// game in it came to. Runs inside the limits Verifier sets; talks only JSON.
#include <nlohmann/json.hpp>
#include <string>

namespace board {

// {"ended": bool, "end": "gameover"|"bossBeaten"|"", "score", "level",
//  "stage", "mode": "story"|"infinity", "frames", "startLevel",
//  "developer": bool, "auto": bool, "games": N} or {"error": "..."}.
// `simulationOnly` leaves out the drawing and the sound, which cost more
// than half of a run and change nothing of the outcome; false plays it as
// `quillop --headless --replay` does.
nlohmann::json playReplay(const std::string& replayPath, const std::string& assetDir,
                          bool simulationOnly = true);

// main() of `quillop-board --verify-child REPLAY ASSETS`: the result on fd 3.
int verifyChildMain(int argc, char** argv);

}  // namespace board
