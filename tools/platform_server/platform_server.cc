/*
 * Answers HTTP requests on the loopback address from a World built from seed files, and can spoil
 * chosen answers on demand. A request enters at onRequest; handle gives it to control or looks up
 * its route and fault. From there proceed lets process authorise it, run the handler and record
 * writes, after which send or breakAnswer puts the prepared answer on the wire. Both paths share
 * the world, ledger, faults and sockets without locks, since the work is done in callbacks of one
 * GLib main loop. listen has to run first, because prepare and control rely on the base URL it
 * sets.
 */
#include "platform_server.h"

#include <sys/socket.h>

#include <algorithm>
#include <boost/json.hpp>
#include <cstdio>

#include "endpoints.h"
#include "endpoints_support.h"
#include "http_rules.h"
#include "json_text.h"

namespace platform_server {

namespace {

constexpr std::string_view kControlPrefix = "__control";
// A GET answer of at least 65,536 bytes is kept ready to send; a smaller one is built again for
// each request.
constexpr std::size_t kRenderedMinimum = 64 * 1024;

std::string readFile(const std::string& path) {
  gchar* data = nullptr;
  gsize length = 0;
  GError* error = nullptr;
  if (!g_file_get_contents(path.c_str(), &data, &length, &error)) {
    std::string message = error->message;
    g_error_free(error);
    throw std::runtime_error(message);
  }
  // Built from the reported length, so NUL bytes inside the file do not cut the text short.
  std::string text(data, length);
  g_free(data);
  return text;
}

// Keeps repeated names, hence the multimap: "a=1&b&a=x+y" gives a = "1", b = "" and a = "x y". A
// null query gives an empty map.
std::multimap<std::string, std::string> parseQuery(const char* query) {
  std::multimap<std::string, std::string> params;
  if (!query) return params;
  std::string_view q(query);
  auto decode = [](std::string_view part) {
    std::string text(part);
    // Plus signs become spaces before the percent decoding; the other way round, an encoded plus
    // (%2B) would also end up as a space.
    for (char& c : text)
      if (c == '+') c = ' ';
    char* decoded = g_uri_unescape_string(text.c_str(), nullptr);
    // A malformed escape makes GLib return null; the text is then used undecoded, apart from the
    // replaced plus signs.
    if (!decoded) return text;
    std::string result(decoded);
    g_free(decoded);
    return result;
  };
  std::size_t start = 0;
  // The bound includes q.size() because a trailing '&' leaves start exactly there; the empty pair
  // is then skipped and the loop ends.
  while (start <= q.size()) {
    const std::size_t amp = q.find('&', start);
    const std::string_view pair = q.substr(start, amp == std::string_view::npos ? std::string_view::npos : amp - start);
    if (!pair.empty()) {
      const std::size_t eq = pair.find('=');
      params.emplace(decode(pair.substr(0, eq)), eq == std::string_view::npos ? std::string() : decode(pair.substr(eq + 1)));
    }
    if (amp == std::string_view::npos) break;
    start = amp + 1;
  }
  return params;
}

std::string header(SoupServerMessage* msg, const char* name) {
  // A missing header and an empty one look alike to the callers, which treat both as not given.
  const char* value = soup_message_headers_get_one(soup_server_message_get_request_headers(msg), name);
  return value ? value : "";
}

std::string requestBody(SoupServerMessage* msg) {
  SoupMessageBody* body = soup_server_message_get_request_body(msg);
  GBytes* bytes = soup_message_body_flatten(body);
  gsize size = 0;
  const char* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
  std::string text(data ? data : "", size);
  g_bytes_unref(bytes);
  return text;
}

std::vector<FormPart> formParts(SoupServerMessage* msg, const std::string& body) {
  std::vector<FormPart> parts;
  // libsoup searches the body for the boundary with strstr: it must see the string's own
  // terminating NUL, which a copy of body.size() bytes would not have. The multipart is freed
  // below, before `body` can go.
  GBytes* bytes = g_bytes_new_static(body.c_str(), body.size());
  SoupMultipart* multipart = soup_multipart_new_from_message(soup_server_message_get_request_headers(msg), bytes);
  g_bytes_unref(bytes);
  if (!multipart) throw HttpError(400, "the multipart body cannot be read");
  for (int i = 0; i < soup_multipart_get_length(multipart); ++i) {
    SoupMessageHeaders* headers = nullptr;
    GBytes* data = nullptr;
    // The multipart keeps ownership of the headers and data it hands out. They are therefore
    // copied into the FormPart and not released here.
    if (!soup_multipart_get_part(multipart, i, &headers, &data)) continue;
    FormPart part;
    char* disposition = nullptr;
    GHashTable* params = nullptr;
    // A part without a filename leaves that field unset, which is how process later tells an
    // uploaded file from a plain form field.
    if (soup_message_headers_get_content_disposition(headers, &disposition, &params)) {
      if (const char* name = static_cast<const char*>(g_hash_table_lookup(params, "name"))) part.name = name;
      if (const char* file = static_cast<const char*>(g_hash_table_lookup(params, "filename"))) part.filename = file;
      g_free(disposition);
      g_hash_table_destroy(params);
    }
    if (const char* type = soup_message_headers_get_content_type(headers, nullptr)) part.contentType = type;
    gsize size = 0;
    const char* raw = static_cast<const char*>(g_bytes_get_data(data, &size));
    part.data.assign(raw ? raw : "", size);
    parts.push_back(std::move(part));
  }
  soup_multipart_free(multipart);
  return parts;
}

const char* accessName(Access a) {
  // There is no default case, so the compiler can warn when an access level is added without a
  // name.
  switch (a) {
    case Access::Open: return "open";
    case Access::SignedIn: return "signedIn";
    case Access::Student: return "student";
    case Access::Employee: return "employee";
    case Access::ExamComputer: return "examComputer";
  }
  return "open";
}

// The expiry of a ticket as the client shows it, in the school's zone: "31.10.2025".
std::string viennaDay(const std::string& iso) {
  GDateTime* t = g_date_time_new_from_iso8601(iso.c_str(), nullptr);
  // Text that is no ISO 8601 time, or that lacks a zone, is handed back unchanged.
  if (!t) return iso;
  // The zone can change the day: 2025-10-30T23:30:00Z is already 00:30 on 31.10.2025 in Vienna.
  GTimeZone* zone = g_time_zone_new_identifier("Europe/Vienna");
  // Without zone data the time keeps its own offset. The extra reference lets the two unrefs below
  // balance in either case.
  GDateTime* local = zone ? g_date_time_to_timezone(t, zone) : g_date_time_ref(t);
  gchar* text = g_date_time_format(local, "%d.%m.%Y");
  std::string day(text);
  g_free(text);
  g_date_time_unref(local);
  if (zone) g_time_zone_unref(zone);
  g_date_time_unref(t);
  return day;
}

Reply errorReply(unsigned status, const std::string& message) {
  return Reply::json(json::object{{"error", message}}, status);
}

}  // namespace

// Builds one object from the folder, with each file's content under its name without the suffix. A
// file that cannot be read or parsed stops the load, with its path in the message.
json::object loadSeed(const std::string& dir) {
  json::object seed;
  GError* error = nullptr;
  GDir* folder = g_dir_open(dir.c_str(), 0, &error);
  if (!folder) {
    std::string message = "seed folder " + dir + ": " + error->message;
    g_error_free(error);
    throw std::runtime_error(message);
  }
  std::vector<std::string> names;
  while (const char* name = g_dir_read_name(folder))
    if (g_str_has_suffix(name, ".json")) names.emplace_back(name);
  g_dir_close(folder);
  // A folder is read in no particular order; sorting makes the order of the keys, and which broken
  // file is reported first, the same on each run.
  std::sort(names.begin(), names.end());
  for (const auto& name : names) {
    const std::string path = dir + "/" + name;
    try {
      // Five characters are cut for ".json", so "school.json" becomes the key "school".
      seed[name.substr(0, name.size() - 5)] = parseJson(readFile(path));
    } catch (const std::exception& e) {
      throw std::runtime_error(path + ": " + e.what());
    }
  }
  for (const char* required : {"accounts", "school", "catalogs", "progress"})
    if (!seed.contains(required)) throw std::runtime_error("seed folder " + dir + " has no " + required + ".json");
  return seed;
}

// What a delayed request needs until its timer fires. It holds its own match and fault because the
// locals of handle are gone by then; the timer callback deletes it.
struct PlatformServer::Pending {
  PlatformServer* server;
  SoupServerMessage* msg;
  RouteMatch match;
  std::optional<Fault> fault;
};

// Restores an earlier run's documents and ledger over the fresh seed if the state file exists; a
// missing one is simply a first start. A file that cannot be read or lacks a part stops the start,
// so it is not overwritten by a later save. The socket hub gets a function instead of the token
// itself, so that each call reads the document as it stands then, also after a reset.
PlatformServer::PlatformServer(World world, std::optional<std::string> stateFile)
    : _world(std::move(world)),
      _routes(endpointTable()),
      _sockets([this] { return std::string(_world.doc("exam_computer").at("token").as_string()); }),
      _stateFile(std::move(stateFile)) {
  if (_stateFile && g_file_test(_stateFile->c_str(), G_FILE_TEST_EXISTS)) {
    json::value state;
    try {
      state = parseJson(readFile(*_stateFile));
      _world.restore(state.at("documents").as_object());
      _ledger.restore(state.at("ledger").as_object());
    } catch (const std::exception& e) {
      throw std::runtime_error("state file " + *_stateFile + ": " + e.what());
    }
  }
}

PlatformServer::~PlatformServer() {
  // Connections taken for a black hole belong to this object, not to libsoup, and stay open until
  // here. An entry is null when there was no connection to take.
  for (GIOStream* hole : _holes) {
    if (!hole) continue;
    g_io_stream_close(hole, nullptr, nullptr);
    g_object_unref(hole);
  }
  // Null if listen was never called.
  if (_server) {
    soup_server_disconnect(_server);
    g_object_unref(_server);
  }
}

// Binds to IPv4 loopback only and returns the port really in use. On failure _server stays set and
// the destructor releases it.
unsigned PlatformServer::listen(unsigned port) {
  _server = soup_server_new("server-header", "tavik-platform-server", nullptr);
  soup_server_add_handler(_server, nullptr, &PlatformServer::onRequest, this, nullptr);
  _sockets.attach(_server);
  GInetAddress* loopback = g_inet_address_new_loopback(G_SOCKET_FAMILY_IPV4);
  GSocketAddress* address = g_inet_socket_address_new(loopback, static_cast<guint16>(port));
  g_object_unref(loopback);
  GError* error = nullptr;
  const gboolean ok = soup_server_listen(_server, address, static_cast<SoupServerListenOptions>(0), &error);
  // Released before the result is checked, so both outcomes free it.
  g_object_unref(address);
  if (!ok) {
    std::string message = error->message;
    g_error_free(error);
    throw std::runtime_error("cannot listen on 127.0.0.1:" + std::to_string(port) + ": " + message);
  }
  // With port 0 the system picks a free port, so the number has to be read back from the server
  // before it can go into the base URL.
  GSList* uris = soup_server_get_uris(_server);
  const unsigned bound = uris ? static_cast<unsigned>(g_uri_get_port(static_cast<GUri*>(uris->data))) : port;
  g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
  _baseUrl = "http://127.0.0.1:" + std::to_string(bound);
  return bound;
}

// No exception may unwind through libsoup's C frames: a fault of the server itself answers 500.
void PlatformServer::onRequest(SoupServer*, SoupServerMessage* msg, const char*, GHashTable*, gpointer self) {
  try {
    static_cast<PlatformServer*>(self)->handle(msg);
  } catch (const std::exception& e) {
    g_warning("request failed: %s", e.what());
    soup_server_message_set_status(msg, 500, nullptr);
  }
}

void PlatformServer::handle(SoupServerMessage* msg) {
  std::string path = g_uri_get_path(soup_server_message_get_uri(msg));
  while (!path.empty() && path.front() == '/') path.erase(0, 1);
  // Only the bare prefix or the prefix and a slash count as control, so a path such as
  // "__controls" still goes to the route table.
  if (path == kControlPrefix || path.rfind(std::string(kControlPrefix) + "/", 0) == 0) {
    control(msg, path);
    return;
  }
  const std::string method = soup_server_message_get_method(msg);
  RouteMatch match = _routes.find(method, path);
  // Counted before the checks below, so requests for unknown paths and those hit by a fault show
  // in the counters as well.
  _ledger.countRequest(match.route ? match.route->name : "unmatched",
                       soup_message_headers_get_one(soup_server_message_get_request_headers(msg), "Authorization") !=
                           nullptr);
  if (!match.route) {
    // A path that exists under another method gives 405, an unknown one 404.
    send(msg, errorReply(match.pathKnown ? 405 : 404, match.pathKnown ? "method not allowed" : "no such endpoint"));
    return;
  }
  std::optional<Fault> fault = _faults.take(match.route->name);
  if (fault && fault->delayMs > 0) {
    // Pausing returns control to the main loop, so other requests are answered during the delay.
    soup_server_message_pause(msg);
    // match and fault are moved out here and may not be used again in this function.
    auto* pending = new Pending{this, msg, std::move(match), std::move(fault)};
    // Keeps the message alive if the client disconnects before the timer fires; the callback drops
    // this reference.
    g_object_ref(msg);
    g_timeout_add_full(
        G_PRIORITY_DEFAULT, pending->fault->delayMs,
        [](gpointer data) -> gboolean {
          auto* p = static_cast<Pending*>(data);
          soup_server_message_unpause(p->msg);
          // This runs from a timer, outside the try block of onRequest, so it needs its own guard
          // against exceptions crossing C frames.
          try {
            p->server->proceed(p->msg, p->match, p->fault);
          } catch (const std::exception& e) {
            g_warning("request failed: %s", e.what());
            soup_server_message_set_status(p->msg, 500, nullptr);
          }
          g_object_unref(p->msg);
          delete p;
          return G_SOURCE_REMOVE;
        },
        pending, nullptr);
    return;
  }
  proceed(msg, match, fault);
}

// Decides whether the fault replaces the work or only its answer. A fault that does not run the
// handler leaves the world and the ledger's writes untouched.
void PlatformServer::proceed(SoupServerMessage* msg, const RouteMatch& match, const std::optional<Fault>& fault) {
  if (fault && !fault->runsHandler()) {
    breakAnswer(msg, *fault, Outgoing{});
    return;
  }
  const Outgoing out = process(msg, match);
  // The handler has run and a write is already recorded, but the client does not get the proper
  // answer. A repeat with the same X-Request-ID then meets the kept reply in process.
  if (fault && fault->breakage != Breakage::None) {
    breakAnswer(msg, *fault, out);
    return;
  }
  send(msg, out);
}

// The returned reply counts only if refused is set. It starts out true, so each early return of an
// error is a refusal and the paths that let the request through have to clear it. A missing
// sign-in is reported before a missing role, and that before an expired ticket.
Reply PlatformServer::authorise(SoupServerMessage* msg, Exchange& ex, bool& refused) {
  refused = true;
  const Access access = ex.route.access;
  if (access == Access::ExamComputer) {
    // An exam computer is known by a token in the query; the Authorization header is not looked at
    // and ex.account stays null.
    const auto token = ex.queryValue("examComputerToken");
    if (!token || *token != _world.doc("exam_computer").at("token").as_string())
      return errorReply(401, "unknown exam computer");
    refused = false;
    return {};
  }
  const auto token = authToken(header(msg, "Authorization"));
  json::object* account = token ? _world.accountByToken(*token) : nullptr;
  // From here on a deleted account is treated like an unknown token.
  if (account && isDeleted(*account)) account = nullptr;
  // Open routes use the account if there is one, but a missing or unknown token does not stop the
  // request.
  if (access == Access::Open) {
    ex.account = account;
    refused = false;
    return {};
  }
  if (!account) return errorReply(401, "not signed in");
  ex.account = account;
  if (access == Access::Employee && !account->contains("employee")) return errorReply(403, "this account is no employee");
  if (access == Access::Student) {
    if (!account->contains("student")) return errorReply(403, "this account has no student");
    const json::value* ticket = account->if_contains("ticket");
    if (ticket && ticket->is_object()) {
      const json::value& expires = ticket->as_object().at("expires");
      // This compares text, which matches the order in time only while both sides have the same
      // layout and zone. An account without a ticket object, or with an expiry that is no string,
      // is let through.
      if (expires.is_string() && std::string(expires.as_string()) < nowIso())
        return Reply::json(json::object{{"error", "ticket expired"}, {"date", viennaDay(std::string(expires.as_string()))}},
                           410);
    }
  }
  refused = false;
  return {};
}

// Runs in a fixed order: authorisation, replay of a known write, kept GET answer, handler, and
// record keeping for writes. Each of the first three can end the request before the handler is
// reached.
PlatformServer::Outgoing PlatformServer::process(SoupServerMessage* msg, const RouteMatch& match) {
  const Route& route = *match.route;
  GUri* uri = soup_server_message_get_uri(msg);
  std::string path = g_uri_get_path(uri);
  while (!path.empty() && path.front() == '/') path.erase(0, 1);
  const char* query = g_uri_get_query(uri);
  Exchange ex{_world, route, route.method, path, match.params, parseQuery(query), {}, {}, {}, nullptr};
  bool refused = false;
  // A refusal is neither kept nor recorded as a write, so the same request ID can still succeed
  // once the client has signed in.
  if (Reply refusal = authorise(msg, ex, refused); refused) return prepare(std::move(refusal), false);

  const bool write = route.method != "GET";
  const std::string requestId = header(msg, "X-Request-ID");
  // A write whose ID was seen before on this route gets its first reply again, without a second
  // run of the handler. Writes without the header run each time.
  if (write && !requestId.empty()) {
    if (std::optional<Reply> first = _ledger.firstReply(route.name, requestId)) {
      _ledger.countDuplicate(route.name);
      // The duplicate count has changed the ledger, so the state is saved even though the world is
      // the same.
      if (_stateFile) saveState();
      return prepare(std::move(*first), false);
    }
  }

  std::string cacheKey;
  if (!write) {
    // The account is part of the key because the same path can answer differently for each one.
    // The query goes in undecoded, so another spelling of it is merely another entry.
    cacheKey = route.name + " " + ex.accountId() + " " + ex.path + "?" + (query ? query : "");
    // A kept answer holds only while the world's generation is the one it was made for; an
    // outdated entry is overwritten further down.
    if (auto it = _rendered.find(cacheKey); it != _rendered.end() && it->second.generation == _world.generation())
      return it->second.out;
  }

  Reply reply;
  try {
    // Reading the form happens inside the try, so a multipart body that cannot be read becomes an
    // ordinary 400 reply.
    ex.body = requestBody(msg);
    ex.contentType = header(msg, "Content-Type");
    if (ex.contentType.rfind("multipart/", 0) == 0) ex.form = formParts(msg, ex.body);
    reply = route.handler(ex);
  } catch (const HttpError& e) {
    reply = Reply::json(e.body, e.status);
  } catch (const std::exception& e) {
    // Unlike an exception that reaches onRequest, this failure gets a JSON body and, for a write,
    // is kept and recorded like any other reply.
    reply = errorReply(500, e.what());
  }

  if (!write) {
    Outgoing out = prepare(std::move(reply), true);
    // Storing the answer copies only a shared pointer to the body. Errors are left out, so they
    // are worked out afresh next time.
    if (out.status == 200 && out.body->size() >= kRenderedMinimum) _rendered[cacheKey] = {_world.generation(), out};
    return out;
  }
  // The reply is kept as the handler made it, before prepare, so a replay goes through prepare
  // again and gets the current base URL.
  if (!requestId.empty()) _ledger.keepReply(route.name, requestId, reply);
  json::object entry{{"route", route.name},
                     {"method", route.method},
                     {"path", ex.path},
                     {"status", static_cast<std::int64_t>(reply.status)},
                     {"account", ex.account ? json::value(ex.accountId()) : json::value(nullptr)},
                     {"requestId", requestId.empty() ? json::value(nullptr) : json::value(requestId)},
                     {"retry", header(msg, "X-Request-Retry").empty() ? json::value(nullptr)
                                                                      : json::value(header(msg, "X-Request-Retry"))}};
  // Tested first, so that neither the form nor the raw body of such a route reaches the ledger.
  if (route.secretBody) {
    entry["body"] = "(withheld)";
  } else if (!ex.form.empty()) {
    json::object fields;
    for (const auto& part : ex.form) {
      // Of an uploaded file only the name and size are noted, of a plain field the whole text.
      if (part.filename)
        fields[part.name] = json::object{{"filename", *part.filename},
                                         {"size", static_cast<std::int64_t>(part.data.size())}};
      else fields[part.name] = part.data;
    }
    entry["form"] = std::move(fields);
  } else if (!ex.body.empty()) {
    try {
      entry["body"] = parseJson(ex.body);
    } catch (const JsonError&) {
      // A body that is no JSON is recorded as plain text instead of failing a write that has
      // already happened.
      entry["body"] = ex.body;
    }
  }
  _ledger.recordWrite(std::move(entry));
  // Comes after both ledger changes, so the kept reply and the record of the write land in the
  // same file.
  if (_stateFile) saveState();
  return prepare(std::move(reply), false);
}

// Makes a reply ready to send: in JSON and text bodies each kBase becomes this server's own
// address, while other types, such as images, pass unchanged.
PlatformServer::Outgoing PlatformServer::prepare(Reply reply, bool tagged) const {
  const bool text = reply.contentType.rfind("application/json", 0) == 0 || reply.contentType.rfind("text/", 0) == 0;
  if (text && reply.body.find(kBase) != std::string::npos) {
    std::string out;
    out.reserve(reply.body.size() + 1024);
    std::size_t at = 0;
    // Copies the stretch before each hit, then the address, and goes on behind the hit. Building a
    // new string moves each byte once, where replacing in place would shift the rest of the body
    // at each hit.
    for (std::size_t hit; (hit = reply.body.find(kBase, at)) != std::string::npos; at = hit + kBase.size()) {
      out.append(reply.body, at, hit - at);
      out += _baseUrl;
    }
    out.append(reply.body, at, std::string::npos);
    reply.body = std::move(out);
  }
  Outgoing out{reply.status,
               std::move(reply.contentType),
               std::make_shared<const std::string>(std::move(reply.body)),
               {},
               std::move(reply.cacheControl)};
  // Taken after the replacement, so the tag describes the bytes that are really sent.
  if (tagged && out.status == 200) out.etag = etagOf(*out.body);
  return out;
}

void PlatformServer::send(SoupServerMessage* msg, const Outgoing& out) {
  SoupMessageHeaders* headers = soup_server_message_get_response_headers(msg);
  // Only successful GET answers carry a tag. The headers are set before the comparison so that a
  // 304 carries them too; "no-cache" lets a client store the answer but makes it ask again each
  // time.
  if (!out.etag.empty()) {
    soup_message_headers_replace(headers, "ETag", out.etag.c_str());
    soup_message_headers_replace(headers, "Cache-Control", out.cacheControl.empty() ? "no-cache" : out.cacheControl.c_str());
    const std::string ifNoneMatch = header(msg, "If-None-Match");
    if (!ifNoneMatch.empty() && ifNoneMatchMatches(ifNoneMatch, out.etag)) {
      // The length of the unchanged answer, as the standard allows; without one libsoup would
      // end the answer by closing the connection.
      soup_server_message_set_status(msg, SOUP_STATUS_NOT_MODIFIED, nullptr);
      soup_message_headers_set_content_length(headers, static_cast<goffset>(out.body ? out.body->size() : 0));
      return;
    }
  }
  soup_server_message_set_status(msg, out.status, nullptr);
  // libsoup closes the connection after an answer without a body; saying so keeps a client from
  // sending its next request on a connection that is about to go.
  if (out.status == 204 || !out.body) {
    soup_message_headers_replace(headers, "Connection", "close");
    return;
  }
  soup_message_headers_replace(headers, "Content-Type", out.contentType.c_str());
  // The body goes out without a copy: the bytes keep a share of it until libsoup has sent them.
  auto* keep = new std::shared_ptr<const std::string>(out.body);
  // The free function deletes this share, so the body outlives a kept answer that is replaced or
  // cleared while it is still being sent.
  GBytes* bytes = g_bytes_new_with_free_func((*keep)->data(), (*keep)->size(),
                                             [](gpointer p) { delete static_cast<std::shared_ptr<const std::string>*>(p); },
                                             keep);
  soup_message_body_append_bytes(soup_server_message_get_response_body(msg), bytes);
  g_bytes_unref(bytes);
}

void PlatformServer::breakAnswer(SoupServerMessage* msg, const Fault& fault, const Outgoing& real) {
  switch (fault.breakage) {
    case Breakage::None: send(msg, real); return;
    // This case and the next ignore the real answer, even if the handler has run.
    case Breakage::Status: send(msg, Reply{fault.status, fault.contentType, fault.body}); return;
    case Breakage::Html: send(msg, Reply{fault.status, "text/html; charset=utf-8", htmlErrorPage(fault.status)}); return;
    case Breakage::Oversize: {
      std::string body = "{\"padding\":\"";
      // Fills up to exactly the requested size: the opening has 12 characters and the ending 2, so
      // 1000 bytes need 986 times 'x'. The size must be at least 14.
      body.append(fault.oversizeBytes - body.size() - 2, 'x');
      body += "\"}";
      send(msg, Reply{200, "application/json", std::move(body)});
      return;
    }
    case Breakage::BlackHole:
      // Accepted, and never a byte back: the client has only its own deadline.
      _holes.push_back(soup_server_message_steal_connection(msg));
      return;
    case Breakage::Trickle: trickle(msg, fault.trickleMs, real); return;
    case Breakage::Drop:
    case Breakage::Reset:
    case Breakage::Truncate: break;
  }
  // The last three take the connection from the server and end it by hand.
  GSocket* socket = G_SOCKET(g_object_ref(soup_server_message_get_socket(msg)));
  // Stays empty for Drop and Reset, so the send loop below does nothing and the client sees the
  // connection end without a byte.
  std::string answer;
  if (fault.breakage == Breakage::Truncate) {
    static const std::string empty;
    const std::string& body = real.body ? *real.body : empty;
    // Promises the full length while only half is sent: a body of 1000 bytes is announced as 1000
    // and stops after 500. An empty body has no half to miss, so 64 bytes are announced and none
    // follow.
    const std::size_t claimed = body.empty() ? 64 : body.size();
    answer = "HTTP/1.1 " + std::to_string(real.status) + " " + soup_status_get_phrase(real.status) + "\r\n";
    if (!real.contentType.empty()) answer += "Content-Type: " + real.contentType + "\r\n";
    answer += "Content-Length: " + std::to_string(claimed) + "\r\nConnection: close\r\n\r\n";
    answer += body.substr(0, body.size() / 2);
  }
  GIOStream* stream = soup_server_message_steal_connection(msg);
  if (fault.breakage == Breakage::Reset) {
    // An abortive close: linger with a zero time-out makes the kernel send RST instead of FIN.
    struct linger abortive {
      1, 0
    };
    // Has to be set before the socket is closed, as it changes what the close does.
    setsockopt(g_socket_get_fd(socket), SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
  }
  // A send may take only part of the data, so the loop goes on from where the last one stopped.
  for (std::size_t sent = 0; sent < answer.size();) {
    const gssize n = g_socket_send_with_blocking(socket, answer.data() + sent, answer.size() - sent, TRUE, nullptr, nullptr);
    if (n <= 0) break;  // the client went away
    sent += static_cast<std::size_t>(n);
  }
  // Skipped for Reset, because shutting down the sending side would emit the FIN that the abortive
  // close is meant to avoid.
  if (fault.breakage != Breakage::Reset) g_socket_shutdown(socket, FALSE, TRUE, nullptr);
  g_socket_close(socket, nullptr);
  if (stream) g_object_unref(stream);
  g_object_unref(socket);
}

namespace {

// The status line and headers of an answer written by hand on a taken connection.
std::string rawHead(unsigned status, const std::string& contentType, std::size_t length) {
  std::string head = "HTTP/1.1 " + std::to_string(status) + " " + soup_status_get_phrase(status) + "\r\n";
  if (!contentType.empty()) head += "Content-Type: " + contentType + "\r\n";
  return head + "Content-Length: " + std::to_string(length) + "\r\nConnection: close\r\n\r\n";
}

// One answer going out a byte at a time on its own timer.
struct Trickling {
  GSocket* socket;
  GIOStream* stream;
  std::string body;
  std::size_t sent = 0;

  static gboolean step(gpointer data) {
    auto* t = static_cast<Trickling*>(data);
    // Sends one byte per tick. An empty body gives 0 and so ends the connection on the first tick.
    const gssize n = t->sent < t->body.size() ? g_socket_send(t->socket, t->body.data() + t->sent, 1, nullptr, nullptr) : 0;
    if (n > 0) t->sent += static_cast<std::size_t>(n);
    // With 3 bytes the first two ticks continue and the third falls through to the close.
    if (n > 0 && t->sent < t->body.size()) return G_SOURCE_CONTINUE;
    // Done, or the client went away.
    g_socket_shutdown(t->socket, FALSE, TRUE, nullptr);
    g_socket_close(t->socket, nullptr);
    if (t->stream) g_object_unref(t->stream);
    g_object_unref(t->socket);
    // The object belongs to its timer, which is removed by the return below, so nothing refers to
    // it afterwards.
    delete t;
    return G_SOURCE_REMOVE;
  }
};

}  // namespace

void PlatformServer::trickle(SoupServerMessage* msg, unsigned intervalMs, const Outgoing& real) {
  static const std::string empty;
  const std::string& body = real.body ? *real.body : empty;
  // Takes its own reference before the connection is taken from the message, since the timer uses
  // the socket long after this call.
  GSocket* socket = G_SOCKET(g_object_ref(soup_server_message_get_socket(msg)));
  GIOStream* stream = soup_server_message_steal_connection(msg);
  // Announces the full length, so the client keeps waiting for the remaining bytes.
  const std::string head = rawHead(real.status, real.contentType, body.size());
  g_socket_send_with_blocking(socket, head.data(), head.size(), TRUE, nullptr, nullptr);
  // The head went out blocking; from here on a tick must not hold up the main loop and with it the
  // other requests.
  g_socket_set_blocking(socket, FALSE);
  // The body is copied, because the answer passed in may be gone before the last byte is sent.
  g_timeout_add(intervalMs, &Trickling::step, new Trickling{socket, stream, body});
}

// Lets a test look into the server and steer it. These requests skip the route table, the faults
// and the ledger's counting, so watching the server does not alter what is watched.
void PlatformServer::control(SoupServerMessage* msg, const std::string& path) {
  if (!isLoopbackPeer(soup_server_message_get_remote_address(msg))) {
    send(msg, errorReply(403, "the control path answers only loopback peers"));
    return;
  }
  // A loopback peer may still be a browser: a page's request carries an Origin, and a name that
  // was rebound to 127.0.0.1 shows in the Host. Only requests naming this address itself pass.
  SoupMessageHeaders* headers = soup_server_message_get_request_headers(msg);
  const char* host = soup_message_headers_get_one(headers, "Host");
  if (soup_message_headers_get_one(headers, "Origin") || !host || _baseUrl != std::string("http://") + host) {
    send(msg, errorReply(403, "the control path answers only requests to its own address, without an Origin"));
    return;
  }
  const std::string method = soup_server_message_get_method(msg);
  // Drops the prefix and its slash: "__control/faults" becomes "faults". The bare prefix gives an
  // empty name and ends at the 404 below.
  const std::string what = path.size() > kControlPrefix.size() ? path.substr(kControlPrefix.size() + 1) : "";
  auto reply = [&](const json::value& v) { send(msg, Reply::json(v)); };
  try {
    if (method == "GET" && what == "counters") return reply(_ledger.counters());
    if (method == "GET" && what == "writes") return reply(_ledger.writes());
    if (method == "GET" && what == "documents") return reply(_world.changedDocuments());
    if (method == "GET" && what == "faults") return reply(_faults.toJson());
    if (method == "GET" && what == "routes") {
      json::array list;
      for (const auto& r : _routes.routes())
        list.push_back(json::object{{"name", r.name},
                                    {"method", r.method},
                                    {"pattern", r.pattern},
                                    {"access", accessName(r.access)},
                                    {"result", r.result}});
      return reply(list);
    }
    if (method == "POST" && what == "faults") {
      const json::value fields = parseJson(requestBody(msg));
      if (!fields.is_object()) throw std::invalid_argument("a fault is a JSON object");
      Fault fault = parseFault(fields.as_object());
      // A misspelt route name is refused here, since a fault under it would never match a request.
      // "*" is accepted without a lookup.
      if (fault.route != "*" && !_routes.named(fault.route)) throw std::invalid_argument("no route named " + fault.route);
      _faults.set(std::move(fault));
      return reply(_faults.toJson());
    }
    if (method == "DELETE" && what == "faults") {
      _faults.clearAll();
      return reply(_faults.toJson());
    }
    if (method == "DELETE" && what.rfind("faults/", 0) == 0) {
      _faults.clear(what.substr(7));
      return reply(_faults.toJson());
    }
    if (method == "GET" && what == "sockets") return reply(_sockets.state());
    if (method == "POST" && what.rfind("sockets/", 0) == 0) {
      // sockets/<name>/push sends the body as one frame; sockets/<name>/close takes {"code": n}.
      const std::string rest = what.substr(8);
      const std::size_t slash = rest.find('/');
      const std::string name = rest.substr(0, slash);
      const std::string action = slash == std::string::npos ? "" : rest.substr(slash + 1);
      if (!SocketHub::known(name)) throw std::invalid_argument("no socket named " + name);
      if (action == "push") return reply(json::object{{"sent", _sockets.push(name, requestBody(msg))}});
      if (action == "close") {
        const std::string body = requestBody(msg);
        // An empty body, or one without an integer code, closes with 1000, the normal closure of
        // WebSocket.
        std::int64_t code = 1000;
        if (!body.empty()) {
          const json::value fields = parseJson(body);
          if (const json::value* c = fields.is_object() ? fields.get_object().if_contains("code") : nullptr;
              c && c->is_int64())
            code = c->get_int64();
        }
        // Checked before the cast below, which would otherwise wrap a large number into a
        // different code.
        if (code < 1000 || code > 4999) throw std::invalid_argument("a close code lies between 1000 and 4999");
        return reply(json::object{{"closed", _sockets.closeAll(name, static_cast<unsigned short>(code))}});
      }
      throw std::invalid_argument("no socket action " + action);
    }
    if (method == "POST" && what.rfind("voting/rounds/", 0) == 0) {
      // voting/rounds/<id>/advance moves the round on; voting/rounds/<id>/answers adds a classmate's.
      const std::string rest = what.substr(14);
      const std::size_t slash = rest.find('/');
      // For "voting/rounds/r1/advance" the rest is "r1/advance", so the id is "r1" and the action
      // "advance".
      const std::string id = rest.substr(0, slash);
      const std::string action = slash == std::string::npos ? "" : rest.substr(slash + 1);
      json::object round;
      if (action == "advance") {
        round = advanceVotingRound(_world, id);
      } else if (action == "answers") {
        const json::value fields = parseJson(requestBody(msg));
        if (!fields.is_object()) throw std::invalid_argument("an answer set is a JSON object");
        round = addVotingClassmateAnswers(_world, id, fields.as_object());
      } else {
        throw std::invalid_argument("no voting action " + action);
      }
      // This change bypasses process, which saves after a write, so it has to be saved here.
      if (_stateFile) saveState();
      return reply(round);
    }
    if (method == "POST" && what == "reset") {
      _sockets.reset();
      _world.reset();
      _ledger.reset();
      _faults.clearAll();
      // Dropped as well, so that no answer built before the reset can be served after it.
      _rendered.clear();
      // Without this a restart would bring back the state from before the reset.
      if (_stateFile) saveState();
      return reply(_ledger.counters());
    }
    send(msg, errorReply(404, "no such control: " + method + " " + what));
  } catch (const std::exception& e) {
    send(msg, errorReply(400, e.what()));
  }
}

// Writes the changed documents and the ledger, under the keys the constructor reads back. Faults
// and open sockets are not part of it and do not survive a restart.
void PlatformServer::saveState() {
  const json::object state{{"version", 1}, {"documents", _world.changedDocuments()}, {"ledger", _ledger.state()}};
  const std::string text = writeJson(state);
  GError* error = nullptr;
  // g_file_set_contents writes a temporary file beside the target and renames it over, so a
  // reader never sees half a state.
  // Private: it holds what clients wrote, tokens and ticket codes among it.
  if (!g_file_set_contents_full(_stateFile->c_str(), text.data(), static_cast<gssize>(text.size()),
                                G_FILE_SET_CONTENTS_CONSISTENT, 0600, &error)) {
    // A failed write is only logged: the request is still answered, and the server goes on with
    // its state in memory.
    g_warning("cannot write the state file %s: %s", _stateFile->c_str(), error->message);
    g_error_free(error);
  }
}

}  // namespace platform_server
