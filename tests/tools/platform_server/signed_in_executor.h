// The program's request executor signed in as one of the seeded accounts of the server.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "server_process.h"
#include "utils/network/dio.h"

namespace server_test {

// Stamps every request as the program does (German, the account's token, a fixed app version,
// the server as the only base address) and returns an executor over them. The stamps are the
// program's globals: a fixture calls network::resetRequestStamps() when it ends.
inline std::shared_ptr<network::DioParser> signedInExecutor(const ServerProcess& server, std::string token = kLukasToken) {
  std::vector<std::string> bases = {server.url("")};
  auto& stamps = network::requestStamps();
  stamps.languageCode = [] { return std::string("de"); };
  stamps.authToken = [token] { return std::optional<std::string>(token); };
  stamps.appVersion = []() -> async::Task<std::string> { co_return "app 1.0.0 7 linux"; };
  stamps.apiEndpoints = [bases] { return bases; };
  return std::make_shared<network::DioParser>(network::buildBaseDio(), bases);
}

}  // namespace server_test
