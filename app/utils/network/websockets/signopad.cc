/*
 * Drives a signature pad through a web-socket service on the local machine, with JSON commands.
 * `connect` comes first; commands then leave through sendMessage, and frames arrive in onText,
 * which offers them to handleAnswer and then handleEvent. Answers fill the static sizes and the
 * image of Signopad; events add points or start the flow of a pressed button. openPad has to be
 * answered before points count, because their shift needs the sizes. closePad ends the connection,
 * so the next signature needs a new `connect`.
 */
#include "utils/network/websockets/signopad.h"

#include <gio/gio.h>
#include <glib.h>

#include <boost/json.hpp>

#include <charconv>
#include <chrono>
#include <cmath>
#include <stdexcept>

#include "platform/async/one_shot.h"
#include "platform/async/timer.h"
#include "platform/json/json.h"
#include "platform/websocket/web_socket_channel.h"
#include "ui/log/logger.h"

namespace websockets {

namespace {

namespace bj = boost::json;
using namespace std::chrono_literals;

// A signature image as Base64 text stays well below this.
constexpr std::size_t kMaxPadFrameBytes = 8 << 20;

const ui::Logger& logger() {
  static const ui::Logger log("Signopad");
  return log;
}

struct Connection {
  std::unique_ptr<websocket::WebSocketChannel> channel;
  // Raised by connect and by closePad; a handler acts only while its own number is current. A
  // channel opened as 1 and closed by closePad, which makes it 2, reports its end to nobody.
  std::uint64_t generation = 0;
  std::vector<std::unique_ptr<websocket::WebSocketChannel>> retired;
  async::PendingCall dropRetired;
  std::vector<async::Task<void>> flows;
};

std::unique_ptr<Connection>& connectionSlot() {
  static std::unique_ptr<Connection> connection;
  return connection;
}

Connection& connection() {
  if (!connectionSlot()) connectionSlot() = std::make_unique<Connection>();
  return *connectionSlot();
}

// Called from the channel's own handlers, so the channel must not be destroyed here; it is parked
// and dropped on a later turn.
void retireChannel() {
  Connection& c = connection();
  if (!c.channel) return;
  c.retired.push_back(std::move(c.channel));
  c.dropRetired.schedule([] { connection().retired.clear(); });
}

// Sizes, points and image stay, so the signature can still be read after the pad is closed.
void disconnected() {
  Signopad::isConnected = false;
  Signopad::padConnected = false;
}

// Flows the pad itself starts (its buttons) run on their own; they are kept so that a reset
// ends them.
void startFlow(async::Task<void> flow) {
  auto& flows = connection().flows;
  std::erase_if(flows, [](const async::Task<void>& task) { return task.done(); });
  flows.push_back(std::move(flow));
  flows.back().start();
}

bj::object command(const char* name) { return bj::object{{"TOKEN_TYPE", "TOKEN_TYPE_REQUEST"}, {"TOKEN_CMD", name}}; }

void sendCommand(const bj::object& body) { Signopad::sendMessage(json::write(body)); }

// The name a frame is logged by: its command or the command it answers; never its parameters.
std::string frameName(const bj::object& frame) {
  for (const char* key : {"TOKEN_CMD", "TOKEN_CMD_ORIGIN"})
    if (const bj::value* v = frame.if_contains(key); v && v->is_string()) return std::string(v->get_string());
  return "a frame without a command";
}

// Takes text only, and all of it: "12.5" gives 12.5, while "12.5 mm", an empty text and a JSON
// number throw. std::from_chars reads a point as the decimal sign in every locale; it also accepts
// "inf" and "nan", hence the isfinite test.
double decimal(const bj::object& object, const char* key) {
  const bj::value* v = object.if_contains(key);
  if (!v || !v->is_string()) throw std::runtime_error(std::string(key) + " is no text");
  const std::string_view text = v->get_string();
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
    throw std::runtime_error(std::string(key) + " holds no decimal number");
  return value;
}

// Needed because g_base64_decode skips foreign characters instead of failing. Padding may fill
// only the last two places and nothing else may follow it: "QUI=" and "QQ==" pass, "Q===" fails at
// its second character and "QQ=Q" at its last.
bool isStandardBase64(std::string_view text) {
  if (text.size() % 4 != 0) return false;
  std::size_t padding = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '=') {
      if (i + 2 < text.size()) return false;
      ++padding;
      continue;
    }
    if (padding > 0) return false;
    if (!g_ascii_isalnum(c) && c != '+' && c != '/') return false;
  }
  return true;
}

// Handles replies, told by the command they name as their origin; other frames change nothing
// here. Values are checked before they are stored, so a reply that throws leaves the earlier state
// as it was.
void handleAnswer(const bj::object& frame) {
  const bj::value* origin = frame.if_contains("TOKEN_CMD_ORIGIN");
  if (!origin || !origin->is_string()) return;
  const std::string_view name = origin->get_string();
  if (name == "TOKEN_CMD_SEARCH_FOR_PADS") {
    const bj::value* pads = frame.if_contains("TOKEN_PARAM_CONNECTED_PADS");
    Signopad::padConnected = pads && !pads->is_null();
  } else if (name == "TOKEN_CMD_OPEN_PAD") {
    // All five or none: a pad that reports half its sizes must not mix with the last pad's.
    const double width = decimal(frame, "TOKEN_PARAM_PAD_DIALOG_WIDTH");
    const double height = decimal(frame, "TOKEN_PARAM_PAD_DIALOG_HEIGHT");
    const double display = decimal(frame, "TOKEN_PARAM_PAD_DISPLAY_HEIGHT");
    const double x = decimal(frame, "TOKEN_PARAM_PAD_X_RESOLUTION");
    const double y = decimal(frame, "TOKEN_PARAM_PAD_Y_RESOLUTION");
    Signopad::dialogWidth = width;
    Signopad::dialogHeight = height;
    Signopad::displayHeight = display;
    Signopad::xResolution = x;
    Signopad::yResolution = y;
  } else if (name == "TOKEN_CMD_SIGNATURE_IMAGE") {
    const bj::value* file = frame.if_contains("TOKEN_PARAM_FILE");
    if (!file || !file->is_string() || !isStandardBase64(file->get_string()))
      throw std::runtime_error("TOKEN_PARAM_FILE holds no Base64 text");
    const std::string text(file->get_string());
    gsize size = 0;
    guchar* bytes = g_base64_decode(text.c_str(), &size);
    Signopad::signatureImage = std::vector<std::uint8_t>(bytes, bytes + size);
    g_free(bytes);
  }
}

// Handles what the pad sends unasked. The buttons start coroutines, because a channel handler
// cannot wait for the pauses between their commands.
void handleEvent(const bj::object& frame) {
  const bj::value* type = frame.if_contains("TOKEN_TYPE");
  if (!type || !type->is_string() || type->get_string() != "TOKEN_TYPE_SEND") return;
  const bj::value* cmd = frame.if_contains("TOKEN_CMD");
  if (!cmd || !cmd->is_string()) return;
  const std::string_view name = cmd->get_string();
  if (name == "TOKEN_CMD_SIGNATURE_POINT") {
    const bj::value* point = frame.if_contains("TOKEN_PARAM_POINT");
    if (!point || !point->is_object()) throw std::runtime_error("TOKEN_PARAM_POINT is no object");
    const double x = decimal(point->get_object(), "x");
    const double y = decimal(point->get_object(), "y");
    if (!Signopad::yResolution || !Signopad::dialogHeight || !Signopad::displayHeight || *Signopad::displayHeight == 0)
      throw std::runtime_error("a point before the pad reported its sizes");
    // Example: resolution 1000, dialog height 60 and display height 80 give an area of 60 / 80 *
    // 1000 = 750 units, so the shift is 250 and a point at y 400 is kept at 150. Above the area y
    // turns negative; x is not shifted.
    const double yResolution = *Signopad::yResolution;
    // The pad counts y over its whole display; the signing area is its lower part.
    const double shift = yResolution - *Signopad::dialogHeight / *Signopad::displayHeight * yResolution;
    // A full signature drops the points beyond its limit: the pad decides how many it sends.
    if (Signopad::paintedPoints.size() >= Signopad::settings().maxPointsPerSignature) return;
    Signopad::paintedPoints.push_back(PadPoint{x, y - shift});
  } else if (name == "TOKEN_CMD_SIGNATURE_CANCEL") {
    startFlow(Signopad::cancelSignature());
  } else if (name == "TOKEN_CMD_SIGNATURE_CONFIRM") {
    startFlow(Signopad::confirmSignature());
  } else if (name == "TOKEN_CMD_SIGNATURE_RETRY") {
    startFlow(Signopad::retrySignature());
  }
}

void onText(const std::string& text) {
  bj::value frame;
  try {
    frame = json::parse(text);
  } catch (const std::exception& e) {
    logger().debug(std::string("Received a frame that is no JSON: ") + e.what());
    return;
  }
  const bj::object* object = frame.if_object();
  if (!object) {
    logger().debug(std::string("Received a frame that is no object but ") + json::kindName(frame));
    return;
  }
  logger().debug("Received: " + frameName(*object));
  // One try for both: a reply that throws is not offered to handleEvent. The connection goes on
  // after a dropped frame.
  try {
    handleAnswer(*object);
    handleEvent(*object);
  } catch (const std::exception& e) {
    logger().debug("Dropped " + frameName(*object) + ": " + e.what());
  }
}

}  // namespace

namespace {

// Shared by the waiting coroutine and the GLib callback, so the callback still has valid memory if
// the coroutine is gone first.
struct ServiceProbe {
  std::shared_ptr<async::OneShot> done = std::make_shared<async::OneShot>();
  bool answered = false;
};

void serviceProbed(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<std::shared_ptr<ServiceProbe>> probe(static_cast<std::shared_ptr<ServiceProbe>*>(data));
  GError* error = nullptr;
  GSocketConnection* connection = g_socket_client_connect_to_host_finish(G_SOCKET_CLIENT(source), result, &error);
  if (error) g_error_free(error);
  (*probe)->answered = connection != nullptr;
  if (connection) {
    g_io_stream_close(G_IO_STREAM(connection), nullptr, nullptr);
    g_object_unref(connection);
  }
  auto done = (*probe)->done;
  // Comes last: the waiter reads `answered` after this, so it has to be set already.
  done->fire();
}

}  // namespace

// Tells only whether something accepts a TCP connection on the port within the one-second timeout;
// no TLS or web-socket handshake is made and no pad is looked for.
async::Task<bool> Signopad::serviceAnswers() {
  auto probe = std::make_shared<ServiceProbe>();
  GSocketClient* client = g_socket_client_new();
  g_socket_client_set_timeout(client, 1);
  // The running connect holds the client.
  g_socket_client_connect_to_host_async(client, "127.0.0.1", static_cast<guint16>(settings().port), nullptr, serviceProbed,
                                        new std::shared_ptr<ServiceProbe>(probe));
  g_object_unref(client);
  co_await async::untilFired(probe->done);
  co_return probe->answered;
}

SignopadSettings& Signopad::settings() {
  static SignopadSettings settings;
  return settings;
}

// Completes without waiting for the service: isConnected is true once the channel object exists,
// and a failure reported later by onError or onDone clears it. While connected, a further call
// does nothing.
async::Task<void> Signopad::connect() {
  if (isConnected) co_return;
  Connection& c = connection();
  try {
    const std::uint64_t generation = ++c.generation;
    websocket::ChannelHandlers handlers;
    handlers.onText = [generation](const std::string& text) {
      if (connection().generation == generation) onText(text);
    };
    handlers.onDone = [generation] {
      if (connection().generation != generation) return;
      logger().debug("WebSocket connection closed.");
      disconnected();
      retireChannel();
    };
    handlers.onError = [generation](const std::string& error) {
      if (connection().generation != generation) return;
      logger().debug("WebSocket error: " + error);
      disconnected();
      retireChannel();
    };
    websocket::ChannelOptions options;
    options.maxFrameBytes = kMaxPadFrameBytes;
    options.trustedCertificateFile = settings().certificateFile;
    auto channel = websocket::WebSocketChannel::open("wss://127.0.0.1:" + std::to_string(settings().port),
                                                     std::move(options), std::move(handlers));
    retireChannel();
    c.channel = std::move(channel);
    isConnected = true;
    // Cleared here rather than in closePad, so the last signature stays readable until the next
    // connection.
    signatureImage.reset();
    paintedPoints = {};
  } catch (const std::exception& e) {
    logger().debug(std::string("WebSocket connection failed! ") + e.what());
    disconnected();
  }
}

// Without a connection the call logs that and returns, so a flow runs on to closePad even after a
// loss.
void Signopad::sendMessage(const std::string& text) {
  Connection& c = connection();
  if (!isConnected || !c.channel) {
    logger().debug("Not connected to WebSocket!");
    return;
  }
  std::string name = "a frame";
  try {
    const bj::value frame = json::parse(text);
    if (frame.is_object()) name = frameName(frame.get_object());
  } catch (const json::ParseError&) {
    // Only the log line's name: a text that is no JSON is still sent, as "a frame".
  }
  try {
    c.channel->sendText(text);
    logger().debug("Sent: " + name);
  } catch (const std::exception& e) {
    logger().debug("Not sent: " + name + ": " + e.what());
  }
}

// Ends when the command is sent; the sizes arrive later through handleAnswer, and points are
// refused until they have.
async::Task<void> Signopad::openPad() {
  bj::object body = command("TOKEN_CMD_OPEN_PAD");
  body["TOKEN_PARAM_PAD_INDEX"] = 0;
  sendCommand(body);
  co_return;
}

async::Task<void> Signopad::startSignature(std::string caption) {
  bj::object body = command("TOKEN_CMD_SIGNATURE_START");
  body["TOKEN_PARAM_PAD_ENCRYPTION"] = "FALSE";
  body["TOKEN_PARAM_FIELD_NAME"] = "Unterschrift";
  body["TOKEN_PARAM_CUSTOM_TEXT"] = caption;
  sendCommand(body);
  co_return;
}

async::Task<void> Signopad::retrySignature() {
  // Emptied before the command goes out, so points that follow it start a new signature.
  paintedPoints = {};
  sendCommand(command("TOKEN_CMD_SIGNATURE_RETRY"));
  co_return;
}

async::Task<void> Signopad::getImage() {
  bj::object body = command("TOKEN_CMD_SIGNATURE_IMAGE");
  body["TOKEN_PARAM_FILE_TYPE"] = 1;
  body["TOKEN_PARAM_PEN_WIDTH"] = 5;
  sendCommand(body);
  co_return;
}

async::Task<void> Signopad::cancelSignature() {
  sendCommand(command("TOKEN_CMD_SIGNATURE_CANCEL"));
  co_await closePad();
}

// No answer is awaited, only fixed pauses. After the image request come 200 ms here and 100 ms in
// closePad, so the image has about 300 ms to arrive; then closePad raises the generation and a
// late one is ignored.
async::Task<void> Signopad::confirmSignature() {
  sendCommand(command("TOKEN_CMD_SIGNATURE_CONFIRM"));
  co_await async::sleepFor(100ms);
  co_await getImage();
  co_await async::sleepFor(200ms);
  co_await closePad();
}

async::Task<void> Signopad::closePad() {
  bj::object body = command("TOKEN_CMD_CLOSE_PAD");
  body["TOKEN_PARAM_PAD_INDEX"] = 0;
  sendCommand(body);
  co_await async::sleepFor(100ms);
  Connection& c = connection();
  // Moved into the coroutine, which keeps it alive until its end; a connect made meanwhile can
  // store its own channel.
  std::unique_ptr<websocket::WebSocketChannel> channel = std::move(c.channel);
  ++c.generation;  // the end of this connection is ours, not a loss to report
  disconnected();
  if (!channel) co_return;
  channel->close();
  co_await channel->whenEnded();
}

// Destroys the channel and the flows with the slot; the next use makes a new one. The settings
// stay.
void Signopad::resetForTesting() {
  connectionSlot().reset();
  disconnected();
  signatureImage.reset();
  dialogWidth.reset();
  dialogHeight.reset();
  displayHeight.reset();
  xResolution.reset();
  yResolution.reset();
  paintedPoints = {};
}

}  // namespace websockets
