#include "engine/store/RecordsNotice.h"

namespace eng {

namespace {
RecordsNoticeSource& source() {
    static RecordsNoticeSource s;
    return s;
}
}  // namespace

void setRecordsNoticeSource(RecordsNoticeSource s) {
    source() = std::move(s);
}

std::string recordsNotice() {
    const RecordsNoticeSource& s = source();
    return s ? s() : std::string();
}

}  // namespace eng
