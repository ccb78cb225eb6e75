#include "engine/store/KeyValueStore.h"

#include <cmath>
#include <cstdlib>

#include "engine/base/Log.h"

namespace eng {

namespace {

std::unique_ptr<KeyValueStore>& instanceSlot() {
    static std::unique_ptr<KeyValueStore> instance;
    return instance;
}

}  // namespace

KeyValueStore::KeyValueStore() : backend_(makeMemoryStoreBackend()) {}

KeyValueStore* KeyValueStore::getInstance() {
    auto& slot = instanceSlot();
    if (!slot) slot.reset(new KeyValueStore());
    return slot.get();
}

void KeyValueStore::setBackend(std::unique_ptr<StoreBackend> backend) {
    KeyValueStore* store = getInstance();
    if (!backend) backend = makeMemoryStoreBackend();
    store->backend_ = std::move(backend);
    store->values_ = store->backend_->load();
    store->pending_.clear();
}

void KeyValueStore::openFile(const std::string& path) {
    if (path == ":memory:") {
        setBackend(makeMemoryStoreBackend());
        return;
    }
    std::string problem;
    std::unique_ptr<StoreBackend> backend = makeSqliteStoreBackend(path, problem);
    if (!backend) {
        logTagged(LogLevel::Warning, "store",
                  "cannot use %s (%s); records are kept in memory for this run only",
                  path.empty() ? "the store file" : path.c_str(), problem.c_str());
        backend = makeMemoryStoreBackend();
    }
    setBackend(std::move(backend));
}

std::string KeyValueStore::defaultStorePath() {
    // Relative values of XDG_DATA_HOME are invalid by the base-directory rules.
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && xdg[0] == '/') return std::string(xdg) + "/quillop/store.sqlite";
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return std::string(home) + "/.local/share/quillop/store.sqlite";
    return "";
}

void KeyValueStore::destroyInstance() {
    auto& slot = instanceSlot();
    if (!slot) return;
    slot->flush();
    slot.reset();
}

bool KeyValueStore::getBoolForKey(const std::string& key, bool defaultValue) const {
    auto it = values_.find(key);
    if (it == values_.end()) return defaultValue;
    return std::visit([](auto v) { return v != 0; }, it->second);
}

int32_t KeyValueStore::getIntegerForKey(const std::string& key, int32_t defaultValue) const {
    auto it = values_.find(key);
    if (it == values_.end()) return defaultValue;
    return std::visit(
        [](auto v) -> int32_t {
            if constexpr (std::is_same_v<decltype(v), float>) {
                if (!(v > -2147483648.f)) return INT32_MIN;
                if (!(v < 2147483648.f)) return INT32_MAX;
            }
            return static_cast<int32_t>(v);
        },
        it->second);
}

float KeyValueStore::getFloatForKey(const std::string& key, float defaultValue) const {
    auto it = values_.find(key);
    if (it == values_.end()) return defaultValue;
    return std::visit([](auto v) { return static_cast<float>(v); }, it->second);
}

void KeyValueStore::setBoolForKey(const std::string& key, bool value) {
    values_[key] = value;
    pending_[key] = {key, false, value};
}

void KeyValueStore::setIntegerForKey(const std::string& key, int32_t value) {
    values_[key] = value;
    pending_[key] = {key, false, value};
}

void KeyValueStore::setFloatForKey(const std::string& key, float value) {
    // SQLite turns NaN into NULL, which the schema refuses; one such value
    // would make every later flush fail, so it is stored as 0.
    if (std::isnan(value)) {
        logOnce("store-nan:" + key, "store: '" + key + "' set to NaN; storing 0 instead");
        value = 0.f;
    }
    values_[key] = value;
    pending_[key] = {key, false, value};
}

void KeyValueStore::deleteValueForKey(const std::string& key) {
    values_.erase(key);
    pending_[key] = {key, true, false};
}

bool KeyValueStore::hasKey(const std::string& key) const {
    return values_.count(key) != 0;
}

void KeyValueStore::flush() {
    if (pending_.empty()) return;
    std::vector<StoreBackend::Change> changes;
    changes.reserve(pending_.size());
    for (auto& [key, change] : pending_) changes.push_back(change);
    // A failed commit keeps the writes pending, so the next flush tries again.
    if (backend_->commit(changes)) pending_.clear();
}

std::string KeyValueStore::describeBackend() const {
    return backend_->describe();
}

}  // namespace eng
