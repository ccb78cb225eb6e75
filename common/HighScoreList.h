#pragma once
// The ten stored high-score entries ("highScoreList0" … "highScoreList9",
// best first), read and written the same way by the game-over scene and the
// high-score panel.
#include <array>
#include <optional>
#include <string>

#include "engine/store/KeyValueStore.h"

class HighScoreList {
public:
    using Entries = std::array<unsigned, 10>;

    static std::string key(int i) { return "highScoreList" + std::to_string(i); }
    // A stored entry as a score. Scores are never negative: a negative value,
    // or one stored as another type, is damage and reads as 0, rather than
    // as four billion at the top of the list.
    static unsigned score(const std::optional<eng::StoreValue>& stored);
    static Entries read(const eng::KeyValueStore& store);
    static Entries read(const eng::KeyValueStore::Transaction& store);
    static void write(eng::KeyValueStore::Transaction& store, const Entries& entries);
    // The list with `score` entered: a score equal to the tenth entry enters,
    // the smallest entry drops out.
    static Entries withScore(const Entries& entries, unsigned score);
};
