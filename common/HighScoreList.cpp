/*
 * Converts the stored high-score entries to and from an array of ten, through the store or a
 * transaction, and works out the list after a new score. withScore changes nothing stored: its
 * result has to be passed to write.
 */
#include "common/HighScoreList.h"

#include <algorithm>
#include <functional>
#include <vector>

unsigned HighScoreList::score(const std::optional<eng::StoreValue>& stored) {
    if (!stored) return 0;
    const int32_t* value = std::get_if<int32_t>(&*stored);
    return value && *value > 0 ? static_cast<unsigned>(*value) : 0u;
}

HighScoreList::Entries HighScoreList::read(const eng::KeyValueStore& store) {
    Entries entries{};
    for (int i = 0; i < 10; ++i) {
        auto it = store.entries().find(key(i));
        // An absent key becomes nullopt and so reads as 0; a store without any entries gives ten
        // zeros.
        entries[static_cast<size_t>(i)] =
            score(it == store.entries().end() ? std::nullopt : std::optional<eng::StoreValue>(it->second));
    }
    return entries;
}

HighScoreList::Entries HighScoreList::read(const eng::KeyValueStore::Transaction& store) {
    Entries entries{};
    for (int i = 0; i < 10; ++i) entries[static_cast<size_t>(i)] = score(store.get(key(i)));
    return entries;
}

void HighScoreList::write(eng::KeyValueStore::Transaction& store, const Entries& entries) {
    for (int i = 0; i < 10; ++i)
        store.setIntegerForKey(key(i), static_cast<int32_t>(entries[static_cast<size_t>(i)]));
}

HighScoreList::Entries HighScoreList::withScore(const Entries& entries, unsigned score) {
    // Relies on the list being sorted best first, so that the tenth entry is the smallest.
    if (score < entries[9]) return entries;
    std::vector<unsigned> list(entries.begin(), entries.end());
    list.push_back(score);
    // Eleven values are sorted and ten kept; equal scores stay as separate entries.
    std::sort(list.begin(), list.end(), std::greater<unsigned>());
    Entries out{};
    std::copy_n(list.begin(), 10, out.begin());
    return out;
}
