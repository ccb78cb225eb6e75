/*
 * Tests the store on real SQLite files: what survives a restart, what the tables look like, and
 * what happens when a file is damaged, locked, closed by permissions or deleted during play. Most
 * tests write through the singleton and then look at the file by another route, either a raw
 * SQLite connection or a second backend, so that values held in memory cannot hide a missing
 * commit. Destroying the instance and opening the same path again stands for a restart. Tests that
 * need another user or a second copy of the game fork a child, which reports back through its exit
 * code alone. Warnings are checked through the list the fixture collects.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>

#include "engine/store/KeyValueStore.h"
#include "engine/store/sqlite/SqliteStoreBackend.h"
#include "tests/engine/store/StoreTestSupport.h"

namespace {

using SqliteStoreTest = StoreFolderTest;

// Asks for the instance at each call, since tests destroy it and open another under the same name.
eng::KeyValueStore* store() {
    return eng::KeyValueStore::getInstance();
}

// Runs statements with a second, independent connection, as another process
// (or the next run of the game) would see the file.
struct Peek {
    explicit Peek(const std::string& path) {
        // Without the create flag a missing file is not made by looking at it; a test that wants a
        // new file has to create it first.
        sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    }
    // Closing also rolls back an open transaction, which is how a lock taken through exec ends.
    ~Peek() { sqlite3_close(db); }
    std::vector<std::vector<std::string>> rows(const char* sql) {
        std::vector<std::vector<std::string>> out;
        sqlite3_stmt* s = nullptr;
        // A statement that does not prepare gives no rows, so callers compare with the exact rows
        // they expect.
        if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) != SQLITE_OK) return out;
        while (sqlite3_step(s) == SQLITE_ROW) {
            std::vector<std::string> row;
            for (int c = 0; c < sqlite3_column_count(s); ++c) {
                // Each value comes back as text, whatever its storage class. The pointer holds
                // only until the next step, so the text is copied, and an SQL NULL, which arrives
                // as a null pointer, becomes the word.
                const unsigned char* t = sqlite3_column_text(s, c);
                row.push_back(t ? reinterpret_cast<const char*>(t) : "NULL");
            }
            out.push_back(row);
        }
        // sqlite3_close refuses to close a connection that still has unfinalized statements.
        sqlite3_finalize(s);
        return out;
    }
    int exec(const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }
    sqlite3* db = nullptr;
};

// Reads the file through a backend of its own, past the singleton, so only committed values
// appear. If the backend cannot be made the map is empty, and a caller's at() then throws and
// fails the test.
std::map<std::string, eng::StoreValue> reopen(const std::string& path) {
    auto backend = eng::makeSqliteStoreBackend(path);
    EXPECT_NE(backend, nullptr);
    return backend ? backend->load() : std::map<std::string, eng::StoreValue>{};
}

TEST_F(SqliteStoreTest, FlushedValuesSurviveARestart) {
    const std::string file = path("store.sqlite");
    eng::KeyValueStore::openFile(file);
    store()->setBoolForKey("isItAutoMode", true);
    store()->setIntegerForKey("highScoreList0", 1000000);
    store()->setIntegerForKey("negative", -17);
    store()->setFloatForKey("musicVolume", 0.3f);
    store()->setIntegerForKey("deleted", 5);
    store()->flush();
    // The row is already in the file, so the second flush has to remove it and not merely leave
    // out a pending write.
    store()->deleteValueForKey("deleted");
    store()->flush();
    eng::KeyValueStore::destroyInstance();

    eng::KeyValueStore::openFile(file);
    EXPECT_EQ(store()->describeBackend(), "sqlite:" + file);
    EXPECT_TRUE(store()->getBoolForKey("isItAutoMode"));
    EXPECT_EQ(store()->getIntegerForKey("highScoreList0"), 1000000);
    EXPECT_EQ(store()->getIntegerForKey("negative"), -17);
    // The column holds an 8-byte real, which represents each 4-byte float exactly, so == is the
    // right comparison.
    EXPECT_EQ(store()->getFloatForKey("musicVolume"), 0.3f);  // exactly the float written
    EXPECT_FALSE(store()->hasKey("deleted"));
    // The type comes back from the file too: 0 is bool, 1 is int32_t and 2 is float. A bool is
    // saved as an integer, so its value alone could not tell.
    EXPECT_EQ(store()->entries().at("isItAutoMode").index(), 0u);
    EXPECT_EQ(store()->entries().at("highScoreList0").index(), 1u);
    EXPECT_EQ(store()->entries().at("musicVolume").index(), 2u);
    EXPECT_TRUE(warnings_.empty());
}

TEST_F(SqliteStoreTest, WritesSinceTheLastFlushAreLostByACrash) {
    const std::string file = path("store.sqlite");
    eng::KeyValueStore::openFile(file);
    store()->setIntegerForKey("flushed", 1);
    store()->flush();
    store()->setIntegerForKey("flushed", 2);
    store()->setIntegerForKey("unflushed", 3);

    // The process dies here: the next run opens the file while these writes
    // were never committed.
    auto seen = reopen(file);
    EXPECT_EQ(std::get<int32_t>(seen.at("flushed")), 1);
    EXPECT_EQ(seen.count("unflushed"), 0u);
    // Reads in the running game see its own writes at once.
    EXPECT_EQ(store()->getIntegerForKey("flushed"), 2);
}

TEST_F(SqliteStoreTest, ACleanShutdownFlushes) {
    const std::string file = path("store.sqlite");
    eng::KeyValueStore::openFile(file);
    store()->setIntegerForKey("startLevel", 4);
    // There is no flush before this, so the value can reach the file only through the shutdown.
    eng::KeyValueStore::destroyInstance();
    EXPECT_EQ(std::get<int32_t>(reopen(file).at("startLevel")), 4);
}

TEST_F(SqliteStoreTest, TheFileHasTheKvTableWithItsDeclaredTypes) {
    const std::string file = path("store.sqlite");
    eng::KeyValueStore::openFile(file);
    store()->setBoolForKey("b", true);
    store()->setIntegerForKey("i", 12);
    store()->setFloatForKey("f", 1.5f);
    store()->flush();

    Peek peek(file);
    auto schema = peek.rows("SELECT name, sql FROM sqlite_master WHERE type = 'table' ORDER BY name");
    ASSERT_EQ(schema.size(), 2u);
    EXPECT_EQ(schema[0][0], "kv");
    // SQLite keeps the text of the CREATE statement, so the file can be compared with the constant
    // word for word.
    EXPECT_EQ(schema[0][1], eng::SqliteStoreBackend::kSchema);
    EXPECT_EQ(schema[1][0], "kv_text");
    // The value column has no declared type, so SQLite keeps integers and reals as they were
    // given. The name "notnull" is quoted because it is also an SQL keyword.
    auto columns = peek.rows("SELECT name, type, \"notnull\", pk FROM pragma_table_info('kv')");
    const std::vector<std::vector<std::string>> expected = {
        {"key", "TEXT", "1", "1"}, {"type", "TEXT", "1", "0"}, {"value", "", "1", "0"}};
    EXPECT_EQ(columns, expected);
    // typeof shows the storage class: the bool is the integer 1, and only the type column sets it
    // apart from an int.
    auto stored = peek.rows("SELECT key, type, typeof(value), value FROM kv ORDER BY key");
    const std::vector<std::vector<std::string>> rows = {
        {"b", "bool", "integer", "1"}, {"f", "float", "real", "1.5"}, {"i", "int", "integer", "12"}};
    EXPECT_EQ(stored, rows);
    // The type column refuses anything but the three types.
    EXPECT_NE(peek.exec("INSERT INTO kv VALUES ('s', 'string', 'x')"), SQLITE_OK);
    // The type is a permitted one here, so it is the NULL value that is refused.
    EXPECT_NE(peek.exec("INSERT INTO kv VALUES ('n', 'int', NULL)"), SQLITE_OK);
}

// Text lives in its own table, so a store made before text existed opens
// as it was, and a key that changes between number and text is in one table.
TEST_F(SqliteStoreTest, TextValuesKeepBesideNumbersInOldAndNewStores) {
    const std::string file = path("store.sqlite");
    {
        // Peek opens only files that exist, and SQLite takes an empty file as a new database.
        std::ofstream(file).close();
        Peek old(file);
        ASSERT_EQ(old.exec((std::string(eng::SqliteStoreBackend::kSchema) +
                            "; INSERT INTO kv VALUES ('score', 'int', 1200), ('name', 'int', 3);")
                               .c_str()),
                  SQLITE_OK);
    }
    eng::KeyValueStore::openFile(file);
    EXPECT_EQ(store()->getIntegerForKey("score"), 1200);
    // In the old table "name" is the int 3, so saving text under it has to remove that row as well
    // as add one to kv_text.
    store()->setStringForKey("name", "Zoë 北");
    store()->setStringForKey("empty", "");
    store()->setStringForKey("gone", "x");
    store()->flush();
    store()->deleteValueForKey("gone");
    // The opposite move, from text to number, after the text has been committed.
    store()->setIntegerForKey("empty", 7);
    store()->flush();
    // Text read as an integer gives 0; a 3 would mean that the old number still shows through.
    EXPECT_EQ(store()->getIntegerForKey("name"), 0);
    eng::KeyValueStore::destroyInstance();

    auto values = reopen(file);
    const std::map<std::string, eng::StoreValue> expected = {
        {"empty", int32_t{7}}, {"name", std::string("Zoë 北")}, {"score", int32_t{1200}}};
    EXPECT_EQ(values, expected);
    Peek peek(file);
    // Looks at the tables directly, because a leftover row in the wrong table might not show in
    // the loaded map.
    EXPECT_EQ(peek.rows("SELECT key FROM kv ORDER BY key"),
              (std::vector<std::vector<std::string>>{{"empty"}, {"score"}}));
    EXPECT_EQ(peek.rows("SELECT key FROM kv_text"), (std::vector<std::vector<std::string>>{{"name"}}));
}

TEST_F(SqliteStoreTest, MissingFoldersAreCreated) {
    const std::string file = path("data/quillop/store.sqlite");
    eng::KeyValueStore::openFile(file);
    store()->setIntegerForKey("x", 1);
    store()->flush();
    EXPECT_TRUE(std::filesystem::is_regular_file(file));
    EXPECT_EQ(std::get<int32_t>(reopen(file).at("x")), 1);
}

// Files that are not a store the game can trust: each is moved aside whole
// and the game starts from defaults with one log line.
struct BadFile {
    // Becomes part of the test's name, so it must consist of letters, digits and underscores.
    const char* name;
    std::function<void(const std::string&)> make;
};

class BadStoreFileTest : public StoreFolderTest, public ::testing::WithParamInterface<BadFile> {};

// Creates the file if needed and runs the statements as given, with none of the store's own
// checks. It returns void because ASSERT macros can only be used in such functions.
void writeSql(const std::string& file, const char* sql) {
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

TEST_P(BadStoreFileTest, IsMovedAsideAndTheGameStartsFromDefaults) {
    const std::string file = path("store.sqlite");
    GetParam().make(file);
    // Taken before the store sees the file, to show afterwards that the file set aside has the
    // same bytes.
    const std::string original = read(file);

    eng::KeyValueStore::openFile(file);
    // The bad file's path is free again after the move, so the new store is on disk there and not
    // in memory.
    EXPECT_EQ(store()->describeBackend(), "sqlite:" + file);
    EXPECT_TRUE(store()->entries().empty());
    ASSERT_EQ(warnings_.size(), 1u);
    EXPECT_NE(warnings_[0].find("moved it to"), std::string::npos) << warnings_[0];

    auto aside = filesStartingWith("store.sqlite.corrupt-");
    ASSERT_EQ(aside.size(), 1u);
    // "<path>.corrupt-YYYYmmdd-HHMMSS"
    const std::string suffix = aside[0].filename().string().substr(std::strlen("store.sqlite.corrupt-"));
    // Eight digits of date, a dash and six digits of time make 15 characters, with the dash at
    // index 8.
    ASSERT_EQ(suffix.size(), 15u) << suffix;
    EXPECT_EQ(suffix[8], '-');
    EXPECT_EQ(read(aside[0].string()), original);

    // The fresh store works.
    store()->setIntegerForKey("startLevel", 3);
    store()->flush();
    EXPECT_EQ(std::get<int32_t>(reopen(file).at("startLevel")), 3);
}

INSTANTIATE_TEST_SUITE_P(
    Files, BadStoreFileTest,
    ::testing::Values(
        BadFile{"RandomBytes",
                [](const std::string& file) {
                    // The fixed seed gives the same bytes on each run, so a failure can be
                    // repeated.
                    std::mt19937 random(7);
                    std::ofstream out(file, std::ios::binary);
                    for (int i = 0; i < 8192; ++i) out.put(static_cast<char>(random() & 0xff));
                }},
        BadFile{"TruncatedHeader",
                [](const std::string& file) {
                    std::ofstream out(file, std::ios::binary);
                    out << "SQLite format 3";
                    // Streaming a literal stops before its terminator, so the zero byte that ends
                    // SQLite's 16-byte header string is written by hand. The file then passes for
                    // SQLite by its first bytes and fails on what follows.
                    out.put('\0');
                    out << "garbage after the magic";
                }},
        BadFile{"KvWithoutTypeColumn",
                [](const std::string& file) {
                    // A sound SQLite file with a table of the right name, so the store has to look
                    // at the columns and not just at whether the file opens.
                    writeSql(file, "CREATE TABLE kv (key TEXT PRIMARY KEY, value);");
                }},
        BadFile{"KvWithoutTypeCheck",
                [](const std::string& file) {
                    // The columns are right but nothing limits the type, as the 'string' row shows
                    // by going in. The store must tell this table from its own by the missing
                    // check.
                    writeSql(
                        file,
                        "CREATE TABLE kv (key TEXT PRIMARY KEY NOT NULL, type TEXT NOT NULL, value NOT NULL);"
                        "INSERT INTO kv VALUES ('a', 'string', 'x');");
                }},
        BadFile{
            "SomeOtherDatabase",
            [](const std::string& file) { writeSql(file, "CREATE TABLE scores (name TEXT, points INT);"); }}),
    [](const ::testing::TestParamInfo<BadFile>& test) { return std::string(test.param.name); });

TEST_F(SqliteStoreTest, AnEmptyFileBecomesAFreshStore) {
    const std::string file = path("store.sqlite");
    // To SQLite a file of zero bytes is a valid database without tables, so it is filled in where
    // it is and not moved aside.
    std::ofstream(file).close();
    eng::KeyValueStore::openFile(file);
    EXPECT_EQ(store()->describeBackend(), "sqlite:" + file);
    EXPECT_TRUE(filesStartingWith("store.sqlite.corrupt-").empty());
    EXPECT_TRUE(warnings_.empty());
}

TEST_F(SqliteStoreTest, RowsThatDoNotMatchTheirTypeAreSkipped) {
    const std::string file = path("store.sqlite");
    // The schema limits the type names but not whether a value fits its type, so these rows all go
    // in. 'five' is no integer and 9999999999 is above the int32_t limit of 2147483647, while the
    // integer 2 is acceptable as a float.
    writeSql(
        file,
        (std::string(eng::SqliteStoreBackend::kSchema) +
         "; INSERT INTO kv VALUES ('good', 'int', 5), ('bad', 'int', 'five'), ('huge', 'int', 9999999999),"
         " ('flag', 'bool', 1), ('ratio', 'float', 2)")
            .c_str());
    eng::KeyValueStore::openFile(file);
    EXPECT_EQ(store()->getIntegerForKey("good"), 5);
    EXPECT_FALSE(store()->hasKey("bad"));
    EXPECT_FALSE(store()->hasKey("huge"));
    EXPECT_TRUE(store()->getBoolForKey("flag"));
    EXPECT_EQ(store()->getFloatForKey("ratio"), 2.f);
    EXPECT_EQ(store()->entries().at("ratio").index(), 2u);
    // One warning for each skipped row; the good rows around them load without any.
    EXPECT_EQ(warnings_.size(), 2u);
}

TEST_F(SqliteStoreTest, AnUnwritableLocationFallsBackToMemory) {
    // A regular file where the folder should be: no folder can be made there
    // (this holds even for root, unlike permission bits).
    std::ofstream(path("blocker")).put('x');
    const std::string file = path("blocker/quillop/store.sqlite");
    eng::KeyValueStore::openFile(file);
    EXPECT_EQ(store()->describeBackend(), "memory");
    ASSERT_EQ(warnings_.size(), 1u);
    // The warning names the path that was asked for, although the store no longer uses it.
    EXPECT_NE(warnings_[0].find(file), std::string::npos) << warnings_[0];
    store()->setIntegerForKey("startLevel", 2);
    store()->flush();
    EXPECT_EQ(store()->getIntegerForKey("startLevel"), 2);
}

TEST_F(SqliteStoreTest, AFolderAtTheStorePathIsLeftAlone) {
    std::filesystem::create_directory(path("store.sqlite"));
    eng::KeyValueStore::openFile(path("store.sqlite"));
    // A folder cannot be a store, but it is not treated as a corrupt one either: it keeps its name
    // and the game runs on memory.
    EXPECT_EQ(store()->describeBackend(), "memory");
    EXPECT_TRUE(std::filesystem::is_directory(path("store.sqlite")));
    EXPECT_TRUE(filesStartingWith("store.sqlite.corrupt-").empty());
}

// Files that are fine but closed to us for a while or for good: the player's
// records stay where they are, byte for byte, and the game runs on memory.
TEST_F(SqliteStoreTest, AStoreThatCannotBeOpenedIsLeftInPlace) {
    // Each case closes a good store in its own way. `close` gets the second connection because a
    // lock lasts only while its holder is open, and `asAnotherUser` sends the check to a child
    // process even without root.
    struct Case {
        const char* what;
        const char* why;  // in the one warning line
        std::function<void(const std::string& file, Peek& other)> close;
        bool asAnotherUser;
    } cases[] = {
        {"mode 000", "Permission denied", [](const std::string& file, Peek&) { chmod(file.c_str(), 0); },
         false},
        {"mode 600, another owner", "Permission denied",
         [](const std::string& file, Peek&) { chmod(file.c_str(), 0600); }, true},
        {"another process holds the lock", "locked",
         [](const std::string&, Peek& other) { ASSERT_EQ(other.exec("BEGIN EXCLUSIVE"), SQLITE_OK); }, false},
    };
    const bool root = geteuid() == 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = path("store.sqlite");
        // The file of the previous case goes first, so that each case builds its own store.
        std::filesystem::remove(file);
        eng::KeyValueStore::openFile(file);
        store()->setIntegerForKey("highScoreList0", 1234);
        store()->flush();
        // Destroyed before the bytes are read, so that no connection of this run is left to change
        // the file or hold a lock on it.
        eng::KeyValueStore::destroyInstance();
        const std::string original = read(file);
        warnings_.clear();
        {
            // Lives until the end of this block: the lock must last through the attempt to open
            // the store and be gone before the file is compared and reopened.
            Peek other(file);
            c.close(file, other);
            // Root reads any file whatever its mode: the check runs as
            // someone else, in a child process.
            if (c.asAnotherUser || (root && std::string(c.why) == "Permission denied")) {
                if (!root) {
                    chmod(file.c_str(), 0);  // without root, a mode we cannot read shows the same
                }
                // A folder open to all: only the file itself is closed.
                chmod(dir_.c_str(), 0777);
                // The child can give up root without affecting the tests that follow. It leaves
                // with _exit, so no fixture teardown runs twice, and its codes are 0 for the
                // expected reason, 1 for a store that opened, 2 for another reason and 3 for a
                // failed change of user.
                pid_t child = fork();
                if (child == 0) {
                    // The group goes first, because after setuid the process would no longer be
                    // allowed to change it.
                    if (root && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
                    std::string problem;
                    auto backend = eng::makeSqliteStoreBackend(file, problem);
                    _exit(backend ? 1 : (problem.find(c.why) != std::string::npos ? 0 : 2));
                }
                int status = 0;
                waitpid(child, &status, 0);
                EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
                    << "the store opened, or said something else (status " << status << ")";
            } else {
                eng::KeyValueStore::openFile(file);
                EXPECT_EQ(store()->describeBackend(), "memory");
                ASSERT_EQ(warnings_.size(), 1u);
                EXPECT_NE(warnings_[0].find(c.why), std::string::npos) << warnings_[0];
                EXPECT_NE(warnings_[0].find("kept in memory"), std::string::npos) << warnings_[0];
                // Ends the memory store while the file is still closed; the comparison below shows
                // that nothing of it reached the file.
                eng::KeyValueStore::destroyInstance();
            }
        }
        // Makes the file readable again for the checks below, since the first case left it with no
        // permissions at all.
        chmod(file.c_str(), 0644);
        EXPECT_EQ(read(file), original) << "the file changed";
        EXPECT_TRUE(filesStartingWith("store.sqlite.corrupt-").empty()) << "the file was set aside";
        EXPECT_EQ(std::get<int32_t>(reopen(file).at("highScoreList0")), 1234);
    }
}

// A player who cleans up their data folder while the game runs: the next
// save makes the folder and the file again and writes every record there,
// not only the ones changed since, and the saves after it work.
TEST_F(SqliteStoreTest, AStoreFolderDeletedDuringPlayIsMadeAgainOnTheNextSave) {
    const std::string folder = path("data/quillop");
    const std::string file = folder + "/store.sqlite";
    eng::KeyValueStore::openFile(file);
    store()->setIntegerForKey("highScoreList0", 1234);
    store()->setBoolForKey("offsetControlsOn", true);
    store()->flush();
    // From here on the two flushed records exist only in the running store, so finding them in the
    // new file shows that it wrote more than the pending score.
    std::filesystem::remove_all(path("data"));

    store()->setIntegerForKey("score", 99);
    store()->flush();
    EXPECT_EQ(store()->health(), eng::KeyValueStore::Health::Saving);
    EXPECT_FALSE(store()->hasPendingWrites());
    ASSERT_TRUE(std::filesystem::exists(file));
    // A second save after the repair goes to the new file and adds no warning, which the count of
    // 1 below confirms.
    store()->setIntegerForKey("diamonds", 3);
    store()->flush();
    eng::KeyValueStore::destroyInstance();
    const auto saved = reopen(file);
    EXPECT_EQ(std::get<int32_t>(saved.at("highScoreList0")), 1234);
    EXPECT_EQ(std::get<bool>(saved.at("offsetControlsOn")), true);
    EXPECT_EQ(std::get<int32_t>(saved.at("score")), 99);
    EXPECT_EQ(std::get<int32_t>(saved.at("diamonds")), 3);
    ASSERT_EQ(warnings_.size(), 1u);
    EXPECT_NE(warnings_[0].find("made it again"), std::string::npos) << warnings_[0];
}

// A folder closed to writing is named as such in the log, whether the store
// is to be made there or was made before the folder closed; SQLite's own
// errno here is that of a journal probe ("No such file or directory").
TEST_F(SqliteStoreTest, AReadOnlyFolderIsPermissionDeniedInTheLog) {
    struct Case {
        const char* what;
        bool fileMadeBefore;
    };
    const bool root = geteuid() == 0;
    // The user the child switches to must be able to pass through the parent folder.
    chmod(dir_.c_str(), 0777);
    for (const Case& c : {Case{"no store yet", false}, Case{"a store made before", true}}) {
        SCOPED_TRACE(c.what);
        const std::string folder = path(c.fileMadeBefore ? "before" : "fresh");
        std::filesystem::create_directory(folder);
        chmod(folder.c_str(), 0777);
        // The run closes the folder itself, so it must own it.
        if (root && chown(folder.c_str(), 65534, 65534) != 0) FAIL() << "cannot hand the folder over";
        const std::string file = folder + "/store.sqlite";
        pid_t child = fork();
        // The child's codes name the step that went wrong: 3 the change of user, 4 a store that
        // never reached the disk, 5 a save that did not fail, 6 a store not on memory, 7 no
        // warning and 2 the wrong words in it.
        if (child == 0) {
            // Root writes anywhere: the run is someone else's.
            if (root && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
            if (c.fileMadeBefore) {
                eng::KeyValueStore::openFile(file);
                if (store()->describeBackend() == "memory") _exit(4);
                // Mode 0555 still allows listing and entering but no new files. The store is open
                // by now, so it is the save that fails and the health is Failing.
                chmod(folder.c_str(), 0555);
                store()->setIntegerForKey("highScoreList0", 1234);
                store()->flush();
                if (store()->health() != eng::KeyValueStore::Health::Failing) _exit(5);
            } else {
                // Closed before the store is opened, so there is no file to fall back on and the
                // health is MemoryOnly.
                chmod(folder.c_str(), 0555);
                eng::KeyValueStore::openFile(file);
                if (store()->health() != eng::KeyValueStore::Health::MemoryOnly) _exit(6);
            }
            if (warnings_.empty()) _exit(7);
            // This is the child's own copy of the list, which the parent cannot see, so the
            // wording is judged here and only the verdict goes back.
            const std::string& line = warnings_.back();
            _exit(line.find("Permission denied") != std::string::npos &&
                          line.find("No such file") == std::string::npos
                      ? 0
                      : 2);
        }
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
        // Opened again so that the files inside can be deleted.
        chmod(folder.c_str(), 0777);
    }
}

TEST_F(SqliteStoreTest, ASecondCopyOnTheSameStoreSaysSoOnce) {
    const std::string file = path("store.sqlite");
    // A copy that was killed is not there any more: no alarm.
    pid_t child = fork();
    if (child == 0) {
        auto backend = eng::makeSqliteStoreBackend(file);
        // SIGKILL cannot be caught, so no destructor runs and the backend gets no chance to sign
        // off.
        raise(SIGKILL);
        _exit(1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // Shows that the child got as far as the kill; an ordinary exit would have proved nothing
    // about killed copies.
    ASSERT_TRUE(WIFSIGNALED(status));

    auto first = eng::makeSqliteStoreBackend(file);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(warnings_.empty()) << warnings_[0];

    // A second copy started while the first runs.
    child = fork();
    if (child == 0) {
        int lines = 0;
        // Replaces the inherited sink in the child only, and counts just the lines about another
        // copy.
        eng::setLogSink([&](eng::LogLevel, const std::string&, const std::string& line) {
            if (line.find("another copy of the game") != std::string::npos) ++lines;
        });
        auto second = eng::makeSqliteStoreBackend(file);
        second->commit({{"x", false, int32_t{1}}});
        // With a second commit, a warning repeated at each save would raise the count to 2.
        second->commit({{"x", false, int32_t{2}}});
        _exit(second && lines == 1 ? 0 : 1);
    }
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "not one line from the second copy";
    EXPECT_TRUE(warnings_.empty()) << "the first copy says nothing";
    // Both copies use the same file, so the first one loads the last value the second committed.
    EXPECT_EQ(std::get<int32_t>(first->load().at("x")), 2);
}

TEST_F(SqliteStoreTest, AnUpdateReadsWhatAnotherConnectionCommitted) {
    const std::string file = path("store.sqlite");
    eng::KeyValueStore::openFile(file);
    store()->setIntegerForKey("best", 10);
    store()->flush();
    {
        // The block closes this connection before the update, so nothing is left that could hold a
        // lock.
        Peek other(file);
        ASSERT_EQ(other.exec("UPDATE kv SET value = 30 WHERE key = 'best';"
                             "INSERT INTO kv VALUES ('theirs', 'float', 0.5)"),
                  SQLITE_OK);
    }
    store()->setBoolForKey("mine", true);
    EXPECT_TRUE(store()->update([](eng::KeyValueStore::Transaction& t) {
        // The store never loaded this key, so the value can only come from the file during the
        // update.
        EXPECT_EQ(t.getFloatForKey("theirs"), 0.5f);
        // Counts on from the committed value: 30 + 1 = 31, where the store's own 10 would have
        // given 11.
        t.setIntegerForKey("best", t.getIntegerForKey("best") + 1);
    }));
    EXPECT_EQ(store()->getIntegerForKey("best"), 31);
    const auto seen = reopen(file);
    EXPECT_EQ(std::get<int32_t>(seen.at("best")), 31);
    EXPECT_TRUE(std::get<bool>(seen.at("mine"))) << "pending writes commit with the update";
}

TEST_F(SqliteStoreTest, KeysAreDataNotSql) {
    const std::string file = path("store.sqlite");
    eng::KeyValueStore::openFile(file);
    // Pasted into a statement, this key would end the string literal and run the DROP TABLE behind
    // it. Reading the value back under the same key shows that it was stored as plain text.
    const std::string key = "x'); DROP TABLE kv; --";
    store()->setIntegerForKey(key, 1);
    store()->flush();
    EXPECT_EQ(std::get<int32_t>(reopen(file).at(key)), 1);
}

TEST(StoreLocationTest, DefaultPathFollowsTheDataHome) {
    const char* savedXdg = getenv("XDG_DATA_HOME");
    const char* savedHome = getenv("HOME");
    // The text is copied because setenv may invalidate what getenv returned. The two pointers are
    // later used only to tell whether the variable was set.
    std::string xdg = savedXdg ? savedXdg : "", home = savedHome ? savedHome : "";
    struct Case {
        const char* xdg;  // nullptr = unset
        const char* home;
        const char* expected;
    };
    // An absolute XDG_DATA_HOME wins over HOME, while a relative one is passed over as if it were
    // unset.
    const Case cases[] = {
        {"/data", "/home/p", "/data/quillop/store.sqlite"},
        {nullptr, "/home/p", "/home/p/.local/share/quillop/store.sqlite"},
        {"relative/dir", "/home/p", "/home/p/.local/share/quillop/store.sqlite"},
        {"", "/home/p", "/home/p/.local/share/quillop/store.sqlite"},
        {nullptr, nullptr, ""},
    };
    for (const auto& c : cases) {
        c.xdg ? setenv("XDG_DATA_HOME", c.xdg, 1) : unsetenv("XDG_DATA_HOME");
        c.home ? setenv("HOME", c.home, 1) : unsetenv("HOME");
        EXPECT_EQ(eng::KeyValueStore::defaultStorePath(), c.expected) << (c.xdg ? c.xdg : "(unset)");
    }
    // Puts the process environment back for the tests that run after this one, and unsets what was
    // not set before.
    savedXdg ? setenv("XDG_DATA_HOME", xdg.c_str(), 1) : unsetenv("XDG_DATA_HOME");
    savedHome ? setenv("HOME", home.c_str(), 1) : unsetenv("HOME");
}

}  // namespace
