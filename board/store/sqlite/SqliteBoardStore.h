#pragma once
// The board in one SQLite file (WAL, one connection behind a lock): one
// command runs a whole board on one machine.
#include <sqlite3.h>

#include <mutex>
#include <string>

#include "board/store/BoardStore.h"

namespace board {

class SqliteBoardStore : public BoardStore {
public:
    // Opens (creating) the file and applies the migrations; throws
    // BoardStoreError naming the problem.
    explicit SqliteBoardStore(const std::string& path);
    ~SqliteBoardStore() override;
    SqliteBoardStore(const SqliteBoardStore&) = delete;
    SqliteBoardStore& operator=(const SqliteBoardStore&) = delete;

    std::string backendName() const override { return "sqlite"; }
    int schemaVersion() override;

    NameClaim claimName(const std::string& keyHash, const std::string& name, const std::string& folded,
                        int64_t now) override;
    std::optional<int64_t> playerByName(const std::string& folded) override;

    AddOutcome addSubmission(const NewSubmission& submission) override;
    std::optional<SubmissionState> submission(const std::string& id) override;

    std::optional<Job> takeJob(const std::string& worker, int64_t now, int64_t leaseUntil) override;
    bool finishJob(const std::string& id, const std::string& worker, const Verdict& verdict) override;
    void releaseJob(const std::string& id, const std::string& worker, bool counted) override;
    int64_t queueLength() override;

    std::vector<Entry> top(const std::string& board, int limit) override;
    std::optional<Standing> standing(const std::string& board, int64_t playerId, int around) override;
    std::optional<StoredReplay> replay(const std::string& id) override;

    // For the plan test: the connection, under no lock.
    sqlite3* handleForTesting() { return db_; }

private:
    void migrate();
    void exec(const char* sql);
    // Reads go through a connection of their own where there is a file: a
    // long rank count then holds up no verdict and no submission (WAL lets
    // both run at once).
    std::mutex& readMutex() { return readDb_ ? readMutex_ : mutex_; }
    sqlite3* readDb() { return readDb_ ? readDb_ : db_; }

    std::mutex mutex_;
    sqlite3* db_ = nullptr;
    std::mutex readMutex_;
    sqlite3* readDb_ = nullptr;
};

}  // namespace board
