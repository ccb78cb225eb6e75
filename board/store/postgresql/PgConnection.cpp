#include "board/store/postgresql/PgConnection.h"

#include "board/store/postgresql/PgError.h"

namespace board {

namespace {

std::string firstLine(const char* message) {
    std::string s = message ? message : "";
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
    for (char& c : s) {
        if (c == '\n') c = ' ';
    }
    return s.empty() ? "unknown error" : s;
}

// The server's notices ("relation exists, skipping") would otherwise go to
// stderr between the log's JSON lines.
void dropNotice(void*, const char*) {}

}  // namespace

PgConnection::PgConnection(const std::string& url) {
    // Defaults first: what the URL says is read after them and wins.
    const char* keys[] = {"connect_timeout", "application_name", "dbname", nullptr};
    const char* values[] = {"5", "quillop-board", url.c_str(), nullptr};
    conn_ = PQconnectdbParams(keys, values, 1);
    if (!conn_) throw PgError("postgresql: out of memory while connecting", "", true);
    if (PQstatus(conn_) != CONNECTION_OK) {
        std::string why = firstLine(PQerrorMessage(conn_));
        PQfinish(conn_);
        conn_ = nullptr;
        throw PgError("postgresql: cannot connect: " + why, "08001", true);
    }
    PQsetNoticeProcessor(conn_, dropNotice, nullptr);
}

PgConnection::~PgConnection() {
    if (conn_) PQfinish(conn_);
}

void PgConnection::execScript(const char* sql) {
    check(PgResult(PQexec(conn_, sql)));
}

PgResult PgConnection::exec(const char* sql, const std::vector<PgParam>& params, bool binaryResult) {
    std::vector<const char*> values;
    std::vector<int> lengths;
    std::vector<int> formats;
    for (const PgParam& p : params) {
        values.push_back(p.value.c_str());
        lengths.push_back(static_cast<int>(p.value.size()));
        formats.push_back(p.binary ? 1 : 0);
    }
    PgResult result(PQexecParams(conn_, sql, static_cast<int>(params.size()), nullptr, values.data(),
                                 lengths.data(), formats.data(), binaryResult ? 1 : 0));
    return check(std::move(result));
}

PgResult PgConnection::check(PgResult result) {
    PGresult* raw = result.raw();
    const ExecStatusType status = raw ? PQresultStatus(raw) : PGRES_FATAL_ERROR;
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) return result;
    const char* state = raw ? PQresultErrorField(raw, PG_DIAG_SQLSTATE) : nullptr;
    // An error with no SQLSTATE is libpq's own: the server was not there to
    // answer (libpq may not have marked the connection bad yet).
    const bool lost = PQstatus(conn_) != CONNECTION_OK || !state || !*state;
    const char* message = raw ? PQresultErrorMessage(raw) : PQerrorMessage(conn_);
    if (!message || !*message) message = PQerrorMessage(conn_);
    throw PgError("postgresql: " + firstLine(message), state ? state : "", lost);
}

}  // namespace board
