// The QR hand-off card's state: the code shown (the encoded hand-off token of the last
// "hello") and the preview of the account a phone has scanned it with; a confirmed hand-off
// stores the token and leaves for the data fetcher.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/async/change_notifier.h"
#include "platform/async/subscription.h"
#include "platform/async/task.h"
#include "utils/network/websockets/handoff_socket.h"

namespace sign_in {

struct HandoffPreview {
  std::string firstname;
  std::string surname;
  std::optional<std::string> profilePictureUrl;
  std::string fullName() const { return firstname + " " + surname; }
  bool operator==(const HandoffPreview&) const = default;
};

class QrHandoffController : public async::ChangeNotifier {
 public:
  enum class Look { waiting, codeShown, preview };

  // `signedIn` stores the token and opens the data fetcher.
  explicit QrHandoffController(std::function<void(std::string authToken)> signedIn);
  ~QrHandoffController();

  const std::optional<std::string>& qrText() const { return _qrText; }
  const std::optional<HandoffPreview>& preview() const { return _preview; }
  Look look() const;

  // One message of the hand-off socket. Frames are logged by their type only: the hand-off
  // token and the authentication token never reach the log.
  void handle(const websockets::WebsocketMessage& message);

  // The card came in: listen to the socket, then close any old connection and open a new one
  // to `apiBase`'s hand-off path.
  async::Task<void> show(std::string apiBase);
  // The card went away: the connection closes, no reconnect follows.
  async::Task<void> hide();
  // "Abbrechen" on the preview: a new connection, so a new token and a new code follow.
  async::Task<void> restart();

 private:
  async::Task<void> _reset();
  void _enable();

  std::function<void(std::string)> _signedIn;
  std::optional<std::string> _qrText;
  std::optional<HandoffPreview> _preview;
  std::string _apiBase;
  async::Subscription _subscription;
};

}  // namespace sign_in
