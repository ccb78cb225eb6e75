#pragma once
// A few connections shared by the server's threads: a thread borrows one for
// a transaction and hands it back; one that broke is dropped and a new one
// made on the next borrow, which is how the store comes back after
// PostgreSQL restarts.
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "board/store/postgresql/PgConnection.h"

namespace board {

class PgPool {
public:
    PgPool(std::string url, int size);

    class Lease {
    public:
        Lease(PgPool& pool, std::unique_ptr<PgConnection> conn) : pool_(&pool), conn_(std::move(conn)) {}
        ~Lease();
        Lease(Lease&& other) noexcept : pool_(other.pool_), conn_(std::move(other.conn_)) {}
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        Lease& operator=(Lease&&) = delete;
        PgConnection& operator*() { return *conn_; }
        PgConnection* operator->() { return conn_.get(); }

    private:
        PgPool* pool_;
        std::unique_ptr<PgConnection> conn_;
    };

    // Waits while every connection is lent; throws PgError when a new one
    // cannot be made.
    Lease acquire();
    // Closes the connections nobody holds (after one was found broken).
    void dropIdle();

private:
    void giveBack(std::unique_ptr<PgConnection> conn);

    const std::string url_;
    const int size_;
    std::mutex mutex_;
    std::condition_variable freed_;
    std::vector<std::unique_ptr<PgConnection>> idle_;
    int lent_ = 0;
};

}  // namespace board
