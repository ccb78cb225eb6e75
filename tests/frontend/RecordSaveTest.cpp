// The saves that write several keys which belong together, killed at every
// step they take on the disk, and the game-over save of two copies of the
// game on one store. A child process does the save on a real store file
// while a shim under SQLite kills it (SIGKILL) just before its N-th write,
// sync, truncation or deletion; the parent then opens the file as the next
// run would and finds the records whole: as they were, or as saved.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "common/StoredKeys.h"
#include "engine/base/Log.h"
#include "menu/MenuBox_Settings.h"
#include "scenes/front/GameOverScene.h"
#include "support/HeadlessFixture.h"

namespace fs = std::filesystem;

namespace {

// --- A VFS that kills the process before its N-th step on the disk ----------

sqlite3_vfs* realVfs = nullptr;
int killAt = 0;  // 0: never
int steps = 0;

void diskStep() {
    if (killAt > 0 && ++steps == killAt) raise(SIGKILL);
}

struct ShimFile {
    sqlite3_file base;
    sqlite3_file* real;
};

sqlite3_file* real(sqlite3_file* f) {
    return reinterpret_cast<ShimFile*>(f)->real;
}

const sqlite3_io_methods shimMethods = {
    1,
    [](sqlite3_file* f) { return real(f)->pMethods->xClose(real(f)); },
    [](sqlite3_file* f, void* p, int n, sqlite3_int64 at) {
        return real(f)->pMethods->xRead(real(f), p, n, at);
    },
    [](sqlite3_file* f, const void* p, int n, sqlite3_int64 at) {
        diskStep();
        return real(f)->pMethods->xWrite(real(f), p, n, at);
    },
    [](sqlite3_file* f, sqlite3_int64 size) {
        diskStep();
        return real(f)->pMethods->xTruncate(real(f), size);
    },
    [](sqlite3_file* f, int flags) {
        diskStep();
        return real(f)->pMethods->xSync(real(f), flags);
    },
    [](sqlite3_file* f, sqlite3_int64* size) { return real(f)->pMethods->xFileSize(real(f), size); },
    [](sqlite3_file* f, int lock) { return real(f)->pMethods->xLock(real(f), lock); },
    [](sqlite3_file* f, int lock) { return real(f)->pMethods->xUnlock(real(f), lock); },
    [](sqlite3_file* f, int* out) { return real(f)->pMethods->xCheckReservedLock(real(f), out); },
    [](sqlite3_file* f, int op, void* arg) { return real(f)->pMethods->xFileControl(real(f), op, arg); },
    [](sqlite3_file* f) { return real(f)->pMethods->xSectorSize(real(f)); },
    [](sqlite3_file* f) { return real(f)->pMethods->xDeviceCharacteristics(real(f)); },
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};

sqlite3_vfs shimVfs;

// Makes the killing VFS the default of this process (a child's).
void installKillSwitch(int at) {
    realVfs = sqlite3_vfs_find(nullptr);
    shimVfs = *realVfs;
    shimVfs.iVersion = 1;
    shimVfs.zName = "kill-switch";
    shimVfs.szOsFile = static_cast<int>(sizeof(ShimFile)) + realVfs->szOsFile;
    shimVfs.xOpen = [](sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags) {
        auto* shim = reinterpret_cast<ShimFile*>(f);
        shim->real = reinterpret_cast<sqlite3_file*>(shim + 1);
        const int rc = realVfs->xOpen(realVfs, name, shim->real, flags, outFlags);
        shim->base.pMethods = shim->real->pMethods ? &shimMethods : nullptr;
        return rc;
    };
    shimVfs.xDelete = [](sqlite3_vfs*, const char* name, int syncDir) {
        diskStep();
        return realVfs->xDelete(realVfs, name, syncDir);
    };
    sqlite3_vfs_register(&shimVfs, 1);
    killAt = at;
    steps = 0;
}

constexpr unsigned kOldList[10] = {1000000, 500000, 100000, 50000, 10000, 5000, 1000, 500, 100, 50};

class RecordSaveTest : public HeadlessFixture {
protected:
    void SetUp() override {
        HeadlessFixture::SetUp();
        std::string pattern = (fs::temp_directory_path() / "quillop-save-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        file_ = (dir_ / "store.sqlite").string();
    }
    void TearDown() override {
        eng::KeyValueStore::setBackend(eng::makeMemoryStoreBackend());
        std::error_code ec;
        fs::remove_all(dir_, ec);
        HeadlessFixture::TearDown();
    }

    // A fresh store file holding `values`, closed again.
    void prepare(const std::map<std::string, eng::StoreValue>& values) {
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(dir_)) fs::remove(entry.path(), ec);
        eng::KeyValueStore::openFile(file_);
        for (const auto& [key, value] : values) store()->setValue(key, value);
        store()->flush();
        // The parent keeps no connection open across the fork.
        eng::KeyValueStore::setBackend(eng::makeMemoryStoreBackend());
    }

    // What the next run finds in the file.
    std::map<std::string, eng::StoreValue> nextRun() {
        std::string problem;
        auto backend = eng::makeSqliteStoreBackend(file_, problem);
        EXPECT_NE(backend, nullptr) << problem;
        for (const auto& entry : fs::directory_iterator(dir_)) {
            EXPECT_EQ(entry.path().filename().string().find(".corrupt-"), std::string::npos)
                << "the file was set aside as corrupt";
        }
        return backend ? backend->load() : std::map<std::string, eng::StoreValue>{};
    }

    static std::vector<unsigned> list(const std::map<std::string, eng::StoreValue>& values) {
        std::vector<unsigned> out;
        for (int i = 0; i < 10; ++i) {
            auto it = values.find("highScoreList" + std::to_string(i));
            out.push_back(it == values.end() ? 0u : static_cast<unsigned>(std::get<int32_t>(it->second)));
        }
        return out;
    }

    // Kills `work` before each of its disk steps in turn, from the first to
    // the one past its last; `check` judges each file left behind (killed:
    // whether the child was killed).
    void killAtEveryStep(
        const std::map<std::string, eng::StoreValue>& before, const std::function<void()>& work,
        const std::function<void(const std::map<std::string, eng::StoreValue>&, bool killed)>& check) {
        int at = 1;
        for (; at < 2000; ++at) {
            SCOPED_TRACE("killed before disk step " + std::to_string(at));
            prepare(before);
            pid_t child = fork();
            if (child == 0) {
                eng::setLogSink([](eng::LogLevel, const std::string&, const std::string&) {});
                installKillSwitch(0);
                eng::KeyValueStore::openFile(file_);
                killAt = at;
                work();
                _exit(0);
            }
            int status = 0;
            waitpid(child, &status, 0);
            const bool killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
            if (!killed) {
                ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
            }
            check(nextRun(), killed);
            if (HasFailure() || !killed) break;
        }
        EXPECT_GT(at, 10) << "the save took fewer disk steps than expected";
    }

    fs::path dir_;
    std::string file_;
};

std::map<std::string, eng::StoreValue> gameOverStore(unsigned score) {
    std::map<std::string, eng::StoreValue> values;
    for (int i = 0; i < 10; ++i)
        values["highScoreList" + std::to_string(i)] = static_cast<int32_t>(kOldList[i]);
    values["highScoreListIsFormattedFirstTime"] = true;
    values["score"] = static_cast<int32_t>(score);
    values["whatLevel"] = int32_t{7};
    return values;
}

TEST_F(RecordSaveTest, AKilledGameOverSaveLeavesTheOldListOrTheNewOne) {
    const std::vector<unsigned> oldList(std::begin(kOldList), std::end(kOldList));
    const std::vector<unsigned> newList = {1000000, 500000, 100000, 50000, 10000, 7000, 5000, 1000, 500, 100};
    killAtEveryStep(
        gameOverStore(7000), [] { GameOverScene::create(); },
        [&](const std::map<std::string, eng::StoreValue>& after, bool killed) {
            const std::vector<unsigned> found = list(after);
            const bool isOld = found == oldList;
            const bool isNew = found == newList;
            EXPECT_TRUE(isOld || isNew) << "a torn list: " << ::testing::PrintToString(found);
            // The level is set back in the same save as the list.
            EXPECT_EQ(std::get<int32_t>(after.at("whatLevel")), isNew ? 1 : 7);
            if (!killed) {
                EXPECT_TRUE(isNew) << "the save that was not killed is kept";
            }
        });
}

TEST_F(RecordSaveTest, AKilledFullResetErasesEverythingOrNothing) {
    // Every key the reset erases holds a value no default has, so a file with
    // some of them still there and others gone is a torn reset, whatever the
    // home scene built after it wrote.
    std::map<std::string, eng::StoreValue> before;
    const std::vector<std::string> keys = allStoredKeysInResetOrder();
    for (size_t i = 0; i < keys.size(); ++i) before[keys[i]] = static_cast<int32_t>(70000 + i);
    killAtEveryStep(
        before, [] { MenuBox_Settings::deleteAllKeyValuesForever(); },
        [&](const std::map<std::string, eng::StoreValue>& after, bool killed) {
            size_t kept = 0;
            for (size_t i = 0; i < keys.size(); ++i) {
                auto it = after.find(keys[i]);
                if (it != after.end() && it->second == eng::StoreValue{static_cast<int32_t>(70000 + i)})
                    ++kept;
            }
            EXPECT_TRUE(kept == 0 || kept == keys.size())
                << kept << " of " << keys.size() << " keys survived the reset";
            if (!killed) {
                EXPECT_EQ(kept, 0u);
            }
        });
}

// Two copies of the game on one store, both started before either game ends:
// each game-over save enters its score into the list as stored then.
TEST_F(RecordSaveTest, TwoCopiesOnOneStoreKeepBothScores) {
    prepare(gameOverStore(0));
    struct Copy {
        pid_t pid = -1;
        int ready[2], go[2];
    } copies[2];
    const int32_t scores[2] = {7000, 60000};
    for (int c = 0; c < 2; ++c) {
        Copy& copy = copies[c];
        ASSERT_EQ(pipe(copy.ready), 0);
        ASSERT_EQ(pipe(copy.go), 0);
        copy.pid = fork();
        if (copy.pid == 0) {
            int notices = 0;
            eng::setLogSink([&](eng::LogLevel, const std::string&, const std::string& line) {
                if (line.find("another copy of the game") != std::string::npos) ++notices;
            });
            eng::KeyValueStore::openFile(file_);
            // The game that just ended saved its score.
            store()->setIntegerForKey("score", scores[c]);
            store()->flush();
            char byte = 1;
            if (write(copy.ready[1], &byte, 1) != 1 || read(copy.go[0], &byte, 1) != 1) _exit(3);
            GameOverScene::create();
            eng::KeyValueStore::destroyInstance();
            // The second copy says it is not alone, once; the first says nothing.
            _exit(notices == c ? 0 : 4);
        }
        char byte = 0;
        ASSERT_EQ(read(copy.ready[0], &byte, 1), 1) << "copy " << c << " did not start";
    }
    for (int c = 0; c < 2; ++c) {
        char byte = 1;
        ASSERT_EQ(write(copies[c].go[1], &byte, 1), 1);
        int status = 0;
        waitpid(copies[c].pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "copy " << c << ": status " << status;
        for (int fd : {copies[c].ready[0], copies[c].ready[1], copies[c].go[0], copies[c].go[1]}) close(fd);
    }
    EXPECT_EQ(list(nextRun()),
              (std::vector<unsigned>{1000000, 500000, 100000, 60000, 50000, 10000, 7000, 5000, 1000, 500}));
}

}  // namespace
