// What the generated endpoint table stands on: the executor it sends through, the notification of
// its watchers on every answer, path segments and the description of each endpoint.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "platform/async/change_notifier.h"
#include "platform/async/subscription.h"
#include "platform/async/task.h"
#include "utils/network/command.h"
#include "utils/network/dio_parser.h"

namespace api_base {

// One endpoint as the table file gives it. `pattern` names its path parts as "{name}";
// `result` is a record type, "[Type]" for a list of it, "bytes" or "" for none.
struct Endpoint {
  const char* name;
  const char* method;
  const char* pattern;
  const char* result;
  network::AnswerSize size;
  // Sent by the data provider itself (multipart writes, PDF downloads).
  bool direct;
};

// One path segment: texts percent-encoded so that "/", "?", "#" or "%" stay inside the segment;
// integers in decimal.
std::string pathSegment(std::string_view text);
std::string pathSegment(std::int64_t number);

// The two update paths of the multipart logbook writes.
struct MultipartRoutes {
  static std::string logbookEntryById(std::string_view id);
  static std::string logbookCompanionById(std::string_view id);
};

class ApiBaseCore : public async::ChangeNotifier {
 public:
  // The executor is made at the first call, over the application client and the configured
  // API addresses.
  ApiBaseCore() = default;
  // Sends through `api`; its answers tell this table's watchers as its own would.
  explicit ApiBaseCore(std::shared_ptr<network::DioParser> api);

  network::DioParser& api();
  // Sends through `api` from now on without listening to it: the synchronisation client's
  // answers tell nobody.
  void replaceApi(std::shared_ptr<network::DioParser> api);

 protected:
  // The answer parsed as T; none when the answer had no body or T has no reader.
  template <class T>
  async::Task<std::optional<T>> request(std::string method, std::string path, network::Query query, network::Body body,
                                        network::AnswerSize size) {
    network::DioParser& executor = api();
    network::RequestOptions options;
    options.size = size;
    if (method == "GET") co_return co_await executor.get<T>(std::move(path), std::move(query), options);
    if (method == "POST") co_return co_await executor.post<T>(std::move(path), std::move(body), std::move(query), options);
    if (method == "PATCH") co_return co_await executor.patch<T>(std::move(path), std::move(body), std::move(query), size);
    if (method == "PUT") co_return co_await executor.put<T>(std::move(path), std::move(body), size);
    co_return co_await executor.del<T>(std::move(path), std::move(body), std::move(query), size);
  }
  // A command of the person's (network/command.h): a lost answer is asked for again under the
  // same request id, which a repeated press keeps until a definite answer.
  template <class T>
  async::Task<std::optional<T>> command(const char* operation, std::string method, std::string path, network::Query query,
                                        network::Body body, network::AnswerSize size) {
    co_return co_await network::sendCommand<T>(api(), operation, std::move(method), std::move(path), std::move(query),
                                               std::move(body), size);
  }
  async::Task<std::optional<std::string>> requestBytes(std::string path, network::Query query);

  // A record body as the JSON its writer produces, written straight from the record.
  template <class R>
  static network::Body jsonBody(const std::shared_ptr<R>& record) {
    if (!record) return network::Body{};
    return network::Body{network::JsonText{record->toJsonText()}};
  }

 private:
  void _listenTo(network::DioParser& api);

  std::shared_ptr<network::DioParser> _api;
  async::Subscription _listening;
};

}  // namespace api_base
