#pragma once
// A store that lives only as long as the process: tests, and the fallback
// when the store file cannot be written.
#include "engine/store/KeyValueStore.h"

namespace eng {

class MemoryStoreBackend : public StoreBackend {
public:
    std::map<std::string, StoreValue> load() override { return committed_; }
    bool transact(const std::function<std::vector<Change>(const Reader& read)>& body,
                  std::string& problem) override;
    std::string describe() const override { return "memory"; }

private:
    std::map<std::string, StoreValue> committed_;
};

}  // namespace eng
