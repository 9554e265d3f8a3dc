// The relational access layer over SQLite: values, rows, a session that runs statements with
// bound parameters, and a connection whose one worker thread owns the database handle. Callers
// on the main loop await `Connection::run`, which hands a job to the worker and resumes them on
// their main context with its result.
#pragma once

#include <condition_variable>
#include <coroutine>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "platform/async/task.h"

struct sqlite3;
struct sqlite3_stmt;
typedef struct _GMainContext GMainContext;

namespace sqlite {

using Blob = std::vector<std::uint8_t>;
// NULL, INTEGER, REAL, TEXT, BLOB.
using Value = std::variant<std::monostate, std::int64_t, double, std::string, Blob>;

inline bool isNull(const Value& value) { return std::holds_alternative<std::monostate>(value); }

// A failed SQLite call: the extended result code and SQLite's message.
class Error : public std::runtime_error {
 public:
  Error(int code, const std::string& message) : std::runtime_error(message), _code(code) {}
  int code() const { return _code; }
  int primaryCode() const { return _code & 0xff; }

 private:
  int _code;
};

// One result row: values by column name, in the order of the result.
class Row {
 public:
  Row(std::shared_ptr<const std::vector<std::string>> names, std::vector<Value> values)
      : _names(std::move(names)), _values(std::move(values)) {}
  const std::vector<std::string>& names() const { return *_names; }
  const std::vector<Value>& values() const { return _values; }
  std::size_t size() const { return _values.size(); }
  const Value& operator[](std::size_t index) const { return _values.at(index); }
  // The value under a column name; throws std::out_of_range for a name the result lacks.
  const Value& at(const std::string& name) const;
  const Value* find(const std::string& name) const;

 private:
  std::shared_ptr<const std::vector<std::string>> _names;
  std::vector<Value> _values;
};

struct OpenOptions {
  bool writeAheadLog = true;
  int busyTimeoutMs = 5000;
};

// The database handle and its prepared statements. Lives on the connection's worker: only jobs
// given to `Connection::run` touch it. Every value reaches SQL as a bound parameter.
class Session {
 public:
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;
  ~Session();

  // Runs one statement; returns the number of rows it changed.
  std::int64_t execute(const std::string& sql, const std::vector<Value>& params = {});
  std::vector<Row> query(const std::string& sql, const std::vector<Value>& params = {});
  // Runs a script of several statements without parameters.
  void executeScript(const std::string& sql);
  std::int64_t lastInsertRowid() const;

  // Runs `body` in a transaction, nested ones as savepoints: committed when it returns, rolled
  // back when it throws (the exception passes on).
  template <typename F>
  auto transaction(F body) -> std::invoke_result_t<F> {
    begin();
    try {
      if constexpr (std::is_void_v<std::invoke_result_t<F>>) {
        body();
        commit();
      } else {
        auto result = body();
        commit();
        return result;
      }
    } catch (...) {
      rollback();
      throw;
    }
  }

  const std::string& path() const { return _path; }
  sqlite3* handle() const { return _db; }

 private:
  friend class Connection;
  friend std::unique_ptr<Session> openDirect(const std::string& path, OpenOptions options);
  Session(std::string path, const OpenOptions& options);
  sqlite3_stmt* _prepare(const std::string& sql);
  void _bind(sqlite3_stmt* statement, const std::vector<Value>& params);
  [[noreturn]] void _fail(int code) const;
  void begin();
  void commit();
  void rollback();

  sqlite3* _db = nullptr;
  std::string _path;
  std::map<std::string, sqlite3_stmt*> _statements;
  int _depth = 0;
};

namespace detail {

// A job's state, shared by the worker and the awaiting frame; the completion runs on the
// awaiter's main context, as does every look at `abandoned`.
struct JobBase {
  std::coroutine_handle<> handle;
  std::exception_ptr error;
  bool abandoned = false;
  bool finished = false;
  virtual ~JobBase() = default;
  virtual void run(Session& session) = 0;
};

template <typename T>
struct Job : JobBase {
  std::function<T(Session&)> work;
  std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> value;
  void run(Session& session) override {
    if constexpr (std::is_void_v<T>) {
      work(session);
      value.emplace(true);
    } else {
      value.emplace(work(session));
    }
  }
};

}  // namespace detail

// A database file and the one worker thread that owns its handle. Jobs run on the worker in
// the order they were given; the first one opens the file (creating it when missing). A job
// that fails to open the file fails with the opening error, and the next job tries again.
class Connection {
 public:
  explicit Connection(std::string path, OpenOptions options = {});
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  // Runs the jobs already given, then closes the handle and ends the worker.
  ~Connection();

  const std::string& path() const { return _path; }

  template <typename T>
  class Awaiter;

  // Runs `work` on the worker with the session; the awaiting task resumes on its main context
  // with the result or the exception. Give `work` copies: it runs on another thread.
  template <typename F>
  Awaiter<std::invoke_result_t<F, Session&>> run(F work) {
    using T = std::invoke_result_t<F, Session&>;
    return Awaiter<T>(this, std::function<T(Session&)>(std::move(work)));
  }

  // Shorthands for one statement.
  async::Task<std::int64_t> execute(std::string sql, std::vector<Value> params = {});
  async::Task<std::vector<Row>> query(std::string sql, std::vector<Value> params = {});

  // Closes the handle now, from the main loop; jobs given later open it again.
  async::Task<void> close();

  template <typename T>
  class Awaiter {
   public:
    Awaiter(Connection* connection, std::function<T(Session&)> work) : _connection(connection), _job(new detail::Job<T>) {
      _job->work = std::move(work);
    }
    Awaiter(const Awaiter&) = delete;
    Awaiter& operator=(const Awaiter&) = delete;
    ~Awaiter() {
      if (_started && !_job->finished) {
        _job->abandoned = true;  // the completion frees it
      } else {
        delete _job;
      }
    }
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) {
      _job->handle = handle;
      _started = true;
      _connection->_submit(_job);
    }
    T await_resume() {
      if (_job->error) std::rethrow_exception(_job->error);
      if constexpr (!std::is_void_v<T>) return std::move(*_job->value);
    }

   private:
    Connection* _connection;
    detail::Job<T>* _job;
    bool _started = false;
  };

 private:
  struct Pending {
    detail::JobBase* job;
    GMainContext* context;
  };
  void _submit(detail::JobBase* job);
  void _loop();
  static int _complete(void* data);

  std::string _path;
  OpenOptions _options;
  std::unique_ptr<Session> _session;  // worker only
  std::mutex _mutex;
  std::condition_variable _wake;
  std::deque<Pending> _queue;
  bool _stopping = false;
  std::thread _worker;
};

// Opens a session on the calling thread, for tools and tests that work without a main loop.
std::unique_ptr<Session> openDirect(const std::string& path, OpenOptions options = {});

}  // namespace sqlite
