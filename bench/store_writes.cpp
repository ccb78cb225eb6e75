// 10 000 typed writes followed by one flush to a real SQLite file: the cost
// of the game's heaviest save (a full reset rewrites every record).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/store/KeyValueStore.h"

namespace {

void BM_StoreTenThousandWritesThenFlush(benchmark::State& state) {
    std::string dir = (std::filesystem::temp_directory_path() / "quillop-bench-XXXXXX").string();
    // mkdtemp replaces the six X characters inside dir itself, so dir holds the real folder name
    // from here on.
    if (!mkdtemp(dir.data())) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string file = dir + "/store.sqlite";
    std::vector<std::string> keys;
    for (int i = 0; i < 10000; ++i) keys.push_back("record" + std::to_string(i));

    eng::KeyValueStore::openFile(file);
    auto* store = eng::KeyValueStore::getInstance();
    int32_t round = 0;
    for (auto _ : state) {
        // A new round changes the stored values, so a pass does not repeat the previous one:
        // record0 goes from 1 to 2, record1 from 1.5 to 2, and record2 flips.
        ++round;
        for (int i = 0; i < 10000; ++i) {
            switch (i % 3) {
                case 0:
                    store->setIntegerForKey(keys[i], round + i);
                    break;
                case 1:
                    store->setFloatForKey(keys[i], static_cast<float>(round) * 0.5f + i);
                    break;
                default:
                    store->setBoolForKey(keys[i], ((round + i) & 1) != 0);
                    break;
            }
        }
        // Inside the timed loop, so saving counts towards the result.
        store->flush();
    }
    // Lets go of the store before its folder is deleted.
    eng::KeyValueStore::destroyInstance();
    std::filesystem::remove_all(dir);
}
// Wall time is reported, so waiting for the disk counts too.
BENCHMARK(BM_StoreTenThousandWritesThenFlush)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
