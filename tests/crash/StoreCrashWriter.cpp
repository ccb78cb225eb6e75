// The victim of the crash test: writes to the store and flushes it in a loop
// until it is killed, printing "wrote N" after every write and "flushed N"
// after every flush that returned, so the test can pick the moment of the
// kill by the writer's progress rather than by the clock.
//
// Write number N sets "n<N>" = N, deletes "n<N-10>" and overwrites "last",
// "even" and "third" with values derived from N, so any state the file holds
// tells which write it belongs to, and a torn commit shows as a mismatch.
//
// usage: store_crash_writer PATH SEED
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "engine/store/KeyValueStore.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s PATH SEED\n", argv[0]);
        return 2;
    }
    std::string problem;
    auto backend = eng::makeSqliteStoreBackend(argv[1], problem);
    if (!backend) {
        std::fprintf(stderr, "store_crash_writer: cannot open %s: %s\n", argv[1], problem.c_str());
        return 1;
    }
    eng::KeyValueStore::setBackend(std::move(backend));
    auto* store = eng::KeyValueStore::getInstance();
    std::mt19937 random(static_cast<uint32_t>(std::strtoul(argv[2], nullptr, 10)));
    std::uniform_int_distribution<int> batch(1, 40);

    // A killed run may be followed by another on the same file: carry on
    // from what is there.
    int32_t n = store->getIntegerForKey("last");
    std::printf("flushed %d\n", n);
    std::fflush(stdout);
    for (;;) {
        for (int i = batch(random); i > 0; --i) {
            ++n;
            store->setIntegerForKey(std::string("n").append(std::to_string(n)), n);
            if (n > 10) store->deleteValueForKey(std::string("n").append(std::to_string(n - 10)));
            store->setIntegerForKey("last", n);
            store->setBoolForKey("even", n % 2 == 0);
            store->setFloatForKey("third", static_cast<float>(n) / 3.f);
            std::printf("wrote %d\n", n);
            std::fflush(stdout);
        }
        store->flush();
        std::printf("flushed %d\n", n);
        std::fflush(stdout);
    }
}
