#pragma once
// The verifier child's work: plays a replay with the game's own headless
// simulation, exactly as `quillop --replay` does, and reports what the first
// game in it came to. Runs inside the limits Verifier sets; talks only JSON.
#include <nlohmann/json.hpp>
#include <string>

namespace board {

// {"ended": bool, "end": "gameover"|"bossBeaten"|"", "score", "level",
//  "stage", "mode": "story"|"infinity", "frames", "startLevel",
//  "developer": bool, "auto": bool, "games": N} or {"error": "..."}.
nlohmann::json playReplay(const std::string& replayPath, const std::string& assetDir);

// main() of `quillop-board --verify-child REPLAY ASSETS`: the result on fd 3.
int verifyChildMain(int argc, char** argv);

}  // namespace board
