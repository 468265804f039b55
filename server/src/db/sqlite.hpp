#pragma once

#include <sqlite3.h>

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace velmora::db {

class Error : public std::runtime_error {
 public:
  Error(const std::string& what, int code) : std::runtime_error(what), code_(code) {}
  int code() const { return code_; }

 private:
  int code_;
};

// A prepared statement owned by its connection and reused across requests.
class Statement {
 public:
  Statement(sqlite3* db, std::string_view sql);
  ~Statement();
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  void bind(int index, std::nullptr_t);
  void bind(int index, std::int64_t value);
  void bind(int index, int value) { bind(index, std::int64_t{value}); }
  void bind(int index, bool value) { bind(index, std::int64_t{value ? 1 : 0}); }
  void bind(int index, std::string_view value);
  void bind(int index, const std::string& value) { bind(index, std::string_view(value)); }
  void bind(int index, const char* value) { bind(index, std::string_view(value)); }
  template <class T>
  void bind(int index, const std::optional<T>& value) {
    if (value) {
      bind(index, *value);
    } else {
      bind(index, nullptr);
    }
  }

  bool step();  // true while a row is available
  void reset();

  bool is_null(int col) const { return sqlite3_column_type(stmt_, col) == SQLITE_NULL; }
  std::int64_t int64(int col) const { return sqlite3_column_int64(stmt_, col); }
  int integer(int col) const { return sqlite3_column_int(stmt_, col); }
  std::string text(int col) const;
  std::optional<std::string> opt_text(int col) const;
  std::optional<std::int64_t> opt_int64(int col) const;

 private:
  sqlite3* db_;
  sqlite3_stmt* stmt_ = nullptr;
};

// Binds the arguments to a cached statement and resets it when it goes out of scope, so the
// statement is ready for the next request.
class Query {
 public:
  explicit Query(Statement& stmt) : stmt_(&stmt) {}
  ~Query() {
    if (stmt_) stmt_->reset();
  }
  Query(Query&& other) noexcept : stmt_(other.stmt_) { other.stmt_ = nullptr; }
  Query(const Query&) = delete;

  bool next() { return stmt_->step(); }
  const Statement& row() const { return *stmt_; }
  const Statement* operator->() const { return stmt_; }

 private:
  Statement* stmt_;
};

class Connection {
 public:
  explicit Connection(const std::string& path);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  void exec(const std::string& sql);

  template <class... Args>
  Query query(std::string_view sql, const Args&... args) {
    Statement& stmt = prepare(sql);
    int index = 0;
    (stmt.bind(++index, args), ...);
    return Query(stmt);
  }

  // Runs a statement that returns no rows.
  template <class... Args>
  void run(std::string_view sql, const Args&... args) {
    auto q = query(sql, args...);
    while (q.next()) {
    }
  }

  std::int64_t last_insert_id() const { return sqlite3_last_insert_rowid(db_); }
  int changes() const { return sqlite3_changes(db_); }
  sqlite3* handle() { return db_; }

 private:
  Statement& prepare(std::string_view sql);

  sqlite3* db_ = nullptr;
  std::unordered_map<std::string, std::unique_ptr<Statement>> statements_;
};

// A transaction that rolls back unless committed. Writers take the write lock at BEGIN so that
// two writers never deadlock upgrading read locks.
class Transaction {
 public:
  enum class Mode { read, write };
  Transaction(Connection& conn, Mode mode);
  ~Transaction();
  void commit();

 private:
  Connection& conn_;
  bool open_ = true;
};

// One connection per concurrent request; WAL lets the readers run side by side.
class Pool {
 public:
  Pool(std::string path, std::size_t size);

  class Lease {
   public:
    Lease(Pool& pool, std::unique_ptr<Connection> conn) : pool_(&pool), conn_(std::move(conn)) {}
    Lease(Lease&& other) noexcept = default;
    ~Lease();
    Connection& operator*() { return *conn_; }
    Connection* operator->() { return conn_.get(); }

   private:
    Pool* pool_;
    std::unique_ptr<Connection> conn_;
  };

  Lease acquire();

 private:
  void give_back(std::unique_ptr<Connection> conn);

  std::string path_;
  std::mutex mutex_;
  std::condition_variable available_;
  std::vector<std::unique_ptr<Connection>> idle_;
};

// Brings the schema to the newest version; each step runs in its own transaction.
void migrate(Connection& conn);
int schema_version(Connection& conn);

}  // namespace velmora::db
