#include "engine/store/sqlite/SqliteStoreBackend.h"

#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <limits>

#include "engine/base/Log.h"

namespace fs = std::filesystem;

namespace eng {

namespace {

// What a failed SQLite call says about the file: damage, which starting
// afresh mends, or trouble of the location (permissions, another process's
// lock, a full disk, a failing disk), which moving the player's records out
// of sight would not mend.
bool meansCorrupt(int rc) {
    // tryOpen() turns on extended result codes, which keep the primary code in the low byte:
    // SQLITE_CORRUPT_INDEX is 779, and 779 & 0xff is 11, SQLITE_CORRUPT.
    switch (rc & 0xff) {
        case SQLITE_NOTADB:
        case SQLITE_CORRUPT:
            return true;
        default:
            return false;
    }
}

// What stands in the way of writing `path` that the system can name: its
// folder gone or closed to us, or the file closed to us; "" when nothing
// does. SQLite's own errno is often that of a probe for a journal that was
// never there ("No such file or directory" for a read-only folder).
std::string locationTrouble(const std::string& path) {
    fs::path parent = fs::path(path).parent_path();
    if (parent.empty()) parent = ".";
    std::error_code ec;
    if (!fs::is_directory(parent, ec)) return "the folder " + parent.string() + " is gone";
    if (::access(parent.c_str(), W_OK | X_OK) != 0)
        return std::string(std::strerror(errno)) + " in the folder " + parent.string();
    if (fs::exists(path, ec) && ::access(path.c_str(), R_OK | W_OK) != 0) return std::strerror(errno);
    return "";
}

// SQLite's words for a failed call, and the real cause when the system can
// name it: "unable to open database file" alone does not tell permissions
// from a missing disk.
std::string errorText(sqlite3* db, int rc, const std::string& path) {
    std::string text = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    switch (rc & 0xff) {
        case SQLITE_CANTOPEN:
        case SQLITE_READONLY:
        case SQLITE_IOERR:
        case SQLITE_PERM:
            if (const std::string trouble = locationTrouble(path); !trouble.empty())
                return text + " (" + trouble + ")";
            break;
        default:
            break;
    }
    const int err = db ? sqlite3_system_errno(db) : 0;
    if (err != 0) text += std::string(" (") + std::strerror(err) + ")";
    return text;
}

// Drops white space and lowers the case, so that a schema spelled differently still compares
// equal: "CHECK (type IN ('bool'" becomes "check(typein('bool'".
std::string squeezed(const std::string& sql) {
    std::string out;
    for (char c : sql) {
        if (!std::isspace(static_cast<unsigned char>(c))) {
            out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
    }
    return out;
}

std::string timestamp() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y%m%d-%H%M%S", &local);
    return buffer;
}

// Moves the damaged file (and any journal left beside it, which belongs to
// the damaged file and must not be replayed into the fresh one) out of the
// way. Returns the new name, or "" when the rename failed.
std::string moveAside(const std::string& path) {
    std::string aside = path + ".corrupt-" + timestamp();
    std::error_code ec;
    // Two files set aside within one second would get the same name, so a later one gets -2, -3
    // and so on.
    for (int n = 2; fs::exists(aside, ec); ++n) {
        aside = path + ".corrupt-" + timestamp() + "-" + std::to_string(n);
    }
    fs::rename(path, aside, ec);
    if (ec) return "";
    for (const char* companion : {"-journal", "-wal", "-shm"}) {
        if (fs::exists(path + companion, ec)) fs::rename(path + companion, aside + companion, ec);
    }
    return aside;
}

const char* typeName(const StoreValue& v) {
    switch (v.index()) {
        case 0:
            return "bool";
        case 1:
            return "int";
        case 2:
            return "float";
        default:
            return "text";
    }
}

}  // namespace

std::unique_ptr<SqliteStoreBackend> SqliteStoreBackend::open(const std::string& path, std::string& problem) {
    if (path.empty()) {
        problem = "no store location";
        return nullptr;
    }
    std::error_code ec;
    fs::path parent = fs::path(path).parent_path();
    if (!parent.empty()) {
        fs::create_directories(parent, ec);
        if (ec || !fs::is_directory(parent, ec)) {
            problem = "cannot create folder " + parent.string() + (ec ? ": " + ec.message() : "");
            return nullptr;
        }
    }
    if (fs::exists(path, ec) && !fs::is_regular_file(path, ec)) {
        problem = path + " is not a regular file";
        return nullptr;
    }

    std::unique_ptr<SqliteStoreBackend> backend(new SqliteStoreBackend(path));
    std::string why;
    OpenResult result = backend->tryOpen(why);
    if (result == OpenResult::Corrupt) {
        backend->close();
        std::string aside = moveAside(path);
        if (aside.empty()) {
            problem = path + " is corrupt (" + why + ") and cannot be moved aside";
            return nullptr;
        }
        logTagged(LogLevel::Warning, "store",
                  "%s was unreadable (%s); moved it to %s and starting from defaults", path.c_str(),
                  why.c_str(), aside.c_str());
        result = backend->tryOpen(why);
    }
    if (result != OpenResult::Ok) {
        problem = why;
        return nullptr;
    }
    bool othersPresent = false;
    backend->sharedUse_ = std::make_unique<SharedUseLock>(path, othersPresent);
    if (othersPresent) {
        logTagged(LogLevel::Warning, "store",
                  "another copy of the game is using %s; each saves its score into the shared "
                  "high-score list",
                  path.c_str());
    }
    return backend;
}

// The lock in sharedUse_ is a member, so it is dropped after this body has closed the database.
SqliteStoreBackend::~SqliteStoreBackend() {
    close();
}

void SqliteStoreBackend::close() {
    for (sqlite3_stmt** s :
         {&begin_, &commit_, &rollback_, &upsertBatch_, &updateValue_, &erase_, &selectAll_, &selectOne_,
          &upsertText_, &eraseText_, &selectAllText_, &selectOneText_}) {
        sqlite3_finalize(*s);
        *s = nullptr;
    }
    if (db_) sqlite3_close(db_);
    db_ = nullptr;
}

SqliteStoreBackend::OpenResult SqliteStoreBackend::tryOpen(std::string& problem) {
    std::error_code ec;
    const bool existed = fs::exists(path_, ec);
    int rc = sqlite3_open_v2(path_.c_str(), &db_,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    auto fail = [&](int code, const std::string& what) {
        problem = what + ": " + errorText(db_, code, path_);
        close();
        return meansCorrupt(code) ? OpenResult::Corrupt : OpenResult::Unwritable;
    };
    // A file that exists but cannot be opened is closed to us (its mode, its
    // owner), not damaged; a missing one that cannot be created means the
    // folder is closed to us.
    if (rc != SQLITE_OK) return fail(rc, existed ? "cannot open" : "cannot create");
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_timeout(db_, 1000);
    if (sqlite3_db_readonly(db_, "main") == 1) {
        problem = path_ + " is read-only";
        close();
        return OpenResult::Unwritable;
    }

    // Fixed statements without any outside text in them.
    auto single = [&](const char* sql, std::string* firstColumn) -> int {
        sqlite3_stmt* s = nullptr;
        int r = sqlite3_prepare_v2(db_, sql, -1, &s, nullptr);
        if (r == SQLITE_OK) {
            r = sqlite3_step(s);
            if (r == SQLITE_ROW) {
                if (firstColumn) {
                    const unsigned char* text = sqlite3_column_text(s, 0);
                    *firstColumn = text ? reinterpret_cast<const char*>(text) : "";
                }
                r = SQLITE_OK;
            } else if (r == SQLITE_DONE) {
                r = SQLITE_OK;
            }
        }
        sqlite3_finalize(s);
        return r;
    };

    if ((rc = single("PRAGMA journal_mode=DELETE", nullptr)) != SQLITE_OK) return fail(rc, "journal mode");
    if ((rc = single("PRAGMA synchronous=FULL", nullptr)) != SQLITE_OK) return fail(rc, "synchronous");
    std::string check;
    if ((rc = single("PRAGMA quick_check", &check)) != SQLITE_OK) return fail(rc, "integrity check");
    if (check != "ok") {
        problem = "integrity check: " + check;
        close();
        return OpenResult::Corrupt;
    }

    std::string tableSql;
    if ((rc = single("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = 'kv'", &tableSql)) !=
        SQLITE_OK) {
        return fail(rc, "reading the schema");
    }
    if (tableSql.empty()) {
        std::string tables;
        if ((rc = single("SELECT count(*) FROM sqlite_master", &tables)) != SQLITE_OK) {
            return fail(rc, "reading the schema");
        }
        if (tables != "0") {
            problem = "not a store: it has no kv table";
            close();
            return OpenResult::Corrupt;
        }
        if ((rc = single(kSchema, nullptr)) != SQLITE_OK) return fail(rc, "creating the kv table");
    } else {
        // The columns must be exactly ours, and so must the type check: rows
        // of a table shaped otherwise cannot be trusted to read back typed.
        sqlite3_stmt* info = nullptr;
        rc = sqlite3_prepare_v2(db_, "PRAGMA table_info(kv)", -1, &info, nullptr);
        if (rc != SQLITE_OK) return fail(rc, "reading the schema");
        struct Column {
            const char *name, *type;
            int notNull, pk;
        };
        const Column expected[] = {{"key", "TEXT", 1, 1}, {"type", "TEXT", 1, 0}, {"value", "", 1, 0}};
        size_t n = 0;
        bool shapeOk = true;
        while ((rc = sqlite3_step(info)) == SQLITE_ROW) {
            auto text = [&](int col) {
                const unsigned char* t = sqlite3_column_text(info, col);
                return std::string(t ? reinterpret_cast<const char*>(t) : "");
            };
            if (n >= 3 || text(1) != expected[n].name || text(2) != expected[n].type ||
                sqlite3_column_int(info, 3) != expected[n].notNull ||
                sqlite3_column_int(info, 5) != expected[n].pk) {
                shapeOk = false;
            }
            ++n;
        }
        sqlite3_finalize(info);
        if (rc != SQLITE_DONE) return fail(rc, "reading the schema");
        if (!shapeOk || n != 3 ||
            squeezed(tableSql).find("check(typein('bool','int','float'))") == std::string::npos) {
            problem = "the kv table has the wrong shape";
            close();
            return OpenResult::Corrupt;
        }
    }

    if ((rc = single(kTextSchema, nullptr)) != SQLITE_OK) return fail(rc, "creating the kv_text table");

    struct Prepared {
        sqlite3_stmt** slot;
        const char* sql;
    };
    const Prepared statements[] = {
        {&begin_, "BEGIN IMMEDIATE"},
        {&commit_, "COMMIT"},
        {&rollback_, "ROLLBACK"},
        {&updateValue_, "UPDATE kv SET value = ?2 WHERE key = ?1"},
        {&erase_, "DELETE FROM kv WHERE key = ?1"},
        {&selectAll_, "SELECT key, type, value FROM kv"},
        {&selectOne_, "SELECT key, type, value FROM kv WHERE key = ?1"},
        {&upsertText_,
         "INSERT INTO kv_text (key, value) VALUES (?1, ?2) ON CONFLICT (key) DO UPDATE SET value = "
         "excluded.value"},
        {&eraseText_, "DELETE FROM kv_text WHERE key = ?1"},
        {&selectAllText_, "SELECT key, value FROM kv_text"},
        {&selectOneText_, "SELECT key, value FROM kv_text WHERE key = ?1"},
    };
    for (const auto& p : statements) {
        rc = sqlite3_prepare_v3(db_, p.sql, -1, SQLITE_PREPARE_PERSISTENT, p.slot, nullptr);
        if (rc != SQLITE_OK) return fail(rc, "preparing statements");
    }
    upsertBatch_ = upsertStatement(kBatchRows);
    if (!upsertBatch_) return fail(sqlite3_errcode(db_), "preparing statements");
    return OpenResult::Ok;
}

namespace {

// One row of `SELECT key, type, value`; nullopt (with a log line) when the
// value does not match its type.
std::optional<StoreValue> decodeRow(sqlite3_stmt* row, std::string& key) {
    const unsigned char* keyText = sqlite3_column_text(row, 0);
    const unsigned char* typeText = sqlite3_column_text(row, 1);
    key = keyText ? reinterpret_cast<const char*>(keyText) : "";
    const std::string type(typeText ? reinterpret_cast<const char*>(typeText) : "");
    const int storage = sqlite3_column_type(row, 2);
    const bool integral = storage == SQLITE_INTEGER;
    const bool numeric = integral || storage == SQLITE_FLOAT;
    if (type == "bool" && integral) return sqlite3_column_int64(row, 2) != 0;
    // An integer beyond 32 bits, such as 3000000000, is refused rather than cut down.
    if (type == "int" && integral && sqlite3_column_int64(row, 2) >= INT32_MIN &&
        sqlite3_column_int64(row, 2) <= INT32_MAX) {
        return static_cast<int32_t>(sqlite3_column_int64(row, 2));
    }
    if (type == "float" && numeric) return static_cast<float>(sqlite3_column_double(row, 2));
    logTagged(LogLevel::Warning, "store", "ignoring stored key '%s': its value is not a %s", key.c_str(),
              type.c_str());
    return std::nullopt;
}

// One row of `SELECT key, value FROM kv_text`.
std::optional<StoreValue> decodeTextRow(sqlite3_stmt* row, std::string& key) {
    const unsigned char* keyText = sqlite3_column_text(row, 0);
    key = keyText ? reinterpret_cast<const char*>(keyText) : "";
    if (sqlite3_column_type(row, 1) != SQLITE_TEXT) {
        logTagged(LogLevel::Warning, "store", "ignoring stored key '%s': its value is not text", key.c_str());
        return std::nullopt;
    }
    const char* text = reinterpret_cast<const char*>(sqlite3_column_text(row, 1));
    return StoreValue{std::string(text, static_cast<size_t>(sqlite3_column_bytes(row, 1)))};
}

}  // namespace

std::map<std::string, StoreValue> SqliteStoreBackend::load() {
    std::map<std::string, StoreValue> values;
    committedTypes_.clear();
    if (!selectAll_) return values;
    int rc;
    while ((rc = sqlite3_step(selectAll_)) == SQLITE_ROW) {
        std::string key;
        if (auto value = decodeRow(selectAll_, key)) values[key] = *value;
    }
    if (rc != SQLITE_DONE) {
        logTagged(LogLevel::Warning, "store", "reading %s stopped early: %s", path_.c_str(),
                  sqlite3_errmsg(db_));
    }
    sqlite3_reset(selectAll_);
    while ((rc = sqlite3_step(selectAllText_)) == SQLITE_ROW) {
        std::string key;
        // A key in both tables was left by a writer that died between them;
        // the number wins, as a build without text would read it.
        if (auto value = decodeTextRow(selectAllText_, key); value && !values.count(key))
            values[key] = *value;
    }
    sqlite3_reset(selectAllText_);
    for (const auto& [key, value] : values) committedTypes_[key] = value.index();
    return values;
}

// Steps a bound statement once and leaves it ready for the next use. The bindings are cleared
// because text is bound without a copy and points into the caller's strings, which may be gone by
// then.
bool SqliteStoreBackend::run(sqlite3_stmt* statement) {
    int rc = sqlite3_step(statement);
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    return rc == SQLITE_DONE || rc == SQLITE_ROW;
}

// Placeholders only: the statement text never holds a key or a value.
sqlite3_stmt* SqliteStoreBackend::upsertStatement(size_t rows) {
    std::string sql = "INSERT INTO kv (key, type, value) VALUES ";
    for (size_t i = 0; i < rows; ++i) {
        if (i) sql += ", ";
        sql += "(?, ?, ?)";
    }
    // A key that already has a row gets the new type along with the value, which updateValue_
    // cannot do.
    sql += " ON CONFLICT (key) DO UPDATE SET type = excluded.type, value = excluded.value";
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v3(db_, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr) !=
        SQLITE_OK) {
        sqlite3_finalize(statement);
        return nullptr;
    }
    return statement;
}

namespace {

void bindValue(sqlite3_stmt* s, int index, const StoreValue& value) {
    std::visit(
        [&](auto v) {
            if constexpr (std::is_same_v<decltype(v), float>) {
                sqlite3_bind_double(s, index, static_cast<double>(v));
            } else if constexpr (std::is_same_v<decltype(v), std::string>) {
                sqlite3_bind_text(s, index, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
            } else {
                sqlite3_bind_int(s, index, static_cast<int>(v));
            }
        },
        value);
}

}  // namespace

// Writes in batches of kBatchRows: 130 changes run as 64, 64 and 2. Full batches reuse
// upsertBatch_; the remainder gets a statement of its own, finalized after use.
bool SqliteStoreBackend::upsert(const std::vector<const Change*>& changes) {
    size_t done = 0;
    while (done < changes.size()) {
        const size_t rows = std::min(kBatchRows, changes.size() - done);
        sqlite3_stmt* s = rows == kBatchRows ? upsertBatch_ : upsertStatement(rows);
        if (!s) return false;
        for (size_t r = 0; r < rows; ++r) {
            const Change& change = *changes[done + r];
            // Parameters count from 1, three to a row, so the row at r = 1 uses 4, 5 and 6.
            const int base = static_cast<int>(3 * r);
            sqlite3_bind_text(s, base + 1, change.key.data(), static_cast<int>(change.key.size()),
                              SQLITE_STATIC);
            sqlite3_bind_text(s, base + 2, typeName(change.value), -1, SQLITE_STATIC);
            bindValue(s, base + 3, change.value);
        }
        const bool ok = run(s);
        if (s != upsertBatch_) sqlite3_finalize(s);
        if (!ok) return false;
        done += rows;
    }
    return true;
}

std::optional<StoreValue> SqliteStoreBackend::readOne(const std::string& key) {
    sqlite3_bind_text(selectOne_, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    std::optional<StoreValue> value;
    if (sqlite3_step(selectOne_) == SQLITE_ROW) {
        std::string stored;
        value = decodeRow(selectOne_, stored);
    }
    sqlite3_reset(selectOne_);
    sqlite3_clear_bindings(selectOne_);
    if (!value) {
        sqlite3_bind_text(selectOneText_, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        if (sqlite3_step(selectOneText_) == SQLITE_ROW) {
            std::string stored;
            value = decodeTextRow(selectOneText_, stored);
        }
        sqlite3_reset(selectOneText_);
        sqlite3_clear_bindings(selectOneText_);
    }
    // The type is the file's now, whoever wrote it: an update in place must
    // not keep a type that someone else changed.
    if (value) {
        committedTypes_[key] = value->index();
    } else {
        committedTypes_.erase(key);
    }
    return value;
}

std::string SqliteStoreBackend::lastError(const char* what) const {
    return std::string(what) + " " + path_ + ": " + errorText(db_, sqlite3_extended_errcode(db_), path_);
}

bool SqliteStoreBackend::recreateIfGone(std::string& problem) {
    std::error_code ec;
    if (fs::exists(path_, ec) || ec) return false;
    const fs::path parent = fs::path(path_).parent_path();
    if (!parent.empty()) {
        fs::create_directories(parent, ec);
        if (ec) {
            problem = "cannot make the folder " + parent.string() + " again: " + ec.message();
            return false;
        }
    }
    close();
    sharedUse_.reset();
    committedTypes_.clear();
    if (tryOpen(problem) != OpenResult::Ok) {
        close();
        return false;
    }
    bool othersPresent = false;
    sharedUse_ = std::make_unique<SharedUseLock>(path_, othersPresent);
    return true;
}

bool SqliteStoreBackend::runWithKey(sqlite3_stmt* s, const std::string& key) {
    sqlite3_bind_text(s, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    return run(s);
}

bool SqliteStoreBackend::write(const std::vector<Change>& changes) {
    constexpr size_t kText = 3;
    std::vector<const Change*> inserts;
    for (const auto& change : changes) {
        sqlite3_stmt* s = nullptr;
        auto committed = committedTypes_.find(change.key);
        const bool wasText = committed == committedTypes_.end() || committed->second == kText;
        const bool wasNumber = committed == committedTypes_.end() || committed->second != kText;
        if (change.erased) {
            if (!runWithKey(eraseText_, change.key)) return false;
        }
        if (!change.erased && change.value.index() == kText) {
            // A key lives in one table only.
            if (wasNumber && !runWithKey(erase_, change.key)) return false;
            bindValue(upsertText_, 2, change.value);
            if (!runWithKey(upsertText_, change.key)) return false;
            continue;
        }
        if (!change.erased && wasText && !runWithKey(eraseText_, change.key)) return false;
        if (change.erased) {
            s = erase_;
        } else if (auto it = committedTypes_.find(change.key);
                   it != committedTypes_.end() && it->second == change.value.index()) {
            s = updateValue_;
            bindValue(s, 2, change.value);
        } else {
            inserts.push_back(&change);
            continue;
        }
        sqlite3_bind_text(s, 1, change.key.data(), static_cast<int>(change.key.size()), SQLITE_STATIC);
        if (!run(s)) return false;
        // Someone else removed the row since we read it: insert it afresh.
        if (s == updateValue_ && sqlite3_changes(db_) == 0) inserts.push_back(&change);
    }
    return upsert(inserts);
}

bool SqliteStoreBackend::transact(const std::function<std::vector<Change>(const Reader& read)>& body,
                                  std::string& problem) {
    if (!db_) {
        problem = path_ + " is not open";
        return false;
    }
    // BEGIN IMMEDIATE takes the write lock at once: the reads below and the
    // writes after them see no other writer in between.
    if (!run(begin_)) {
        problem = lastError("cannot write to");
        return false;
    }
    // The body runs with the write lock held, so other writers wait until it has returned and the
    // transaction has ended.
    const std::vector<Change> changes = body([this](const std::string& key) { return readOne(key); });
    auto abandon = [&](const char* what) {
        // The error is read first, because the rollback would replace it.
        problem = lastError(what);
        run(rollback_);
        // The rolled-back reads may have taught us types that were never
        // committed by anyone; load() will teach them again.
        committedTypes_.clear();
        return false;
    };
    if (!write(changes)) return abandon("cannot write to");
    // A failed commit can leave the transaction open, so it is rolled back as well.
    if (!run(commit_)) return abandon("cannot commit to");
    for (const auto& change : changes) {
        if (change.erased) {
            committedTypes_.erase(change.key);
        } else {
            committedTypes_[change.key] = change.value.index();
        }
    }
    return true;
}

std::unique_ptr<StoreBackend> makeSqliteStoreBackend(const std::string& path, std::string& problem) {
    return SqliteStoreBackend::open(path, problem);
}

// For callers that need no reason: the text is dropped, and a null result alone tells of the
// failure.
std::unique_ptr<StoreBackend> makeSqliteStoreBackend(const std::string& path) {
    std::string problem;
    return SqliteStoreBackend::open(path, problem);
}

}  // namespace eng
