#include "platform/web/WebStore.h"

#include <emscripten.h>

#include <cstdlib>
#include <string>

#include "engine/store/KeyValueStore.h"
#include "engine/store/RecordsNotice.h"

namespace {

EM_JS(char*, webRecordsNotice, (), {
    var text = (Module.quillopRecordsNotice && Module.quillopRecordsNotice()) || '';
    var size = lengthBytesUTF8(text) + 1;
    var pointer = _malloc(size);
    stringToUTF8(text, pointer, size);
    return pointer;
});

EM_JS(void, webInstallTakenFile, (), {
    if (Module.quillopStoreInstallTaken) Module.quillopStoreInstallTaken();
});

}  // namespace

namespace platform {

void installWebRecordsNotice() {
    eng::setRecordsNoticeSource([] {
        char* text = webRecordsNotice();
        std::string line = text ? text : "";
        std::free(text);
        return line;
    });
}

}  // namespace platform

// The saved records arrived after the game had started without them (a
// database that answered late, or the tab that saved has closed): they
// become the store, and what this tab stored meanwhile fills only the keys
// they lack, so nothing saved is overwritten by a session that could not see it.
extern "C" EMSCRIPTEN_KEEPALIVE void quillop_store_take() {
    auto* store = eng::KeyValueStore::getInstance();
    if (!store) return;
    store->flush();
    const auto meanwhile = store->entries();
    // The file is replaced only while no connection has it open.
    eng::KeyValueStore::setBackend(eng::makeMemoryStoreBackend());
    webInstallTakenFile();
    std::string problem;
    std::unique_ptr<eng::StoreBackend> saved = eng::makeSqliteStoreBackend(platform::kWebStorePath, problem);
    if (!saved) {
        // Keep playing on what this tab has; the page keeps saying records are not kept.
        eng::KeyValueStore::setBackend(eng::makeMemoryStoreBackend());
        for (const auto& [key, value] : meanwhile) eng::KeyValueStore::getInstance()->setValue(key, value);
        return;
    }
    eng::KeyValueStore::setBackend(std::move(saved));
    store = eng::KeyValueStore::getInstance();
    for (const auto& [key, value] : meanwhile) {
        if (!store->hasKey(key)) store->setValue(key, value);
    }
    store->flush();
}
