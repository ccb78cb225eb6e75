#include "engine/store/memory/MemoryStoreBackend.h"

namespace eng {

bool MemoryStoreBackend::commit(const std::vector<Change>& changes) {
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
