/*
 * Holds the executor that requests go through and passes its notifications on to this object's own
 * listeners. The executor is either given to the constructor, made on demand by api(), or swapped
 * by replaceApi.
 */
#include "provider/api_base/api_base_core.h"

#include <glib.h>

#include "utils/network/dio.h"

namespace api_base {

std::string pathSegment(std::string_view text) {
  // No reserved characters are exempted and non-ASCII bytes are escaped as well: "a/b ü" becomes
  // "a%2Fb%20%C3%BC".
  gchar* escaped = g_uri_escape_string(std::string(text).c_str(), nullptr, FALSE);
  std::string result = escaped;
  g_free(escaped);
  return result;
}

std::string pathSegment(std::int64_t number) { return std::to_string(number); }

std::string MultipartRoutes::logbookEntryById(std::string_view id) { return "v2/student/logbook/entry/" + pathSegment(id); }

std::string MultipartRoutes::logbookCompanionById(std::string_view id) {
  return "v2/student/logbook/companion/" + pathSegment(id);
}

ApiBaseCore::ApiBaseCore(std::shared_ptr<network::DioParser> api) : _api(std::move(api)) { _listenTo(*_api); }

network::DioParser& ApiBaseCore::api() {
  if (!_api) {
    _api = std::make_shared<network::DioParser>(network::appDio(), network::requestStamps().apiEndpoints());
    _listenTo(*_api);
  }
  return *_api;
}

void ApiBaseCore::replaceApi(std::shared_ptr<network::DioParser> api) {
  // Cancelled first, while the old executor is still held. Passing null makes the next api() call
  // create a default executor and listen to it.
  _listening.cancel();
  _api = std::move(api);
}

void ApiBaseCore::_listenTo(network::DioParser& api) {
  _listening = api.addListener([this] { notifyListeners(); });
}

async::Task<std::optional<std::string>> ApiBaseCore::requestBytes(std::string path, network::Query query) {
  co_return co_await api().getBinary(std::move(path), std::move(query));
}

}  // namespace api_base
