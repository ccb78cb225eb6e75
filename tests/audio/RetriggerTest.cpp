// A drum retriggered before it has died away carries on from the level that
// is heard: the boss theme's tom fill, where ghost notes at half velocity
// alternate with full ones, steps no more from one sample to the next than a
// single clean hit of the same tom does (a jump of the envelope from one
// velocity to the other steps eight times as far).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "audio/studio/MusicVoice.h"
#include "audio/studio/Recipe.h"

namespace {

// The boss theme's own tom, alone in a song that plays `pattern` once a bar.
studio::Song tomSong(const std::string& pattern) {
    std::ifstream in(std::string(QUILLOP_SOURCE_DIR) + "/assets/Audio/Mobile/MasterBank.bank");
    const nlohmann::json bank = nlohmann::json::parse(in);
    nlohmann::json tom;
    for (const auto& e : bank["events"]) {
        if (e["name"] != "BossMusic") continue;
        for (const auto& t : e["song"]["tracks"]) {
            if (t["name"] == "drums2") tom = t["kit"]["T"];
        }
    }
    EXPECT_FALSE(tom.is_null()) << "the boss theme has its tom";
    const nlohmann::json song = {{"bpm", 164},
                                 {"echo", {{"feedback", 0.0}}},
                                 {"tracks", {{{"name", "toms"}, {"kind", "drums"}, {"kit", {{"T", tom}}}}}},
                                 {"sections", {{"A", {{"chords", "C"}, {"patterns", {{"toms", pattern}}}}}}},
                                 {"order", {"A"}}};
    std::vector<std::string> errors;
    studio::Song s = studio::parseSong(song, {}, errors, "toms");
    EXPECT_TRUE(errors.empty()) << errors.front();
    return s;
}

// The largest step between neighbouring samples of the left channel over
// one bar.
float largestStep(const studio::Song& song) {
    auto voice = std::make_unique<studio::MusicVoice>();
    const float params[studio::kMaxEventParams] = {};
    voice->start(song, params, 1);
    const int bar = static_cast<int>(std::lround(4 * 60.0 / 164.0 * studio::kSampleRate));
    float worst = 0.0f, last = 0.0f;
    for (int done = 0; done < bar; done += studio::kBlock) {
        float l[studio::kBlock] = {}, r[studio::kBlock] = {};
        voice->render(l, r, studio::kBlock);
        for (float s : l) {
            worst = std::max(worst, std::fabs(s - last));
            last = s;
        }
    }
    return worst;
}

}  // namespace

TEST(AudioRetrigger, TomFillStepsNoMoreThanOneCleanHit) {
    const float clean = largestStep(tomSong("T . . . . . . . . . . . . . . ."));
    const float fill = largestStep(tomSong(". . . . . . . . T t T t T T T T"));
    ASSERT_GT(clean, 0.0f);
    EXPECT_LE(fill, 1.5f * clean) << "a retrigger jumps where the tone should carry on";
}
