/*
 * Tests the key-value store against backends held in memory, from typed reads and defaults up to
 * merged updates and saves that fail. Reads and writes go through the store's singleton, and the
 * fixture gives each test a fresh backend and destroys the instance afterwards. The later tests
 * wrap a shared memory backend, so that a test can commit behind the store's back, make saves
 * fail, and still read what was committed once the store is gone. Where warnings matter, a helper
 * collects them through the log sink.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "engine/base/Log.h"
#include "engine/store/KeyValueStore.h"

namespace {

class KeyValueStoreTest : public ::testing::Test {
protected:
    void SetUp() override { eng::KeyValueStore::setBackend(eng::makeMemoryStoreBackend()); }
    // Some tests have already destroyed the instance themselves, so this call must also work when
    // none is left.
    void TearDown() override { eng::KeyValueStore::destroyInstance(); }
    eng::KeyValueStore* store() { return eng::KeyValueStore::getInstance(); }
};

// Compares the bytes, because == holds between -0.f and 0.f and would miss a lost sign.
bool sameBits(float a, float b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

TEST_F(KeyValueStoreTest, ValuesReadBackWithTheirType) {
    struct Case {
        const char* key;
        eng::StoreValue value;
    };
    const Case cases[] = {
        {"soundOn", true},
        {"hintShown", false},
        {"startLevel", int32_t{7}},
        {"lowest", std::numeric_limits<int32_t>::min()},
        {"highest", std::numeric_limits<int32_t>::max()},
        {"volume", 0.1f},
        {"negative", -1234.5f},
        {"tiny", std::numeric_limits<float>::denorm_min()},
        {"negativeZero", -0.f},
    };
    // All cases are written before the first is read back, so a write that disturbed another key
    // would show.
    for (const auto& c : cases) {
        std::visit(
            [&](auto v) {
                using T = decltype(v);
                // The exact type picks the setter; without these checks a bool would convert and
                // fit all three calls.
                if constexpr (std::is_same_v<T, bool>) store()->setBoolForKey(c.key, v);
                if constexpr (std::is_same_v<T, int32_t>) store()->setIntegerForKey(c.key, v);
                if constexpr (std::is_same_v<T, float>) store()->setFloatForKey(c.key, v);
            },
            c.value);
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        ASSERT_TRUE(store()->hasKey(c.key));
        const eng::StoreValue& stored = store()->entries().at(c.key);
        // The getters convert between types, so the stored index is compared too: 0 is bool, 1 is
        // int32_t and 2 is float.
        ASSERT_EQ(stored.index(), c.value.index());
        if (auto* f = std::get_if<float>(&c.value)) {
            EXPECT_TRUE(sameBits(store()->getFloatForKey(c.key), *f));
        } else if (auto* i = std::get_if<int32_t>(&c.value)) {
            EXPECT_EQ(store()->getIntegerForKey(c.key), *i);
        } else {
            EXPECT_EQ(store()->getBoolForKey(c.key), std::get<bool>(c.value));
        }
    }
}

TEST_F(KeyValueStoreTest, AbsentKeysReadTheDefaults) {
    EXPECT_FALSE(store()->getBoolForKey("nothing"));
    EXPECT_EQ(store()->getIntegerForKey("nothing"), 0);
    EXPECT_EQ(store()->getFloatForKey("nothing"), 0.f);
    EXPECT_TRUE(store()->getBoolForKey("nothing", true));
    EXPECT_EQ(store()->getIntegerForKey("nothing", 42), 42);
    EXPECT_EQ(store()->getFloatForKey("nothing", 2.5f), 2.5f);
    EXPECT_FALSE(store()->hasKey("nothing"));
    // A stored zero is not absent: the default must not win over it.
    store()->setIntegerForKey("zero", 0);
    EXPECT_EQ(store()->getIntegerForKey("zero", 42), 0);
}

TEST_F(KeyValueStoreTest, DeleteMakesTheKeyAbsentAgain) {
    store()->setIntegerForKey("highScore", 1000);
    // Committing first makes the delete act on a saved value and not just on a pending write.
    store()->flush();
    store()->deleteValueForKey("highScore");
    EXPECT_FALSE(store()->hasKey("highScore"));
    EXPECT_EQ(store()->getIntegerForKey("highScore", -1), -1);
    EXPECT_EQ(store()->entries().count("highScore"), 0u);
    // Deleting what was never there is harmless.
    store()->deleteValueForKey("neverStored");
    store()->flush();
    EXPECT_FALSE(store()->hasPendingWrites());
}

TEST_F(KeyValueStoreTest, WritingAnotherTypeReplacesTheType) {
    store()->setBoolForKey("flag", true);
    store()->setFloatForKey("flag", 2.75f);
    EXPECT_EQ(store()->entries().at("flag").index(), 2u);
    EXPECT_EQ(store()->getFloatForKey("flag"), 2.75f);
    // Reading through another type converts rather than failing.
    EXPECT_EQ(store()->getIntegerForKey("flag"), 2);
    EXPECT_TRUE(store()->getBoolForKey("flag"));
}

TEST_F(KeyValueStoreTest, NaNIsStoredAsZero) {
    store()->setFloatForKey("broken", std::nanf(""));
    // A dropped write would give the default of 5 here; 0 shows that the key exists.
    EXPECT_EQ(store()->getFloatForKey("broken", 5.f), 0.f);
}

TEST_F(KeyValueStoreTest, WritesArePendingUntilFlush) {
    EXPECT_FALSE(store()->hasPendingWrites());
    store()->setBoolForKey("a", true);
    EXPECT_TRUE(store()->hasPendingWrites());
    store()->flush();
    EXPECT_FALSE(store()->hasPendingWrites());
}

TEST_F(KeyValueStoreTest, ReplacingTheBackendDropsPendingWrites) {
    auto memory = eng::makeMemoryStoreBackend();
    eng::StoreBackend* raw = memory.get();
    // Committed before the handover, so that the value is there when the store loads its new
    // backend.
    raw->commit({{"kept", false, int32_t{3}}});
    store()->setIntegerForKey("pendingOnly", 9);
    eng::KeyValueStore::setBackend(std::move(memory));
    EXPECT_EQ(store()->getIntegerForKey("kept"), 3);
    EXPECT_FALSE(store()->hasKey("pendingOnly"));
    EXPECT_FALSE(store()->hasPendingWrites());
}

// A memory store that another writer shares: `other` commits behind the
// game's back, and `failing` makes every transaction fail as a full disk would.
class SharedBackend : public eng::StoreBackend {
public:
    // The store owns the wrapper, but the backend inside is shared, so a test can still load from
    // it after destroyInstance.
    explicit SharedBackend(std::shared_ptr<eng::StoreBackend> shared) : shared_(std::move(shared)) {}
    std::map<std::string, eng::StoreValue> load() override { return shared_->load(); }
    bool transact(const std::function<std::vector<Change>(const Reader& read)>& body,
                  std::string& problem) override {
        // Fails before the body runs, so the shared backend stays unchanged. The text in `problem`
        // is what the tests later look for in the warnings.
        if (*failing_) {
            problem = "database or disk is full";
            return false;
        }
        return shared_->transact(body, problem);
    }
    // This name turns up in the store's messages, as in "3 saves to shared failed".
    std::string describe() const override { return "shared"; }
    // Held by pointer so that a test can keep a copy and switch failures on and off after the
    // store has taken the wrapper.
    std::shared_ptr<bool> failing_ = std::make_shared<bool>(false);

private:
    std::shared_ptr<eng::StoreBackend> shared_;
};

TEST_F(KeyValueStoreTest, AnUpdateMergesWithWhatAnotherWriterCommitted) {
    std::shared_ptr<eng::StoreBackend> shared = eng::makeMemoryStoreBackend();
    shared->commit({{"best", false, int32_t{10}}});
    eng::KeyValueStore::setBackend(std::make_unique<SharedBackend>(shared));
    store()->setIntegerForKey("unflushed", 4);
    // Another writer saves after this run loaded the store.
    shared->commit({{"best", false, int32_t{30}}, {"other", false, int32_t{1}}});
    // Plain reads answer from what the store loaded earlier, so the 30 stays unseen until an
    // update.
    EXPECT_EQ(store()->getIntegerForKey("best"), 10);

    const bool ok = store()->update([](eng::KeyValueStore::Transaction& t) {
        EXPECT_EQ(t.getIntegerForKey("unflushed"), 4) << "this run's own writes show through";
        // The key has no pending write, so the other writer's value counts: 30 + 5 = 35, where the
        // stale 10 would have given 15.
        t.setIntegerForKey("best", t.getIntegerForKey("best") + 5);
        t.setIntegerForKey("unflushed", t.getIntegerForKey("unflushed") + 1);
        EXPECT_EQ(t.getIntegerForKey("best"), 35) << "an update reads its own writes";
    });
    EXPECT_TRUE(ok);
    // The update commits the earlier pending write along with its own, which is why "unflushed" is
    // saved below as 4 + 1 = 5.
    EXPECT_FALSE(store()->hasPendingWrites());
    const auto committed = shared->load();
    EXPECT_EQ(std::get<int32_t>(committed.at("best")), 35);
    EXPECT_EQ(std::get<int32_t>(committed.at("unflushed")), 5);
    EXPECT_EQ(store()->getIntegerForKey("best"), 35);
}

// The store on a shared memory backend whose saves fail while `failing` is
// set, its warnings collected.
struct FailableStore {
    FailableStore() {
        // The sink captures `this`, so the object must stay where it was built and must unhook the
        // sink before `warnings` goes away.
        eng::setLogSink([this](eng::LogLevel level, const std::string& tag, const std::string& line) {
            if (level == eng::LogLevel::Warning) warnings.push_back(tag + ": " + line);
        });
        auto backend = std::make_unique<SharedBackend>(shared);
        // The flag is copied out before the move, since the wrapper can no longer be reached
        // through `backend` afterwards.
        failing = backend->failing_;
        eng::KeyValueStore::setBackend(std::move(backend));
    }
    ~FailableStore() { eng::setLogSink(nullptr); }
    std::shared_ptr<eng::StoreBackend> shared = eng::makeMemoryStoreBackend();
    std::shared_ptr<bool> failing;
    std::vector<std::string> warnings;
};

TEST_F(KeyValueStoreTest, AFailingBackendKeepsTheWritesAndSaysSoOnceThenCounts) {
    FailableStore f;
    // The names bind to the members in the order they are declared, so reordering the struct would
    // silently change what they mean or stop this compiling.
    auto& [shared, failing, warnings] = f;
    *failing = true;

    for (int i = 0; i < 30; ++i) {
        store()->setIntegerForKey("score", i);
        store()->flush();
    }
    // The wrapper returns without calling the body, yet the change must still be made in memory:
    // the loop's last value 29 + 100 = 129.
    EXPECT_FALSE(store()->update([](eng::KeyValueStore::Transaction& t) {
        t.setIntegerForKey("score", t.getIntegerForKey("score") + 100);
    }));
    EXPECT_EQ(store()->getIntegerForKey("score"), 129) << "the update is made on this run's values";
    EXPECT_TRUE(store()->hasPendingWrites());
    EXPECT_EQ(store()->health(), eng::KeyValueStore::Health::Failing);
    // 31 saves have failed by now, 30 flushes and the update, with a single warning between them.
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("disk is full"), std::string::npos) << warnings[0];

    // The disk has room again by the end: the pending writes reach it.
    *failing = false;
    // Destroying the instance makes a last attempt to save, and this time it goes through.
    eng::KeyValueStore::destroyInstance();
    EXPECT_EQ(std::get<int32_t>(shared->load().at("score")), 129);
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_NE(warnings[1].find("31 saves"), std::string::npos) << warnings[1];
    EXPECT_NE(warnings[1].find("nothing is lost"), std::string::npos) << warnings[1];
}

// A score that could not be saved waits in memory and goes with the next
// save that works; a run that ends before one does says, last, how many
// records it lost and why.
TEST_F(KeyValueStoreTest, UnsavedRecordsGoWithTheNextGoodSaveOrAreCountedAtTheEnd) {
    FailableStore f;
    auto& [shared, failing, warnings] = f;
    EXPECT_EQ(store()->health(), eng::KeyValueStore::Health::Saving);

    *failing = true;
    store()->setIntegerForKey("highScoreList0", 5000);
    store()->flush();
    EXPECT_EQ(store()->health(), eng::KeyValueStore::Health::Failing);
    *failing = false;
    store()->setBoolForKey("offsetControlsOn", true);
    // Saves the new flag and the score left over from the failed flush together.
    store()->flush();
    EXPECT_EQ(store()->health(), eng::KeyValueStore::Health::Saving);
    EXPECT_EQ(std::get<int32_t>(shared->load().at("highScoreList0")), 5000) << "saved with the next save";

    *failing = true;
    store()->setIntegerForKey("highScoreList0", 7000);
    store()->setIntegerForKey("score", 7000);
    store()->flush();
    eng::KeyValueStore::destroyInstance();
    ASSERT_FALSE(warnings.empty());
    // The good save in between does not reset the count: the first flush, the last flush and the
    // attempt at shutdown make 3. The 2 lost records are "highScoreList0" and "score".
    EXPECT_NE(warnings.back().find("3 saves to shared failed"), std::string::npos) << warnings.back();
    EXPECT_NE(warnings.back().find("disk is full"), std::string::npos) << warnings.back();
    EXPECT_NE(warnings.back().find("2 unsaved records are lost"), std::string::npos) << warnings.back();
    EXPECT_EQ(std::get<int32_t>(shared->load().at("highScoreList0")), 5000);
}

}  // namespace
