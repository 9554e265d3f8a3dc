/*
 * Starts the platform server as a child process and gives tests an HTTP client for it. The
 * constructor spawns the program, learns the port from the first line of its output and then opens
 * the session the requests share. The get, post and control helpers fill a Request and pass
 * through send, which reports a transport failure inside the Response instead of throwing. rawGet
 * works on a bare socket beside that path, while servedSlot uses the client to translate a booking
 * key of the seed into the one served now.
 */
#include "server_process.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>

#include "json_text.h"

namespace server_test {

boost::json::value Response::json() const { return platform_server::parseJson(body); }

// Looks the name up exactly as given, and send stores names in lower case, so ask for
// "content-type". An absent header and an empty one both give "".
std::string Response::header(const std::string& name) const {
  const auto it = headers.find(name);
  return it == headers.end() ? "" : it->second;
}

// Returns once the server has announced its port, or throws runtime_error. Port 0 lets the system
// pick a free one, so that several servers can run side by side.
ServerProcess::ServerProcess(std::vector<std::string> arguments) {
  std::vector<std::string> argv{TAVIK_PLATFORM_SERVER, "--port", "0", "--seed", TAVIK_PLATFORM_SERVER_SEED};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  // These pointers refer into the strings of argv, which must not change until the spawn is done.
  // The closing null marks the end of the list.
  std::vector<char*> raw;
  for (auto& a : argv) raw.push_back(a.data());
  raw.push_back(nullptr);
  gint out = -1;
  GError* error = nullptr;
  // The server ends with the test process, however that ends: left behind, it would hold the
  // test's standard error open, and the test runner would wait on it until its time-out.
  GSpawnChildSetupFunc endWithParent = [](gpointer parent) {
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    // Covers a parent that died before prctl took effect, since no signal would come any more. The
    // child then has a new parent, whose id differs from the one handed over.
    if (getppid() != static_cast<pid_t>(GPOINTER_TO_INT(parent))) _exit(1);
  };
  // The child must not be reaped by GLib, because stop() waits for it and needs its status. Of the
  // standard streams, output alone is piped.
  if (!g_spawn_async_with_pipes(nullptr, raw.data(), nullptr, G_SPAWN_DO_NOT_REAP_CHILD, endWithParent,
                                GINT_TO_POINTER(getpid()), &pid_, nullptr, &out, nullptr, &error)) {
    std::string message = error->message;
    g_error_free(error);
    throw std::runtime_error("cannot start the platform server: " + message);
  }
  // The first line names the port; it comes once the server accepts requests.
  std::string line;
  // Reads byte by byte up to the newline. Should the server exit early, read returns 0 and the
  // partial line ends up in the exception below.
  char c = 0;
  while (read(out, &c, 1) == 1 && c != '\n') line += c;
  close(out);
  const std::string prefix = "listening on http://127.0.0.1:";
  if (line.rfind(prefix, 0) != 0) {
    // A constructor that throws gets no destructor call, so the child has to be ended here.
    stop();
    throw std::runtime_error("the platform server did not start: '" + line + "'");
  }
  port_ = static_cast<unsigned>(std::stoul(line.substr(prefix.size())));
  session_ = soup_session_new();
  // In seconds: a server that stops responding turns into an error in the Response instead of a
  // test that hangs.
  soup_session_set_timeout(session_, 60);
}

ServerProcess::~ServerProcess() {
  stop();
  if (session_) g_object_unref(session_);
}

// The result is the raw status of waitpid, to be read with WIFEXITED and its kin: an exit code of
// 1 arrives as 256. Once the child is gone, further calls return 0.
int ServerProcess::stop() {
  if (!pid_) return 0;
  kill(pid_, SIGTERM);
  int status = 0;
  waitpid(pid_, &status, 0);
  g_spawn_close_pid(pid_);
  // Clearing the id keeps the destructor, which calls stop() again, from signalling a process that
  // has since been given the same number.
  pid_ = 0;
  return status;
}

// Adds the slash itself, so paths are passed without a leading one.
std::string ServerProcess::url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + "/" + path;
}

Response ServerProcess::send(const Request& request) const {
  SoupMessage* msg = soup_message_new(request.method.c_str(), url(request.path).c_str());
  // libsoup returns null when the address does not parse.
  if (!msg) throw std::invalid_argument("bad request path " + request.path);
  SoupMessageHeaders* headers = soup_message_get_request_headers(msg);
  for (const auto& [name, value] : request.headers) soup_message_headers_replace(headers, name.c_str(), value.c_str());
  // Set after the caller's headers and replacing by name, so a token wins over an Authorization
  // header given there.
  if (request.token) soup_message_headers_replace(headers, "Authorization", ("AuthToken " + *request.token).c_str());
  // Methods other than GET carry a body and content type even when the body is empty.
  if (!request.body.empty() || request.method != "GET") {
    GBytes* body = g_bytes_new(request.body.data(), request.body.size());
    soup_message_set_request_body_from_bytes(msg, request.contentType.c_str(), body);
    g_bytes_unref(body);
  }
  Response response;
  GError* error = nullptr;
  GBytes* bytes = soup_session_send_and_read(session_, msg, nullptr, &error);
  // On a transport failure the status stays 0, which no HTTP answer uses, and the error's domain
  // and code tell the cause.
  if (error) {
    response.error = error->message;
    response.errorDomain = error->domain;
    response.errorCode = error->code;
    g_error_free(error);
  } else {
    response.status = soup_message_get_status(msg);
  }
  if (bytes) {
    gsize size = 0;
    const char* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
    // GLib may return a null pointer for empty data, which assign must not be given.
    response.body.assign(data ? data : "", size);
    g_bytes_unref(bytes);
  }
  SoupMessageHeadersIter it;
  soup_message_headers_iter_init(&it, soup_message_get_response_headers(msg));
  const char* name = nullptr;
  const char* value = nullptr;
  while (soup_message_headers_iter_next(&it, &name, &value)) {
    gchar* lower = g_ascii_strdown(name, -1);
    // When a header name occurs more than once, the last value stays. Name and value belong to the
    // message and are copied before it is released.
    response.headers[lower] = value;
    g_free(lower);
  }
  g_object_unref(msg);
  return response;
}

Response ServerProcess::get(const std::string& path, std::optional<std::string> token) const {
  Request r;
  r.path = path;
  r.token = std::move(token);
  return send(r);
}

Response ServerProcess::post(const std::string& path, const std::string& body, std::optional<std::string> token,
                             std::map<std::string, std::string> headers) const {
  Request r;
  r.method = "POST";
  r.path = path;
  r.body = body;
  r.token = std::move(token);
  r.headers = std::move(headers);
  return send(r);
}

boost::json::object ServerProcess::counters() const { return get("__control/counters").json().as_object(); }

boost::json::array ServerProcess::writes() const { return get("__control/writes").json().as_array(); }

// Filters the server's whole write log on each call and keeps its order; the route must match
// exactly.
std::vector<boost::json::object> ServerProcess::writesTo(const std::string& route) const {
  std::vector<boost::json::object> out;
  for (const auto& w : writes())
    if (w.at("route").as_string() == route) out.push_back(w.as_object());
  return out;
}

void ServerProcess::setFault(const boost::json::object& fault) const {
  const Response r = post("__control/faults", platform_server::writeJson(fault));
  // A failed ASSERT leaves this function but not the calling test, which runs on with the failure
  // recorded.
  ASSERT_EQ(r.status, 200u) << r.body;
}

void ServerProcess::clearFaults() const {
  Request r;
  r.method = "DELETE";
  r.path = "__control/faults";
  ASSERT_EQ(send(r).status, 200u);
}

void ServerProcess::reset() const { ASSERT_EQ(post("__control/reset", "").status, 200u); }

// Collects bytes until the server closes the connection or reading fails, so it suits exchanges
// that the server ends itself. If no connection comes about, the error is in readError and
// received stays empty.
RawExchange rawGet(unsigned port, const std::string& path, const std::string& token) {
  RawExchange exchange;
  GSocketClient* client = g_socket_client_new();
  GError* error = nullptr;
  GSocketConnection* connection = g_socket_client_connect_to_host(client, "127.0.0.1", static_cast<guint16>(port), nullptr,
                                                                  &error);
  g_object_unref(client);
  if (!connection) {
    exchange.readError = error->message;
    exchange.readErrorCode = error->code;
    g_error_free(error);
    return exchange;
  }
  const std::string request = "GET /" + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: AuthToken " + token +
                              "\r\n\r\n";
  g_output_stream_write_all(g_io_stream_get_output_stream(G_IO_STREAM(connection)), request.data(), request.size(), nullptr,
                            nullptr, nullptr);
  GInputStream* in = g_io_stream_get_input_stream(G_IO_STREAM(connection));
  char buffer[16384];
  for (;;) {
    const gssize n = g_input_stream_read(in, buffer, sizeof buffer, nullptr, &error);
    // A negative count is an error such as a reset; zero, below, is an orderly close. Whatever
    // arrived before either of them stays in received.
    if (n < 0) {
      exchange.readError = error->message;
      exchange.readErrorCode = error->code;
      g_error_free(error);
      break;
    }
    if (n == 0) break;
    exchange.received.append(buffer, static_cast<std::size_t>(n));
  }
  g_object_unref(connection);
  return exchange;
}

std::string tinyPng() {
  static const unsigned char png[] = {0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48,
                                      0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00,
                                      0x00, 0x1f, 0x15, 0xc4, 0x89, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x44, 0x41, 0x54, 0x78,
                                      0x9c, 0x63, 0xf8, 0xcf, 0xc0, 0xf0, 0x1f, 0x00, 0x05, 0x00, 0x01, 0xff, 0x89, 0x99,
                                      0x3d, 0x1d, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
  // The length is passed explicitly because the image contains zero bytes.
  return std::string(reinterpret_cast<const char*>(png), sizeof png);
}

// The returned content type names the boundary that separates the parts in body, so the two must
// be sent together.
std::string multipartBody(const std::vector<std::pair<std::string, std::string>>& fields,
                          const std::vector<std::pair<std::string, std::string>>& files, std::string& body) {
  SoupMultipart* multipart = soup_multipart_new("multipart/form-data");
  for (const auto& [name, value] : fields) soup_multipart_append_form_string(multipart, name.c_str(), value.c_str());
  for (const auto& [name, bytes] : files) {
    GBytes* data = g_bytes_new(bytes.data(), bytes.size());
    // Each file gets the same file name and a generic type; the field name tells them apart.
    soup_multipart_append_form_file(multipart, name.c_str(), "image.png", "application/octet-stream", data);
    g_bytes_unref(data);
  }
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_MULTIPART);
  GBytes* bytes = nullptr;
  soup_multipart_to_message(multipart, headers, &bytes);
  gsize size = 0;
  const char* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
  body.assign(data, size);
  std::string type = soup_message_headers_get_one(headers, "Content-Type");
  g_bytes_unref(bytes);
  soup_message_headers_unref(headers);
  soup_multipart_free(multipart);
  return type;
}

namespace {

// The Vienna day of an ISO 8601 instant, as a Julian day number (0 when it does not read).
std::int64_t viennaJulianDay(const std::string& iso) {
  // With no default time zone given, a text without an offset does not read and yields 0.
  GDateTime* at = g_date_time_new_from_iso8601(iso.c_str(), nullptr);
  if (!at) return 0;
  GTimeZone* zone = g_time_zone_new_identifier("Europe/Vienna");
  GDateTime* local = g_date_time_to_timezone(at, zone ? zone : g_time_zone_new_utc());
  // The date is taken after the conversion, since the day can differ: 2026-12-16T23:30:00Z is
  // already 17 December in Vienna.
  GDate* date = g_date_new_dmy(static_cast<GDateDay>(g_date_time_get_day_of_month(local)),
                               static_cast<GDateMonth>(g_date_time_get_month(local)),
                               static_cast<GDateYear>(g_date_time_get_year(local)));
  const std::int64_t day = g_date_get_julian(date);
  g_date_free(date);
  g_date_time_unref(local);
  if (zone) g_time_zone_unref(zone);
  g_date_time_unref(at);
  return day;
}

}  // namespace

// Shifts the seed day by the distance between the first seed day and the first served one. If
// serving starts on 2 March 2027, "51-20261219-1100-2" lies two days in and becomes
// "51-20270304-1100-2".
boost::json::object servedSlot(const ServerProcess& server, const std::string& seedKey, const std::string& token) {
  const auto first = seedKey.find('-');
  const auto second = first == std::string::npos ? std::string::npos : seedKey.find('-', first + 1);
  // The second dash must come nine places after the first, leaving exactly eight characters for
  // the day. This function returns a value, so it cannot use ASSERT and records the failure before
  // returning an empty object.
  if (second == std::string::npos || second - first != 9) {
    ADD_FAILURE() << "not a seed slot key: " << seedKey;
    return {};
  }
  const std::string service = seedKey.substr(0, first);
  const std::string day = seedKey.substr(first + 1, 8);
  // Kept in a variable because the loops below walk references into it.
  const boost::json::value served = server.get("v2/student/booking/services/" + service + "/slots", token).json();
  std::int64_t servedFirst = 0;
  for (const auto& slot : served.at("slots").as_array()) {
    const std::int64_t d = viennaJulianDay(std::string(slot.at("start").as_string()));
    // Takes the earliest day whatever the order of the slots; 0 means none found yet, and starts
    // that do not read are passed over.
    if (d && (!servedFirst || d < servedFirst)) servedFirst = d;
  }
  // Noon UTC falls on the same calendar day in Vienna, so the conversion cannot move the date.
  const std::string seedIso = day.substr(0, 4) + "-" + day.substr(4, 2) + "-" + day.substr(6, 2) + "T12:00:00Z";
  const std::int64_t seedFirst = viennaJulianDay("2026-12-17T12:00:00Z");
  GDate* date = g_date_new_julian(static_cast<guint32>(viennaJulianDay(seedIso) - seedFirst + servedFirst));
  char text[16];
  std::snprintf(text, sizeof text, "%04d%02d%02d", g_date_get_year(date), g_date_get_month(date), g_date_get_day(date));
  g_date_free(date);
  // The rest of the key is taken over from its second dash on, with time and suffix unchanged.
  const std::string key = service + "-" + text + seedKey.substr(second);
  for (const auto& slot : served.at("slots").as_array())
    if (slot.at("key") == boost::json::value(key)) return slot.as_object();
  ADD_FAILURE() << "the server serves no slot " << key << " (the seed's " << seedKey << ")";
  return {};
}

}  // namespace server_test
