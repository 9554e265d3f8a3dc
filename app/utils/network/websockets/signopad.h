// The client of the local signature-pad service: a secure web socket on the loopback address
// that opens the pad, starts a signature, reports the pen points and hands back the image.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/async/task.h"

namespace websockets {

struct PadPoint {
  double x = 0;
  double y = 0;
  bool operator==(const PadPoint&) const = default;
};

struct SignopadSettings {
  // The service listens on 127.0.0.1 at this port.
  int port = 49494;
  // A PEM file with the service's own certificate: the only certificate trusted for the pad,
  // and for nothing else. Empty: the system's trust store, which a self-signed service fails.
  std::string certificateFile;
  // The most points one signature keeps; later points of it are dropped. The pad sends as many as
  // it likes, and a signature of a minute at the pad's rate stays well below this.
  std::size_t maxPointsPerSignature = 20000;
};

// Static state polled by the signature view. Everything runs on the main thread; no failure
// reaches the caller: it is logged (by command name only, never with names or images) and
// leaves the client disconnected.
class Signopad {
 public:
  static inline bool isConnected = false;
  static inline bool padConnected = false;
  static inline std::optional<std::vector<std::uint8_t>> signatureImage;
  static inline std::optional<double> dialogWidth;
  static inline std::optional<double> dialogHeight;
  static inline std::optional<double> displayHeight;
  static inline std::optional<double> xResolution;
  static inline std::optional<double> yResolution;
  // The points of the current signature in the order received, the signing area's top at y 0.
  static inline std::vector<PadPoint> paintedPoints;

  static SignopadSettings& settings();

  // Whether the service answers on its port at all: a connection is opened and closed again at
  // once, nothing is sent. False when nothing listens there or it does not answer within a
  // second. It leaves the client's state alone.
  static async::Task<bool> serviceAnswers();
  // Starts the connection unless one is started; returns before the handshake finished.
  static async::Task<void> connect();
  static async::Task<void> openPad();
  static async::Task<void> startSignature(std::string caption);
  // Empties paintedPoints first.
  static async::Task<void> retrySignature();
  static async::Task<void> getImage();
  // The cancel command, then closePad.
  static async::Task<void> cancelSignature();
  // Confirm, the image request 100 ms later, closePad 200 ms after that.
  static async::Task<void> confirmSignature();
  // The close command, 100 ms for it to leave, then the connection ends.
  static async::Task<void> closePad();
  // Sends the text while connected; otherwise logs "Not connected to WebSocket!".
  static void sendMessage(const std::string& text);

  // Drops the connection, the running flows and the state (the flows read the test's clock).
  static void resetForTesting();
};

}  // namespace websockets
