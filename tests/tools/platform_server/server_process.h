// The real platform server in a child process on a free port, and a plain HTTP client for it.
#pragma once

#include <gio/gio.h>
#include <libsoup/soup.h>

#include <boost/json.hpp>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace server_test {

// Tokens and codes of the seeded accounts (seed/accounts.json).
inline constexpr const char* kFreshTicket = "WNLW-A7K3-Q9PX-2M4T";
inline constexpr const char* kActivatedTicket = "WNLW-L5R8-ZT6C-9HDB";
inline constexpr const char* kExpiredTicket = "WNLW-S2E4-XP7V-K8NQ";
inline constexpr const char* kEmployeeTicket = "WNLW-M3B8-F6RT-4KWE";
inline constexpr const char* kLukasToken = "wl-seed-lukas-3f9c2e71";
inline constexpr const char* kSophieToken = "wl-seed-sophie-8b41d0a6";
inline constexpr const char* kEmployeeToken = "wl-seed-maria-c27e5a90";
inline constexpr const char* kExamComputerToken = "wl-exam-pc-1-d93b02f4";

struct Response {
  unsigned status = 0;  // 0 when no answer arrived
  std::string body;
  std::map<std::string, std::string> headers;  // names in lower case
  std::optional<std::string> error;            // the transport failure, when there was one
  GQuark errorDomain = 0;
  int errorCode = 0;

  boost::json::value json() const;
  std::string header(const std::string& name) const;
};

struct Request {
  std::string method = "GET";
  std::string path;  // relative to the server, e.g. "v2/student"
  std::string body;
  std::string contentType = "application/json";
  std::map<std::string, std::string> headers;
  std::optional<std::string> token;  // sent as "Authorization: AuthToken <token>"
};

class ServerProcess {
 public:
  explicit ServerProcess(std::vector<std::string> arguments = {});
  ~ServerProcess();
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  // Stops the program with SIGTERM and waits for it; returns its exit status.
  int stop();
  unsigned port() const { return port_; }
  std::string url(const std::string& path) const;

  Response send(const Request& request) const;
  Response get(const std::string& path, std::optional<std::string> token = std::nullopt) const;
  Response post(const std::string& path, const std::string& body, std::optional<std::string> token = std::nullopt,
                std::map<std::string, std::string> headers = {}) const;

  // The control path.
  boost::json::object counters() const;
  boost::json::array writes() const;
  // The writes to one route ("v2/student/…"), oldest first.
  std::vector<boost::json::object> writesTo(const std::string& route) const;
  void setFault(const boost::json::object& fault) const;
  void clearFaults() const;
  void reset() const;

 private:
  GPid pid_ = 0;
  unsigned port_ = 0;
  SoupSession* session_ = nullptr;
};

// The seed's booking slot `seedKey`, as booking.json writes it ("51-20261217-1100-2", days from
// 17 December 2026 on), as this server serves it: the server moves the seed's days to begin the
// day after its start, and the first of the served days is read from the service's served slots
// (so ask before all of the first day's slots are booked). Fails the test when none matches.
boost::json::object servedSlot(const ServerProcess& server, const std::string& seedKey,
                               const std::string& token = kLukasToken);

// An exchange on a bare socket, for answers an HTTP client would smooth over: everything the
// server sent until it closed, and how the reading ended.
struct RawExchange {
  std::string received;
  std::optional<std::string> readError;  // none: the server closed the connection cleanly
  int readErrorCode = 0;                 // a GIOErrorEnum
  std::string head() const { return received.substr(0, received.find("\r\n\r\n")); }
  std::string body() const {
    const std::size_t end = received.find("\r\n\r\n");
    return end == std::string::npos ? "" : received.substr(end + 4);
  }
};
RawExchange rawGet(unsigned port, const std::string& path, const std::string& token);

// A 1×1 PNG image, as the client's signature pad would send.
std::string tinyPng();
// A multipart/form-data body of text fields and PNG files; returns the content type.
std::string multipartBody(const std::vector<std::pair<std::string, std::string>>& fields,
                          const std::vector<std::pair<std::string, std::string>>& files, std::string& body);

}  // namespace server_test
