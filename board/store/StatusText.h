/*
 * Turns a submission's status into the word stored in the database and back, so what one function
 * writes the other reads as the same status.
 */
#pragma once
// A submission's status as both databases keep it in its column.
#include <string>

#include "board/store/BoardStore.h"

namespace board {

inline const char* statusText(SubmissionState::Status status) {
    switch (status) {
        case SubmissionState::Status::Accepted:
            return "accepted";
        case SubmissionState::Status::Refused:
            return "refused";
        case SubmissionState::Status::Pending:
            break;
    }
    return "pending";
}

inline SubmissionState::Status statusFrom(const std::string& text) {
    if (text == "accepted") return SubmissionState::Status::Accepted;
    if (text == "refused") return SubmissionState::Status::Refused;
    // Text that is neither word, an empty string included, reads as Pending and raises no error.
    return SubmissionState::Status::Pending;
}

}  // namespace board
