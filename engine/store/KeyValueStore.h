#pragma once
// The typed key-value store (bool, 32-bit int, 32-bit float). Absent keys
// read false / 0 / 0.0 (or the default given). Writes are visible to reads
// at once; flush() commits them durably.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace eng {

using StoreValue = std::variant<bool, int32_t, float>;

// Where the values live. load() returns every stored key; commit() writes
// the changes since the last commit atomically.
class StoreBackend {
public:
    virtual ~StoreBackend() = default;
    virtual std::map<std::string, StoreValue> load() = 0;
    struct Change {
        std::string key;
        bool erased;
        StoreValue value;
    };
    virtual bool commit(const std::vector<Change>& changes) = 0;
    virtual std::string describe() const = 0;
};

std::unique_ptr<StoreBackend> makeMemoryStoreBackend();
// Opens (creating) the SQLite file. A corrupt or unreadable file is moved
// aside as "<path>.corrupt-<timestamp>" and a fresh one is created (one log
// line); an unwritable location gives nullptr (the caller falls back to
// memory with a warning).
std::unique_ptr<StoreBackend> makeSqliteStoreBackend(const std::string& path);
// The same, telling why the location cannot be used when it returns nullptr.
std::unique_ptr<StoreBackend> makeSqliteStoreBackend(const std::string& path, std::string& problem);

class KeyValueStore {
public:
    static KeyValueStore* getInstance();
    // Replaces the backend (loads its values; pending writes are dropped).
    static void setBackend(std::unique_ptr<StoreBackend> backend);
    // Opens `path` with SQLite, falling back to memory with a warning.
    // ":memory:" asks for the memory backend directly.
    static void openFile(const std::string& path);
    // $XDG_DATA_HOME/quillop/store.sqlite, else ~/.local/share/quillop/store.sqlite;
    // "" when neither is known.
    static std::string defaultStorePath();
    // A clean shutdown: flushes, then drops the store.
    static void destroyInstance();

    bool getBoolForKey(const std::string& key, bool defaultValue = false) const;
    int32_t getIntegerForKey(const std::string& key, int32_t defaultValue = 0) const;
    float getFloatForKey(const std::string& key, float defaultValue = 0.f) const;
    void setBoolForKey(const std::string& key, bool value);
    void setIntegerForKey(const std::string& key, int32_t value);
    void setFloatForKey(const std::string& key, float value);
    void deleteValueForKey(const std::string& key);
    bool hasKey(const std::string& key) const;
    // Commits pending writes durably.
    void flush();
    bool hasPendingWrites() const { return !pending_.empty(); }
    // Every stored key, flushed or not.
    const std::map<std::string, StoreValue>& entries() const { return values_; }
    std::string describeBackend() const;

private:
    KeyValueStore();
    std::map<std::string, StoreValue> values_;
    std::map<std::string, StoreBackend::Change> pending_;
    std::unique_ptr<StoreBackend> backend_;
};

}  // namespace eng
