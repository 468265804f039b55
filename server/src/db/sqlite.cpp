/*
 * Wraps the SQLite C API in exception-throwing objects. A Connection opens the database and keeps
 * one prepared Statement per distinct SQL text, and the Query it returns binds the arguments and
 * resets that statement when it goes out of scope. Transaction sends BEGIN or BEGIN IMMEDIATE
 * through the same cache and rolls back in its destructor unless commit succeeded. Pool holds a
 * fixed set of connections; acquire blocks until one is idle, and a Lease hands it back when
 * destroyed. Failures surface as Error carrying the SQLite result code.
 */
#include "db/sqlite.hpp"

namespace velmora::db {

namespace {

// The connection's message describes its latest failure in detail; without a handle only the
// generic text for the code is available.
[[noreturn]] void fail(sqlite3* db, int code, const std::string& context) {
  throw Error(context + ": " + (db ? sqlite3_errmsg(db) : sqlite3_errstr(code)), code);
}

}  // namespace

Statement::Statement(sqlite3* db, std::string_view sql) : db_(db) {
  // SQLITE_PREPARE_PERSISTENT tells SQLite the statement will live long, which fits the
  // per-connection cache in prepare.
  int rc = sqlite3_prepare_v3(db, sql.data(), int(sql.size()), SQLITE_PREPARE_PERSISTENT, &stmt_,
                              nullptr);
  if (rc != SQLITE_OK) fail(db, rc, "prepare failed for \"" + std::string(sql) + "\"");
}

Statement::~Statement() {
  sqlite3_finalize(stmt_);
}

void Statement::bind(int index, std::nullptr_t) {
  sqlite3_bind_null(stmt_, index);
}

void Statement::bind(int index, std::int64_t value) {
  sqlite3_bind_int64(stmt_, index, value);
}

void Statement::bind(int index, std::string_view value) {
  // SQLITE_TRANSIENT makes SQLite copy the bytes, so the caller's buffer only has to outlive this
  // call, not the later steps.
  sqlite3_bind_text(stmt_, index, value.data(), int(value.size()), SQLITE_TRANSIENT);
}

bool Statement::step() {
  int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  // The SQL text, code and message are read before the reset, because the reset call can replace
  // the connection's latest error.
  std::string sql = sqlite3_sql(stmt_) ? sqlite3_sql(stmt_) : "";
  int code = sqlite3_extended_errcode(db_);
  std::string message = sqlite3_errmsg(db_);
  // The reset leaves the cached statement reusable by the next query even though this one throws.
  sqlite3_reset(stmt_);
  throw Error("statement failed (" + message + "): " + sql, code);
}

void Statement::reset() {
  sqlite3_reset(stmt_);
  // Clearing sets every parameter back to NULL, so a later query that binds fewer values sees no
  // stale ones.
  sqlite3_clear_bindings(stmt_);
}

std::string Statement::text(int col) const {
  auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, col));
  // The byte count is read after the text conversion, so it matches the UTF-8 form; a NULL column
  // gives an empty string.
  return p ? std::string(p, std::size_t(sqlite3_column_bytes(stmt_, col))) : std::string();
}

std::optional<std::string> Statement::opt_text(int col) const {
  if (is_null(col)) return std::nullopt;
  return text(col);
}

std::optional<std::int64_t> Statement::opt_int64(int col) const {
  if (is_null(col)) return std::nullopt;
  return int64(col);
}

Connection::Connection(const std::string& path) {
  int rc =
      sqlite3_open_v2(path.c_str(), &db_,
                      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    std::string message = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
    // sqlite3_open_v2 can hand back a handle even when it fails, so it is closed before the throw.
    sqlite3_close(db_);
    db_ = nullptr;
    throw Error("cannot open database " + path + ": " + message, rc);
  }
  // A locked database is retried for up to 5000 ms before a step reports SQLITE_BUSY.
  sqlite3_busy_timeout(db_, 5000);
  exec("PRAGMA journal_mode=WAL");
  exec("PRAGMA synchronous=NORMAL");
  // SQLite leaves foreign key enforcement off on each new connection, so it is switched on at
  // every open.
  exec("PRAGMA foreign_keys=ON");
}

Connection::~Connection() {
  // Statements are finalized first because sqlite3_close refuses to close a connection that still
  // has unfinalized statements.
  statements_.clear();
  sqlite3_close(db_);
}

void Connection::exec(const std::string& sql) {
  char* message = nullptr;
  int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message);
  if (rc != SQLITE_OK) {
    std::string text = message ? message : sqlite3_errstr(rc);
    sqlite3_free(message);
    throw Error(text, rc);
  }
}

Statement& Connection::prepare(std::string_view sql) {
  // The key is the exact SQL text, so two spellings of the same query get separate statements.
  auto it = statements_.find(std::string(sql));
  if (it != statements_.end()) return *it->second;
  auto stmt = std::make_unique<Statement>(db_, sql);
  // unique_ptr keeps the Statement at a fixed address, so this reference stays valid when the map
  // rehashes.
  auto& ref = *stmt;
  statements_.emplace(std::string(sql), std::move(stmt));
  return ref;
}

Transaction::Transaction(Connection& conn, Mode mode) : conn_(conn) {
  // Prepared once per connection like every other statement: these run on every request.
  conn_.run(mode == Mode::write ? "BEGIN IMMEDIATE" : "BEGIN");
}

Transaction::~Transaction() {
  // open_ is cleared only after COMMIT succeeds; if COMMIT throws, the destructor still rolls
  // back.
  if (!open_) return;
  // Errors are swallowed because this destructor can run while another exception is unwinding.
  try {
    conn_.run("ROLLBACK");
  } catch (...) {
  }
}

void Transaction::commit() {
  conn_.run("COMMIT");
  open_ = false;
}

Pool::Pool(std::string path, std::size_t size) : path_(std::move(path)) {
  for (std::size_t i = 0; i < size; ++i) idle_.push_back(std::make_unique<Connection>(path_));
}

Pool::Lease Pool::acquire() {
  std::unique_lock lock(mutex_);
  // Waits until give_back returns a connection; the predicate also guards against spurious
  // wakeups.
  available_.wait(lock, [this] { return !idle_.empty(); });
  auto conn = std::move(idle_.back());
  idle_.pop_back();
  return Lease(*this, std::move(conn));
}

void Pool::give_back(std::unique_ptr<Connection> conn) {
  {
    std::lock_guard lock(mutex_);
    idle_.push_back(std::move(conn));
  }
  // Notifying after the lock is released lets the woken waiter take the mutex at once.
  available_.notify_one();
}

Pool::Lease::~Lease() {
  // A moved-from lease holds a null conn_ and returns nothing.
  if (pool_ && conn_) pool_->give_back(std::move(conn_));
}

}  // namespace velmora::db
