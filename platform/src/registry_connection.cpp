#include "registry_connection.h"

#include <sqlite3.h>

#include "lumitra/platform/time.h"

#include <chrono>
#include <system_error>
#include <thread>

namespace lumitra::platform::registry_detail {

namespace fs = std::filesystem;

namespace {

// How long a write waits for another process's write transaction.
constexpr int kBusyTimeoutMilliseconds = 5000;

// Marks a database as a registry store ("LREG"), so that another program's
// SQLite file is never taken for one.
constexpr int64_t kApplicationId = 0x4C524547;
constexpr int64_t kSchemaVersion = 1;

// Keys form a tree whose roots are the two hives, with fixed ids. Ids of keys
// are never reused (AUTOINCREMENT), so an open key never turns into another
// one, and ordering by id is creation order. Names keep their spelling;
// lookups go through the folded name.
constexpr const char* kSchema = R"sql(
CREATE TABLE reg_keys(
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    parent INTEGER REFERENCES reg_keys(id),
    name TEXT NOT NULL,
    folded TEXT NOT NULL,
    UNIQUE(parent, folded));
CREATE INDEX reg_keys_by_parent ON reg_keys(parent, id);
CREATE TABLE reg_values(
    id INTEGER PRIMARY KEY,
    key_id INTEGER NOT NULL REFERENCES reg_keys(id),
    name TEXT NOT NULL,
    folded TEXT NOT NULL,
    type INTEGER NOT NULL,
    data BLOB NOT NULL,
    UNIQUE(key_id, folded));
INSERT INTO reg_keys(id, parent, name, folded) VALUES
    (1, NULL, 'HKEY_LOCAL_MACHINE', 'hkey_local_machine'),
    (2, NULL, 'HKEY_CURRENT_USER', 'hkey_current_user');
PRAGMA application_id = 1280460103;
PRAGMA user_version = 1;
)sql";

// A key and every key below it. UNION (not UNION ALL) so that even a damaged
// store whose parents form a cycle cannot make it loop.
#define LUMITRA_KEY_TREE \
    "WITH RECURSIVE tree(id) AS (SELECT ?1 UNION " \
    "SELECT reg_keys.id FROM reg_keys JOIN tree ON reg_keys.parent = tree.id) "

constexpr std::array<const char*, static_cast<size_t>(Sql::Count_)> kStatementTexts{
    "BEGIN",
    "BEGIN IMMEDIATE",
    "COMMIT",
    "ROLLBACK",
    "SELECT 1 FROM reg_keys WHERE id = ?1",
    "SELECT id, name FROM reg_keys WHERE parent = ?1 AND folded = ?2",
    "INSERT INTO reg_keys(parent, name, folded) VALUES(?1, ?2, ?3)",
    "SELECT name FROM reg_keys WHERE parent = ?1 ORDER BY id LIMIT 1 OFFSET ?2",
    "SELECT id, name FROM reg_keys WHERE parent = ?1 ORDER BY id",
    LUMITRA_KEY_TREE "DELETE FROM reg_values WHERE key_id IN tree",
    LUMITRA_KEY_TREE "DELETE FROM reg_keys WHERE id IN tree",
    "SELECT type, data FROM reg_values WHERE key_id = ?1 AND folded = ?2",
    "INSERT INTO reg_values(key_id, name, folded, type, data) VALUES(?1, ?2, ?3, ?4, ?5) "
    "ON CONFLICT(key_id, folded) DO UPDATE SET type = excluded.type, data = excluded.data",
    "DELETE FROM reg_values WHERE key_id = ?1 AND folded = ?2",
    "SELECT name, type, data FROM reg_values WHERE key_id = ?1 ORDER BY id",
};

#undef LUMITRA_KEY_TREE

void check(int code) {
    if (code != SQLITE_OK)
        throw StoreFailure{errorOfSqliteCode(code)};
}

// The single value a pragma or query returns (empty when it returns no row).
std::string queryText(sqlite3* db, const char* sql) {
    sqlite3_stmt* statement = nullptr;
    int code = sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
    if (code != SQLITE_OK) {
        sqlite3_finalize(statement);
        throw StoreFailure{errorOfSqliteCode(code)};
    }
    code = sqlite3_step(statement);
    std::string result;
    if (code == SQLITE_ROW) {
        if (const unsigned char* text = sqlite3_column_text(statement, 0))
            result = reinterpret_cast<const char*>(text);
    }
    sqlite3_finalize(statement);
    if (code != SQLITE_ROW && code != SQLITE_DONE)
        throw StoreFailure{errorOfSqliteCode(code)};
    return result;
}

} // namespace

RegistryError errorOfSqliteCode(int code) {
    switch (code & 0xFF) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return RegistryError::Busy;
    default:
        // Not a database, damaged pages, an unreadable or unwritable file:
        // for the callers the store cannot be used.
        return RegistryError::Corrupt;
    }
}

std::unique_ptr<Connection> Connection::open(const fs::path& file) {
    std::error_code ignored;
    fs::create_directories(file.parent_path(), ignored);

    sqlite3* db = nullptr;
    int code = sqlite3_open_v2(file.c_str(), &db,
                               SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (code != SQLITE_OK) {
        sqlite3_close_v2(db);
        throw StoreFailure{errorOfSqliteCode(code)};
    }
    std::unique_ptr<Connection> connection(new Connection(db, file));
    check(sqlite3_busy_timeout(db, kBusyTimeoutMilliseconds));
    // Look before changing anything: another program's database stays as it is.
    bool isStore = connection->isRegistryStore();
    connection->useWriteAheadLog();
    if (!isStore)
        connection->createSchema();
    return connection;
}

Connection::~Connection() {
    for (sqlite3_stmt* statement : statements_)
        sqlite3_finalize(statement);
    sqlite3_close_v2(db_);
}

void Connection::abandon() {
    statements_.fill(nullptr);
    db_ = nullptr;
}

void Connection::useWriteAheadLog() {
    // Switching a new store to WAL needs it to itself for a moment; another
    // process creating the same store at once may briefly hold it.
    Deadline deadline = deadlineAfter(Milliseconds(kBusyTimeoutMilliseconds));
    while (true) {
        try {
            if (queryText(db_, "PRAGMA journal_mode = WAL") != "wal")
                throw StoreFailure{RegistryError::Corrupt};
            break;
        } catch (const StoreFailure& failure) {
            if (failure.error != RegistryError::Busy || SteadyClock::now() >= deadline)
                throw;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    // With WAL, NORMAL keeps every commit across a killed process; only a
    // power cut may lose the last commits, and never corrupts the store.
    queryText(db_, "PRAGMA synchronous = NORMAL");
    queryText(db_, "PRAGMA journal_size_limit = 4194304");
}

bool Connection::isRegistryStore() {
    // One statement, so that all three come from the same state even while
    // another process is creating the store.
    sqlite3_stmt* statement = nullptr;
    int code = sqlite3_prepare_v2(db_,
                                  "SELECT (SELECT application_id FROM pragma_application_id()), "
                                  "(SELECT user_version FROM pragma_user_version()), "
                                  "(SELECT count(*) FROM sqlite_schema)",
                                  -1, &statement, nullptr);
    if (code == SQLITE_OK)
        code = sqlite3_step(statement);
    if (code != SQLITE_ROW) {
        sqlite3_finalize(statement);
        throw StoreFailure{errorOfSqliteCode(code)};
    }
    int64_t applicationId = sqlite3_column_int64(statement, 0);
    int64_t version = sqlite3_column_int64(statement, 1);
    int64_t objects = sqlite3_column_int64(statement, 2);
    sqlite3_finalize(statement);

    if (applicationId == kApplicationId && version == kSchemaVersion)
        return true;
    if (applicationId == 0 && version == 0 && objects == 0)
        return false;
    throw StoreFailure{RegistryError::Corrupt};
}

void Connection::createSchema() {
    // Another process may be creating the same store: decide again once the
    // write lock is ours.
    check(sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr));
    try {
        if (!isRegistryStore())
            check(sqlite3_exec(db_, kSchema, nullptr, nullptr, nullptr));
        check(sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr));
    } catch (const StoreFailure&) {
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

sqlite3_stmt* Connection::statement(Sql sql) {
    sqlite3_stmt*& statement = statements_[static_cast<size_t>(sql)];
    if (!statement) {
        int code = sqlite3_prepare_v3(db_, kStatementTexts[static_cast<size_t>(sql)], -1,
                                      SQLITE_PREPARE_PERSISTENT, &statement, nullptr);
        if (code != SQLITE_OK) {
            sqlite3_finalize(statement);
            statement = nullptr;
            throw StoreFailure{errorOfSqliteCode(code)};
        }
    }
    return statement;
}

void Connection::run(Sql sql) {
    Statement(*this, sql).run();
}

int64_t Connection::lastInsertId() const {
    return sqlite3_last_insert_rowid(db_);
}

int Connection::changes() const {
    return sqlite3_changes(db_);
}

Statement::Statement(Connection& connection, Sql sql)
    : db_(connection.handle()), statement_(connection.statement(sql)) {}

Statement::~Statement() {
    sqlite3_reset(statement_);
    sqlite3_clear_bindings(statement_);
}

Statement& Statement::bind(int64_t number) {
    check(sqlite3_bind_int64(statement_, nextParameter_++, number));
    return *this;
}

Statement& Statement::bind(std::string_view text) {
    // An empty view may have no data pointer, which SQLite would bind as NULL.
    const char* data = text.empty() ? "" : text.data();
    check(sqlite3_bind_text(statement_, nextParameter_++, data, static_cast<int>(text.size()), SQLITE_TRANSIENT));
    return *this;
}

Statement& Statement::bindBlob(const std::vector<uint8_t>& bytes) {
    if (bytes.empty())
        check(sqlite3_bind_zeroblob(statement_, nextParameter_++, 0));
    else
        check(sqlite3_bind_blob(statement_, nextParameter_++, bytes.data(), static_cast<int>(bytes.size()),
                                SQLITE_TRANSIENT));
    return *this;
}

bool Statement::step() {
    int code = sqlite3_step(statement_);
    if (code == SQLITE_ROW)
        return true;
    if (code == SQLITE_DONE)
        return false;
    throw StoreFailure{errorOfSqliteCode(code)};
}

void Statement::run() {
    while (step()) {
    }
}

int64_t Statement::integer(int column) const {
    return sqlite3_column_int64(statement_, column);
}

std::string Statement::text(int column) const {
    const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
    return data ? std::string(data, static_cast<size_t>(sqlite3_column_bytes(statement_, column))) : std::string();
}

std::vector<uint8_t> Statement::blob(int column) const {
    const auto* data = static_cast<const uint8_t*>(sqlite3_column_blob(statement_, column));
    size_t size = static_cast<size_t>(sqlite3_column_bytes(statement_, column));
    return data ? std::vector<uint8_t>(data, data + size) : std::vector<uint8_t>();
}

} // namespace lumitra::platform::registry_detail
