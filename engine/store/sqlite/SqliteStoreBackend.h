#pragma once
// The store on disk: one SQLite file with the `kv` table of typed numbers and
// a `kv_text` table beside it for text values. Stores made before text
// existed have only `kv`; the second table is added when they are opened,
// and a build that knows only `kv` still reads them. Each flush is
// one transaction in rollback-journal mode with full syncs, so a crash loses
// at most the writes since the last flush and never leaves a torn file. The
// file stays self-contained between runs (no -wal/-shm companions).
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "engine/store/KeyValueStore.h"
#include "engine/store/sqlite/SharedUseLock.h"

struct sqlite3;
struct sqlite3_stmt;

namespace eng {

class SqliteStoreBackend : public StoreBackend {
public:
    // The one schema the game writes and accepts.
    static constexpr const char* kSchema =
        "CREATE TABLE kv (key TEXT PRIMARY KEY NOT NULL, "
        "type TEXT NOT NULL CHECK (type IN ('bool','int','float')), value NOT NULL)";
    static constexpr const char* kTextSchema =
        "CREATE TABLE IF NOT EXISTS kv_text (key TEXT PRIMARY KEY NOT NULL, value TEXT NOT NULL)";

    // Opens or creates the file (and its folders). A file SQLite calls not a
    // database or corrupt, or a database that is not a store, is moved aside
    // to "<path>.corrupt-<YYYYmmdd-HHMMSS>" and a fresh store is created in
    // its place, with one log line. Any other trouble (permissions, another
    // process's lock, a full disk) leaves the file as it is: nullptr, and
    // `problem` says why. A second process on the same file says so once.
    static std::unique_ptr<SqliteStoreBackend> open(const std::string& path, std::string& problem);
    ~SqliteStoreBackend() override;

    std::map<std::string, StoreValue> load() override;
    bool transact(const std::function<std::vector<Change>(const Reader& read)>& body,
                  std::string& problem) override;
    std::string describe() const override { return "sqlite:" + path_; }
    bool recreateIfGone(std::string& problem) override;
    const std::string& path() const { return path_; }

private:
    enum class OpenResult { Ok, Corrupt, Unwritable };
    explicit SqliteStoreBackend(std::string path) : path_(std::move(path)) {}
    OpenResult tryOpen(std::string& problem);
    void close();
    bool run(sqlite3_stmt* statement);
    bool write(const std::vector<Change>& changes);
    bool runWithKey(sqlite3_stmt* statement, const std::string& key);
    bool upsert(const std::vector<const Change*>& changes);
    std::optional<StoreValue> readOne(const std::string& key);
    std::string lastError(const char* what) const;
    sqlite3_stmt* upsertStatement(size_t rows);

    std::string path_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* begin_ = nullptr;
    sqlite3_stmt* commit_ = nullptr;
    sqlite3_stmt* rollback_ = nullptr;
    sqlite3_stmt* upsertBatch_ = nullptr;  // kBatchRows rows per run
    sqlite3_stmt* updateValue_ = nullptr;
    sqlite3_stmt* erase_ = nullptr;
    sqlite3_stmt* selectAll_ = nullptr;
    sqlite3_stmt* selectOne_ = nullptr;
    sqlite3_stmt* upsertText_ = nullptr;
    sqlite3_stmt* eraseText_ = nullptr;
    sqlite3_stmt* selectAllText_ = nullptr;
    sqlite3_stmt* selectOneText_ = nullptr;
    std::unique_ptr<SharedUseLock> sharedUse_;
    // The type of every committed key. A value whose type stays the same is
    // updated in place, which skips the table's type check: SQLite builds a
    // temporary table for that check's IN list on every statement run, which
    // made one-row upserts the whole cost of a flush.
    std::unordered_map<std::string, size_t> committedTypes_;
    static constexpr size_t kBatchRows = 64;
};

}  // namespace eng
