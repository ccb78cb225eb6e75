#pragma once
// Whether the records a run writes are being kept where the next run will
// find them. Only the platform knows (a browser's storage may refuse a
// write, stall, or belong to another tab), so it installs the answer; a
// scene that wants to tell the player asks recordsNotice().
#include <functional>
#include <string>

namespace eng {

// "" while records are kept, else one line for the player saying why not.
using RecordsNoticeSource = std::function<std::string()>;
void setRecordsNoticeSource(RecordsNoticeSource source);
// Without a source: "" (kept).
std::string recordsNotice();

}  // namespace eng
