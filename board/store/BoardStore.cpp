/*
 * Picks the database backend by the form of the string and turns a BoardStoreError on opening into
 * null and an error line.
 */
#include "board/store/BoardStore.h"

#include "board/store/sqlite/SqliteBoardStore.h"
#ifdef QUILLOP_BOARD_WITH_POSTGRES
#include "board/store/postgresql/PostgresBoardStore.h"
#endif

namespace board {

namespace {

bool isPostgresUrl(const std::string& s) {
    return s.rfind("postgresql://", 0) == 0 || s.rfind("postgres://", 0) == 0;
}

}  // namespace

std::unique_ptr<BoardStore> openBoardStore(const std::string& pathOrUrl, std::string& error) {
    if (pathOrUrl.empty()) {
        error = "no database given";
        return nullptr;
    }
    try {
        if (isPostgresUrl(pathOrUrl)) {
#ifdef QUILLOP_BOARD_WITH_POSTGRES
            return std::make_unique<PostgresBoardStore>(pathOrUrl);
#else
            // The URL may carry a password: it is never repeated back.
            error = "this quillop-board was built without PostgreSQL support";
            return nullptr;
#endif
        }
        return std::make_unique<SqliteBoardStore>(pathOrUrl);
    } catch (const BoardStoreError& e) {
        // Other exceptions pass through to the caller.
        error = e.what();
        return nullptr;
    }
}

}  // namespace board
