#pragma once
// Administration of a private PostgreSQL server (scripts/pg-cluster) for the tests and the
// benchmarks: its owner's URI, databases made and dropped, statements outside the dialect.
#include <libpq-fe.h>

#include <cstdio>
#include <stdexcept>
#include <string>

namespace korva::server::admin {

// The last non-empty line a command prints (pg-cluster's URI); throws when the command fails.
inline std::string lastLineOf(const std::string& command) {
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        throw std::runtime_error("cannot run " + command);
    std::string line, last;
    char buffer[4096];
    while (fgets(buffer, sizeof buffer, pipe) != nullptr) {
        line = buffer;
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
            line.pop_back();
        if (!line.empty())
            last = line;
    }
    if (pclose(pipe) != 0)
        throw std::runtime_error(command + " failed");
    return last;
}

// Runs an administration statement as the URI's user, outside the dialect (CREATE DATABASE...).
inline void ownerCommand(const std::string& uri, const std::string& sql) {
    PGconn* conn = PQconnectdb(uri.c_str());
    PQsetNoticeProcessor(
        conn, [](void*, const char*) {}, nullptr);
    std::string failure;
    if (PQstatus(conn) != CONNECTION_OK) {
        failure = PQerrorMessage(conn);
    } else {
        PGresult* result = PQexec(conn, sql.c_str());
        const ExecStatusType status = PQresultStatus(result);
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
            failure = PQresultErrorMessage(result);
        PQclear(result);
    }
    PQfinish(conn);
    if (!failure.empty())
        throw std::runtime_error(sql.substr(0, 60) + ": " + failure);
}

// The URI with another database in place of the path's one.
inline std::string withDatabase(const std::string& uri, const std::string& database) {
    const auto path = uri.find('/', uri.find("://") + 3);
    const auto query = uri.find('?', path);
    return uri.substr(0, path + 1) + database + (query == std::string::npos ? "" : uri.substr(query));
}

}  // namespace korva::server::admin
