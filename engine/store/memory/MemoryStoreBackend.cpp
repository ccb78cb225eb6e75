/*
 * Runs a transaction against a plain map: the body reads the committed values and returns its
 * changes, which are then applied in order.
 */
#include "engine/store/memory/MemoryStoreBackend.h"

namespace eng {

bool MemoryStoreBackend::transact(const std::function<std::vector<Change>(const Reader& read)>& body,
                                  std::string&) {
    // Reads go straight to the map, as nothing is changed until the body has returned.
    const std::vector<Change> changes = body([this](const std::string& key) -> std::optional<StoreValue> {
        auto it = committed_.find(key);
        if (it == committed_.end()) return std::nullopt;
        return it->second;
    });
    for (const auto& change : changes) {
        if (change.erased) {
            committed_.erase(change.key);
        } else {
            committed_[change.key] = change.value;
        }
    }
    return true;
}

std::unique_ptr<StoreBackend> makeMemoryStoreBackend() {
    return std::make_unique<MemoryStoreBackend>();
}

}  // namespace eng
