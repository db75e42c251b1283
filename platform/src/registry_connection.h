#pragma once
// One SQLite connection to a registry store file, with the store's schema and
// its prepared statements (prepared on first use, kept until the connection
// closes). Failures throw StoreFailure (see registry_store.h).

#include "registry_store.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace lumitra::platform::registry_detail {

// Every statement the store runs.
enum class Sql {
    Begin,
    BeginImmediate,
    Commit,
    Rollback,
    KeyExists,
    FindSubkey,
    InsertKey,
    SubkeyAt,
    Subkeys,
    DeleteTreeValues,
    DeleteTreeKeys,
    FindValue,
    UpsertValue,
    DeleteValue,
    Values,
    Count_
};

RegistryError errorOfSqliteCode(int code);

class Connection {
public:
    // Opens the store, creating a missing one with its two hives. Throws
    // StoreFailure: Corrupt for a file that is not a registry store, Busy when
    // another process holds it past the busy timeout.
    static std::unique_ptr<Connection> open(const std::filesystem::path& file);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    const std::filesystem::path& file() const { return file_; }
    sqlite3* handle() const { return db_; }
    sqlite3_stmt* statement(Sql sql);
    // Runs a statement that returns no rows.
    void run(Sql sql);
    // The id of the row the last INSERT added, and the rows the last change touched.
    int64_t lastInsertId() const;
    int changes() const;

    // Leaves the connection to the process that opened it: after fork() the
    // child must neither use nor close it.
    void abandon();

private:
    Connection(sqlite3* db, std::filesystem::path file) : db_(db), file_(std::move(file)) {}
    // True for a registry store; false for an empty database; Corrupt for
    // anything else.
    bool isRegistryStore();
    void useWriteAheadLog();
    // Creates the tables and the two hives in an empty database.
    void createSchema();

    sqlite3* db_;
    std::filesystem::path file_;
    std::array<sqlite3_stmt*, static_cast<size_t>(Sql::Count_)> statements_{};
};

// A cached statement in use: parameters bound in order, reset when it goes
// out of scope so that no read snapshot outlives it.
class Statement {
public:
    Statement(Connection& connection, Sql sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& bind(int64_t number);
    Statement& bind(std::string_view text);
    Statement& bindBlob(const std::vector<uint8_t>& bytes);

    // Steps once: true when a row is there.
    bool step();
    // Steps until done (for statements that change the store).
    void run();

    int64_t integer(int column) const;
    std::string text(int column) const;
    std::vector<uint8_t> blob(int column) const;

private:
    sqlite3* db_;
    sqlite3_stmt* statement_;
    int nextParameter_ = 1;
};

} // namespace lumitra::platform::registry_detail
