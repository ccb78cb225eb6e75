/*
 * Keeps typed records in memory and saves them through an exchangeable backend. Reads are answered
 * from the loaded values; a set or delete changes those at once and queues a change that flush()
 * commits in one batch. update() instead runs a read-and-write edit inside a backend transaction,
 * carrying the queued changes along. A failed commit leaves its changes queued, and counters of
 * failures and memory-only keys feed health() and the closing message of destroyInstance(), which
 * must run at the end to save what is still queued.
 */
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

// SQLite turns NaN into NULL, which the schema refuses; one such value would
// make every later flush fail, so it is stored as 0.
StoreValue storable(const std::string& key, StoreValue value) {
    if (auto* f = std::get_if<float>(&value); f && std::isnan(*f)) {
        logOnce("store-nan:" + key, "store: '" + key + "' set to NaN; storing 0 instead");
        return 0.f;
    }
    return value;
}

bool asBool(const StoreValue& value) {
    return std::visit(
        [](const auto& v) {
            // Text never converts: a string record reads as false, 0, 0.0 or, through asString(),
            // itself. Likewise a number read as a string gives an empty string.
            if constexpr (std::is_same_v<std::decay_t<decltype(v)>, std::string>) {
                return false;
            } else {
                return v != 0;
            }
        },
        value);
}

int32_t asInteger(const StoreValue& value) {
    return std::visit(
        [](const auto& v) -> int32_t {
            if constexpr (std::is_same_v<std::decay_t<decltype(v)>, std::string>) {
                return 0;
            } else if constexpr (std::is_same_v<std::decay_t<decltype(v)>, float>) {
                // Casting a float outside the integer range is undefined, so the ends are clamped
                // first. The upper test uses 2147483648 because a float cannot hold 2147483647
                // exactly. Written as negations, the tests also catch NaN, which gives INT32_MIN.
                // In range the fraction is cut off: 2.9 gives 2 and -2.9 gives -2.
                if (!(v > -2147483648.f)) return INT32_MIN;
                if (!(v < 2147483648.f)) return INT32_MAX;
                return static_cast<int32_t>(v);
            } else {
                return static_cast<int32_t>(v);
            }
        },
        value);
}

float asFloat(const StoreValue& value) {
    return std::visit(
        [](const auto& v) {
            if constexpr (std::is_same_v<std::decay_t<decltype(v)>, std::string>) {
                return 0.f;
            } else {
                return static_cast<float>(v);
            }
        },
        value);
}

std::string asString(const StoreValue& value) {
    const std::string* text = std::get_if<std::string>(&value);
    return text ? *text : std::string();
}

}  // namespace

// Starting on a memory backend means `backend_` can be used without a null check; setBackend()
// keeps that rule by replacing null with another memory backend.
KeyValueStore::KeyValueStore() : backend_(makeMemoryStoreBackend()) {}

KeyValueStore* KeyValueStore::getInstance() {
    auto& slot = instanceSlot();
    if (!slot) slot.reset(new KeyValueStore());
    return slot.get();
}

// Replaces everything the store knows with the new backend's records. Writes still queued for the
// old backend are dropped, so call flush() first if they matter. Failure counts and fallback notes
// start afresh too.
void KeyValueStore::setBackend(std::unique_ptr<StoreBackend> backend) {
    KeyValueStore* store = getInstance();
    if (!backend) backend = makeMemoryStoreBackend();
    store->backend_ = std::move(backend);
    store->values_ = store->backend_->load();
    store->pending_.clear();
    store->failedCommits_ = 0;
    store->lastCommitFailed_ = false;
    store->fallbackFrom_.clear();
    store->fallbackWhy_.clear();
    store->memoryOnlyKeys_.clear();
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
        setBackend(makeMemoryStoreBackend());
        // Has to follow setBackend(), which clears both fields. The name is never left empty,
        // since health() and noteMemoryOnly() take a non-empty `fallbackFrom_` as the sign of a
        // fallback.
        getInstance()->fallbackFrom_ = path.empty() ? "the store file" : path;
        getInstance()->fallbackWhy_ = problem;
        return;
    }
    setBackend(std::move(backend));
}

// A memory store that was asked for, such as ":memory:", reports Saving; only a fallback reports
// MemoryOnly. Failing needs both a failed last commit and changes still waiting.
KeyValueStore::Health KeyValueStore::health() const {
    if (!fallbackFrom_.empty()) return Health::MemoryOnly;
    return lastCommitFailed_ && !pending_.empty() ? Health::Failing : Health::Saving;
}

std::string KeyValueStore::defaultStorePath() {
    // Relative values of XDG_DATA_HOME are invalid by the base-directory rules.
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && xdg[0] == '/') return std::string(xdg) + "/quillop/store.sqlite";
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return std::string(home) + "/.local/share/quillop/store.sqlite";
    // No absolute directory is known. openFile() takes an empty path and names it "the store file"
    // in its messages.
    return "";
}

void KeyValueStore::destroyInstance() {
    auto& slot = instanceSlot();
    if (!slot) return;
    // The final attempt comes first, so the messages below describe its outcome.
    slot->flush();
    // The last word of a run: how many records did not reach the disk. The
    // run itself succeeded (a game is not a failed command), so this is all
    // the player's console hears of it.
    if (!slot->pending_.empty()) {
        logTagged(LogLevel::Warning, "store",
                  "%d saves to %s failed in this run (%s); %zu unsaved records are lost",
                  slot->failedCommits_, slot->backend_->describe().c_str(), slot->lastProblem_.c_str(),
                  slot->pending_.size());
    } else if (slot->failedCommits_ > 1) {
        logTagged(LogLevel::Warning, "store",
                  "%d saves to %s failed in this run; the last one worked, nothing is lost",
                  slot->failedCommits_, slot->backend_->describe().c_str());
    } else if (!slot->memoryOnlyKeys_.empty()) {
        logTagged(LogLevel::Warning, "store", "%s could not be used (%s); %zu records of this run are lost",
                  slot->fallbackFrom_.c_str(), slot->fallbackWhy_.c_str(), slot->memoryOnlyKeys_.size());
    }
    // A later getInstance() starts a new store on a memory backend, so a file has to be opened
    // again.
    slot.reset();
}

// The default stands in only for a missing key. A record of another type is converted instead: the
// text "12" read as an integer gives 0, not the default.
bool KeyValueStore::getBoolForKey(const std::string& key, bool defaultValue) const {
    auto it = values_.find(key);
    return it == values_.end() ? defaultValue : asBool(it->second);
}

int32_t KeyValueStore::getIntegerForKey(const std::string& key, int32_t defaultValue) const {
    auto it = values_.find(key);
    return it == values_.end() ? defaultValue : asInteger(it->second);
}

float KeyValueStore::getFloatForKey(const std::string& key, float defaultValue) const {
    auto it = values_.find(key);
    return it == values_.end() ? defaultValue : asFloat(it->second);
}

std::string KeyValueStore::getStringForKey(const std::string& key, const std::string& defaultValue) const {
    auto it = values_.find(key);
    return it == values_.end() ? defaultValue : asString(it->second);
}

void KeyValueStore::setStringForKey(const std::string& key, const std::string& value) {
    setValue(key, value);
}

void KeyValueStore::setValue(const std::string& key, StoreValue value) {
    value = storable(key, value);
    values_[key] = value;
    // One entry per key: setting a key three times before a flush commits only the last value.
    pending_[key] = {key, false, value};
}

void KeyValueStore::setBoolForKey(const std::string& key, bool value) {
    setValue(key, value);
}

void KeyValueStore::setIntegerForKey(const std::string& key, int32_t value) {
    setValue(key, value);
}

void KeyValueStore::setFloatForKey(const std::string& key, float value) {
    setValue(key, value);
}

void KeyValueStore::deleteValueForKey(const std::string& key) {
    values_.erase(key);
    // The deletion must be queued even if the key is unknown here, since the backend may hold it.
    // The final `false` only fills the value slot; code reading a change looks at `erased` first.
    pending_[key] = {key, true, false};
}

bool KeyValueStore::hasKey(const std::string& key) const {
    return values_.count(key) != 0;
}

// Call before committing, so the refilled queue goes out with that commit.
void KeyValueStore::recreateIfGone() {
    std::string problem;
    if (!backend_->recreateIfGone(problem)) return;
    // A fresh, empty file: everything this run knows goes into it.
    for (const auto& [key, value] : values_) {
        // Queued changes are newer than, or equal to, `values_` and may be deletions, so they are
        // left alone.
        if (!pending_.count(key)) pending_[key] = {key, false, value};
    }
    logTagged(LogLevel::Warning, "store", "%s was gone; made it again and saving every record there",
              backend_->describe().c_str());
}

void KeyValueStore::noteMemoryOnly(const std::map<std::string, StoreBackend::Change>& changes) {
    if (fallbackFrom_.empty()) return;
    // A map by key counts records, not saves: writing one key ten times adds one to the number
    // reported at the end.
    for (const auto& [key, change] : changes) memoryOnlyKeys_[key] = true;
}

void KeyValueStore::flush() {
    // With nothing queued the backend is not touched at all, so a vanished file goes unnoticed
    // until the next write or update().
    if (pending_.empty()) return;
    recreateIfGone();
    std::vector<StoreBackend::Change> changes;
    changes.reserve(pending_.size());
    for (auto& [key, change] : pending_) changes.push_back(change);
    // A failed commit keeps the writes pending, so the next flush tries again.
    std::string problem;
    const bool ok = backend_->commit(changes, problem);
    if (ok) {
        // Must come before the queue is cleared, as it reads the keys from it.
        noteMemoryOnly(pending_);
        pending_.clear();
    }
    noteCommit(ok, problem);
}

// Returns true when the edit and all queued changes were committed together. False means that the
// edit took effect in memory only and waits for the next flush.
bool KeyValueStore::update(const std::function<void(Transaction&)>& edit) {
    recreateIfGone();
    std::optional<Transaction> done;
    std::string problem;
    const bool ok = backend_->transact(
        [&](const StoreBackend::Reader& read) {
            // Queued writes have not reached the backend, so they are looked up first and a queued
            // deletion reads as absent. `read` is captured by reference and belongs to this
            // callback: afterwards only `seen_` and `writes_` of `done` may be used, not its
            // getters.
            done.emplace(Transaction([this, &read](const std::string& key) -> std::optional<StoreValue> {
                if (auto it = pending_.find(key); it != pending_.end()) {
                    if (it->second.erased) return std::nullopt;
                    return it->second.value;
                }
                return read(key);
            }));
            edit(*done);
            // The edit's writes go over the queued ones. With 5 queued for a key and an edit that
            // adds 2, a single change to 7 is committed.
            std::map<std::string, StoreBackend::Change> all = pending_;
            for (const auto& [key, change] : done->writes_) all[key] = change;
            std::vector<StoreBackend::Change> changes;
            changes.reserve(all.size());
            for (auto& [key, change] : all) changes.push_back(change);
            return changes;
        },
        problem);
    noteCommit(ok, problem);
    if (ok) {
        // What another writer committed meanwhile is this run's value now.
        for (const auto& [key, value] : done->seen_) {
            // A queued key was read from the queue, and `values_` has held that value since it was
            // set.
            if (pending_.count(key)) continue;
            if (value) {
                values_[key] = *value;
            } else {
                values_.erase(key);
            }
        }
        noteMemoryOnly(pending_);
        noteMemoryOnly(done->writes_);
        pending_.clear();
        // Applied after the values read, so the edit's own result wins: a key read as 3 and
        // written as 4 ends as 4.
        for (const auto& [key, change] : done->writes_) {
            if (change.erased) {
                values_.erase(key);
            } else {
                values_[key] = change.value;
            }
        }
        return true;
    }
    // The edit runs again, this time on what this run remembers. Since the backend may already
    // have called it before failing, an edit can run twice and should do nothing outside its
    // transaction that cannot be repeated.
    Transaction local([this](const std::string& key) -> std::optional<StoreValue> {
        auto it = values_.find(key);
        if (it == values_.end()) return std::nullopt;
        return it->second;
    });
    edit(local);
    for (const auto& [key, change] : local.writes_) {
        if (change.erased) {
            deleteValueForKey(key);
        } else {
            setValue(key, change.value);
        }
    }
    return false;
}

void KeyValueStore::noteCommit(bool ok, const std::string& problem) {
    lastCommitFailed_ = !ok;
    if (ok) return;
    lastProblem_ = problem;
    // Only the first failure per backend is logged at once. A success does not reset the count,
    // which destroyInstance() reports as the total.
    if (failedCommits_++ == 0) {
        logTagged(LogLevel::Warning, "store",
                  "cannot save to %s (%s); saving is tried again each time, the count of failures "
                  "follows when the game ends",
                  backend_->describe().c_str(), problem.c_str());
    }
}

std::optional<StoreValue> KeyValueStore::Transaction::get(const std::string& key) const {
    // The transaction sees its own writes first, including its deletions.
    if (auto it = writes_.find(key); it != writes_.end()) {
        if (it->second.erased) return std::nullopt;
        return it->second.value;
    }
    auto it = seen_.find(key);
    // Each key is read from the source at most once, and absence is remembered as well. Repeated
    // reads therefore agree, and update() can later copy what was seen into `values_`.
    if (it == seen_.end()) it = seen_.emplace(key, read_(key)).first;
    return it->second;
}

bool KeyValueStore::Transaction::getBoolForKey(const std::string& key, bool defaultValue) const {
    auto v = get(key);
    return v ? asBool(*v) : defaultValue;
}

int32_t KeyValueStore::Transaction::getIntegerForKey(const std::string& key, int32_t defaultValue) const {
    auto v = get(key);
    return v ? asInteger(*v) : defaultValue;
}

float KeyValueStore::Transaction::getFloatForKey(const std::string& key, float defaultValue) const {
    auto v = get(key);
    return v ? asFloat(*v) : defaultValue;
}

std::string KeyValueStore::Transaction::getStringForKey(const std::string& key,
                                                        const std::string& defaultValue) const {
    auto v = get(key);
    return v ? asString(*v) : defaultValue;
}

// Collects the write only; nothing outside the transaction changes until update() commits or
// queues it.
void KeyValueStore::Transaction::set(const std::string& key, StoreValue value) {
    value = storable(key, value);
    writes_[key] = {key, false, value};
}

void KeyValueStore::Transaction::deleteValueForKey(const std::string& key) {
    writes_[key] = {key, true, false};
}

std::string KeyValueStore::describeBackend() const {
    return backend_->describe();
}

}  // namespace eng
