/*
 * Turns the messages of the hand-off socket into the state the card draws. Showing the card
 * subscribes to the socket, clears the state, closes the old connection and opens a new one; a
 * "hello" then brings the code, and later messages set or clear the preview or pass on the token.
 * Restarting reuses the address stored by show, so show has to come first.
 */
#include "screens/sign_in/qr_handoff_controller.h"

#include "screens/sign_in/qr_code_codec.h"
#include "ui/log/logger.h"
#include "utils/network/websockets/reconnecting_socket.h"

namespace sign_in {

namespace {

const ui::Logger kQrHandoffControllerLog("qr_handoff");

// A text field of the payload; absent (or not a text) reads as empty.
std::string textOf(const boost::json::object& payload, const char* key) {
  if (auto* value = payload.if_contains(key); value && value->is_string()) return std::string(value->as_string());
  return {};
}

// Missing names read as empty, so even an empty object gives a preview; the picture stays unset
// unless its field is a text.
std::optional<HandoffPreview> previewOf(const boost::json::object& payload) {
  HandoffPreview preview{textOf(payload, "firstname"), textOf(payload, "surname"), std::nullopt};
  if (auto* url = payload.if_contains("profile_picture_url"); url && url->is_string())
    preview.profilePictureUrl = std::string(url->as_string());
  return preview;
}

}  // namespace

QrHandoffController::QrHandoffController(std::function<void(std::string)> signedIn) : _signedIn(std::move(signedIn)) {}

QrHandoffController::~QrHandoffController() = default;

QrHandoffController::Look QrHandoffController::look() const {
  // The code text stays set after a scan, so the preview has to be asked first.
  if (_preview) return Look::preview;
  return _qrText ? Look::codeShown : Look::waiting;
}

void QrHandoffController::handle(const websockets::WebsocketMessage& message) {
  kQrHandoffControllerLog.debug(message.type);
  const auto& payload = message.payload;
  if (message.type == "hello") {
    _qrText = QrCodeCodec::handoff().encode(textOf(payload, "token"));
    // A "hello" starts afresh: the old preview goes, unless the same message carries a new one as
    // an object.
    _preview.reset();
    if (auto* preview = payload.if_contains("login_preview"); preview && preview->is_object())
      _preview = previewOf(preview->as_object());
    notifyListeners();
  } else if (message.type == "login_preview") {
    _preview = previewOf(payload);
    notifyListeners();
  } else if (message.type == "clear_login_preview") {
    _preview.reset();
    notifyListeners();
  } else if (message.type == "login_confirmed") {
    std::string token = textOf(payload, "auth_token");
    // An empty token is no sign-in: storing it would only lead the fetcher into a refused start.
    if (token.empty()) {
      kQrHandoffControllerLog.warning("login_confirmed without an auth_token ignored");
      return;
    }
    // No state changes and no listener is told here; leaving the screen is up to the callback.
    if (_signedIn) _signedIn(std::move(token));
  }
}

async::Task<void> QrHandoffController::show(std::string apiBase) {
  _apiBase = std::move(apiBase);
  // Subscribed before _enable opens the connection, so that its first "hello" finds a listener.
  _subscription = websockets::HandoffSocket::messageStream().listenChanges(
      [this](const websockets::WebsocketMessage& message) { handle(message); });
  co_await _reset();
  _enable();
}

async::Task<void> QrHandoffController::hide() {
  // Cancelled before the wait, so messages that arrive while the socket closes no longer reach
  // handle. Code and preview stay set until the next _reset.
  _subscription.cancel();
  co_await websockets::HandoffSocket::disable();
}

async::Task<void> QrHandoffController::restart() {
  co_await _reset();
  _enable();
}

async::Task<void> QrHandoffController::_reset() {
  _qrText.reset();
  _preview.reset();
  // Told before the wait, so the card shows its spinner at once and not only after the old
  // connection has closed.
  notifyListeners();
  co_await websockets::HandoffSocket::disable();
}

void QrHandoffController::_enable() {
  // Only the scheme changes (https → wss, http → ws); the rest of the address stays as written.
  websockets::HandoffSocket::enable(websockets::socketAddress(_apiBase, ""));
}

}  // namespace sign_in
