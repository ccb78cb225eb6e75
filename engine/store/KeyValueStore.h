#pragma once
// The typed key-value store (bool, 32-bit int, 32-bit float, text). Absent
// keys read false / 0 / 0.0 / "" (or the default given); a key read as
// another type than it holds reads as that type's absent value when one of
// the two is text. Writes are visible to reads
// at once; flush() commits them durably.
//
// What a backend promises (the SQLite file, the memory store, and any other
// home for the values, such as a browser's database):
// - transact() is all or nothing: after a crash at any moment the backend
//   holds every change of a transaction or none of them.
// - Between the reads a transaction makes and its commit, no other writer of
//   the same store (another copy of the game on the same file, another tab)
//   commits: the transaction holds the store's write lock from its first
//   read to its commit.
// - A failed transaction wrote nothing and says why in one line.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace eng {

using StoreValue = std::variant<bool, int32_t, float, std::string>;

// Where the values live. load() returns every stored key.
class StoreBackend {
public:
    virtual ~StoreBackend() = default;
    virtual std::map<std::string, StoreValue> load() = 0;
    struct Change {
        std::string key;
        bool erased;
        StoreValue value;
    };
    // The value of `key` as committed now, by this process or any other;
    // nullopt when the key is absent.
    using Reader = std::function<std::optional<StoreValue>(const std::string& key)>;
    // One write transaction: takes the write lock, lets `body` read through
    // the reader and return its changes, commits them and releases the lock.
    // False when nothing was written; `problem` then says why. `body` runs at
    // most once, and may have run when the answer is false.
    virtual bool transact(const std::function<std::vector<Change>(const Reader& read)>& body,
                          std::string& problem) = 0;
    // `changes` as one transaction.
    bool commit(const std::vector<Change>& changes, std::string& problem) {
        return transact([&](const Reader&) { return changes; }, problem);
    }
    bool commit(const std::vector<Change>& changes) {
        std::string problem;
        return commit(changes, problem);
    }
    virtual std::string describe() const = 0;
    // Called before each save: a store whose file went away with its folder
    // (a player cleaning up while the game runs) makes them again, empty,
    // and says true, so that every value is written there afresh rather than
    // every save failing from then on. False when nothing had to be done, or
    // it could not be done (`problem` then says why).
    virtual bool recreateIfGone(std::string& problem) {
        (void)problem;
        return false;
    }
};

std::unique_ptr<StoreBackend> makeMemoryStoreBackend();
// Opens (creating) the SQLite file. A file SQLite finds damaged is moved
// aside as "<path>.corrupt-<timestamp>" and a fresh one is created (one log
// line); a file or location that cannot be used for another reason
// (permissions, locks, a full disk) is left as it is and gives nullptr (the
// caller falls back to memory with a warning).
std::unique_ptr<StoreBackend> makeSqliteStoreBackend(const std::string& path);
// The same, telling why the location cannot be used when it returns nullptr.
std::unique_ptr<StoreBackend> makeSqliteStoreBackend(const std::string& path, std::string& problem);

class KeyValueStore {
public:
    // The reads and writes of one update(). Reads see the value committed
    // last by anyone, under this run's own writes not yet flushed; writes
    // are kept until the update commits.
    class Transaction {
    public:
        bool getBoolForKey(const std::string& key, bool defaultValue = false) const;
        int32_t getIntegerForKey(const std::string& key, int32_t defaultValue = 0) const;
        float getFloatForKey(const std::string& key, float defaultValue = 0.f) const;
        std::string getStringForKey(const std::string& key, const std::string& defaultValue = "") const;
        // The stored value with its type, nullopt when absent.
        std::optional<StoreValue> get(const std::string& key) const;
        void setBoolForKey(const std::string& key, bool value) { set(key, value); }
        void setIntegerForKey(const std::string& key, int32_t value) { set(key, value); }
        void setFloatForKey(const std::string& key, float value) { set(key, value); }
        void setStringForKey(const std::string& key, const std::string& value) { set(key, value); }
        void deleteValueForKey(const std::string& key);

    private:
        friend class KeyValueStore;
        explicit Transaction(std::function<std::optional<StoreValue>(const std::string&)> read)
            : read_(std::move(read)) {}
        void set(const std::string& key, StoreValue value);
        std::function<std::optional<StoreValue>(const std::string&)> read_;
        std::map<std::string, StoreBackend::Change> writes_;
        // What was read from the backend: this run's copy is brought up to it.
        mutable std::map<std::string, std::optional<StoreValue>> seen_;
    };

    static KeyValueStore* getInstance();
    // Replaces the backend (loads its values; pending writes are dropped).
    static void setBackend(std::unique_ptr<StoreBackend> backend);
    // Opens `path` with SQLite, falling back to memory with a warning.
    // ":memory:" asks for the memory backend directly.
    static void openFile(const std::string& path);
    // $XDG_DATA_HOME/quillop/store.sqlite, else ~/.local/share/quillop/store.sqlite;
    // "" when neither is known.
    static std::string defaultStorePath();
    // What the player should hear of the records: Saving while they reach
    // their store, Failing while saves fail (the values wait in memory and go
    // with the next save that works), MemoryOnly when the store file could
    // not be used at all and this run's records end with it.
    enum class Health { Saving, Failing, MemoryOnly };
    Health health() const;
    // A clean shutdown: flushes, then drops the store.
    static void destroyInstance();

    bool getBoolForKey(const std::string& key, bool defaultValue = false) const;
    int32_t getIntegerForKey(const std::string& key, int32_t defaultValue = 0) const;
    float getFloatForKey(const std::string& key, float defaultValue = 0.f) const;
    std::string getStringForKey(const std::string& key, const std::string& defaultValue = "") const;
    void setBoolForKey(const std::string& key, bool value);
    void setIntegerForKey(const std::string& key, int32_t value);
    void setFloatForKey(const std::string& key, float value);
    void setStringForKey(const std::string& key, const std::string& value);
    void deleteValueForKey(const std::string& key);
    bool hasKey(const std::string& key) const;
    // Commits pending writes durably, as one transaction.
    void flush();
    // Writes that belong together, read, merged and written under the
    // store's write lock: `edit` reads the values as committed now (another
    // copy of the game may have saved since this one loaded them) and its
    // writes are committed together with every pending write, as one
    // transaction. When the backend cannot do it, `edit` runs again on this
    // run's own values and its writes stay pending for the next flush; so
    // `edit` must touch nothing but the transaction. False in that case.
    bool update(const std::function<void(Transaction&)>& edit);
    bool hasPendingWrites() const { return !pending_.empty(); }
    // Every stored key, flushed or not.
    const std::map<std::string, StoreValue>& entries() const { return values_; }
    std::string describeBackend() const;

    // A value of whichever type it holds, as entries() hands them out.
    void setValue(const std::string& key, StoreValue value);

private:
    KeyValueStore();
    // A failed commit is told once; the ones after it are only counted, and
    // the count is told at the end of the run.
    void noteCommit(bool ok, const std::string& problem);
    std::map<std::string, StoreValue> values_;
    std::map<std::string, StoreBackend::Change> pending_;
    std::unique_ptr<StoreBackend> backend_;
    int failedCommits_ = 0;
    bool lastCommitFailed_ = false;
    // The file the store could not use, and why, when it runs on memory in
    // its place; the keys this run changed there, all lost at its end.
    std::string fallbackFrom_;
    std::string fallbackWhy_;
    std::map<std::string, bool> memoryOnlyKeys_;
    void noteMemoryOnly(const std::map<std::string, StoreBackend::Change>& changes);
    void recreateIfGone();
    std::string lastProblem_;
};

}  // namespace eng
