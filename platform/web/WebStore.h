#pragma once
// The page's records on the game's side: the store file that
// js/quillop-store.js keeps in IndexedDB, the records notice the page
// shows, and taking over the saved records when they arrive late.

namespace platform {

inline constexpr const char* kWebStorePath = "/store/quillop.sqlite";

// Installs the browser's answer to eng::recordsNotice().
void installWebRecordsNotice();

}  // namespace platform
