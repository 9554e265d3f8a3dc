// The signature-pad client against a fake pad service on 127.0.0.1 with a certificate made for
// the test; time moves on a ManualClock.

#include "utils/network/websockets/signopad.h"

#include <glib/gstdio.h>
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "fake_pad.h"
#include "local_http_server.h"
#include "server_process.h"
#include "socket_test_support.h"

namespace {

using namespace std::chrono_literals;
using websockets::PadPoint;
using websockets::Signopad;
namespace bj = boost::json;

// Runs the static Signopad client against a FakePad in the same process, so the main loop that the
// test pumps serves both sides. A test connects, opens the pad, sends pad events and then checks
// the client's static fields and the commands the pad recorded. The pad must have reported its
// sizes before points are accepted, so most tests begin with openPad. Because pad and client share
// the manual clock, the times between commands can be compared exactly. Settings are static too,
// and TearDown puts them back to their defaults.
class SignopadTest : public socket_test::SocketFixture {
 protected:
  void SetUp() override {
    SocketFixture::SetUp();
    // The X characters are replaced to give a new directory for each test. The name returned is
    // allocated and has to be freed after copying.
    gchar* dir = g_dir_make_tmp("signopad-XXXXXX", nullptr);
    _dir = dir;
    g_free(dir);
    // The pad is a member and already listens when SetUp runs, so its port is known here.
    Signopad::settings().port = pad.port();
    Signopad::settings().certificateFile = certificate.writeCertificate(_dir, "pad.pem");
  }
  void TearDown() override {
    SocketFixture::TearDown();
    Signopad::settings() = {};
    // A directory must be empty to be removed, so the files go first. Only one test writes the
    // second file; elsewhere its removal fails and the result is ignored.
    g_remove((_dir + "/pad.pem").c_str());
    g_remove((_dir + "/other.pem").c_str());
    g_rmdir(_dir.c_str());
  }
  void resetSockets() override { Signopad::resetForTesting(); }

  // Connects and opens the pad, until its sizes are known.
  void openPad() {
    // connect only starts the connection, and openPad does not wait for the answer. The sizes show
    // that the answer was read. A failing ASSERT here leaves this helper, not the test that called
    // it.
    async::runUntilDone(Signopad::connect());
    async::runUntilDone(Signopad::openPad());
    ASSERT_TRUE(socket_test::pumpUntil([] { return Signopad::yResolution.has_value(); })) << log->all();
  }
  // The count is the total since the pad was made, so the opening command is number one.
  bool padReceived(std::size_t count) {
    return socket_test::pumpUntil([&] { return pad.commands().size() >= count; });
  }

  // Made once and shared by the tests of this class, which saves a new key for each.
  static inline const socket_test::TestCertificate certificate = socket_test::TestCertificate::make("signature pad");
  // Built from the shared certificate and the base class's clock, both of which exist before this
  // member.
  socket_test::FakePad pad{certificate, clock, server_test::tinyPng()};
  std::string _dir;
};

TEST_F(SignopadTest, aSessionRunsFromOpeningThePadToTheSignatureImage) {
  async::runUntilDone(Signopad::connect());
  EXPECT_TRUE(Signopad::isConnected);  // as soon as the connection is started
  // Connecting again while connected must not open another connection; the pad's count of 1 below
  // shows this.
  async::runUntilDone(Signopad::connect());
  async::runUntilDone(Signopad::openPad());
  ASSERT_TRUE(socket_test::pumpUntil([] { return Signopad::yResolution.has_value(); })) << log->all();
  EXPECT_EQ(pad.connections(), 1);
  EXPECT_EQ(Signopad::dialogWidth, 800.0);
  EXPECT_EQ(Signopad::dialogHeight, 300.0);
  EXPECT_EQ(Signopad::displayHeight, 600.0);
  EXPECT_EQ(Signopad::xResolution, 2000.0);

  async::runUntilDone(Signopad::startSignature("Unterschrift von Anna Huber"));
  ASSERT_TRUE(padReceived(2));
  const bj::object& start = pad.commands().at(1).body;
  std::vector<std::string> keys;
  for (const auto& [key, value] : start) keys.emplace_back(key);
  // Comparing JSON objects ignores the order of their keys, so the order is checked here on its
  // own.
  EXPECT_EQ(keys, (std::vector<std::string>{"TOKEN_TYPE", "TOKEN_CMD", "TOKEN_PARAM_PAD_ENCRYPTION",
                                            "TOKEN_PARAM_FIELD_NAME", "TOKEN_PARAM_CUSTOM_TEXT"}));
  EXPECT_EQ(start, bj::parse(R"({"TOKEN_TYPE": "TOKEN_TYPE_REQUEST", "TOKEN_CMD": "TOKEN_CMD_SIGNATURE_START",
      "TOKEN_PARAM_PAD_ENCRYPTION": "FALSE", "TOKEN_PARAM_FIELD_NAME": "Unterschrift",
      "TOKEN_PARAM_CUSTOM_TEXT": "Unterschrift von Anna Huber"})"));

  // The pad's y axis is shifted so that the signing area starts at 0.
  pad.event("TOKEN_CMD_SIGNATURE_POINT", {{"TOKEN_PARAM_POINT", {{"x", "100"}, {"y", "700"}}}});
  ASSERT_TRUE(socket_test::pumpUntil([] { return Signopad::paintedPoints.size() == 1; }));
  // With the sizes this pad reports the shift is 500, so y 700 becomes 200 while x stays 100.
  EXPECT_EQ(Signopad::paintedPoints[0], (PadPoint{100, 200}));

  // Retry on the pad empties the points and is sent back to the service.
  pad.event("TOKEN_CMD_SIGNATURE_RETRY");
  // The third command is the client's own retry frame, sent in reply to the pad's event.
  ASSERT_TRUE(padReceived(3));
  EXPECT_EQ(pad.commands().at(2).name(), "TOKEN_CMD_SIGNATURE_RETRY");
  EXPECT_TRUE(Signopad::paintedPoints.empty());
  pad.event("TOKEN_CMD_SIGNATURE_POINT", {{"TOKEN_PARAM_POINT", {{"x", "12.5"}, {"y", "520.25"}}}});
  ASSERT_TRUE(socket_test::pumpUntil([] { return Signopad::paintedPoints.size() == 1; }));
  // Coordinates arrive as text and keep their fractions: 520.25 - 500 = 20.25.
  EXPECT_EQ(Signopad::paintedPoints[0], (PadPoint{12.5, 20.25}));

  // Confirm on the pad: confirm, the image 100 ms later, closing 200 ms after that.
  pad.event("TOKEN_CMD_SIGNATURE_CONFIRM");
  ASSERT_TRUE(padReceived(4));
  // Taken from the pad's record. The clock moves only by hand, so the later differences come out
  // exact.
  const async::MonotonicTime confirmed = pad.commands().at(3).at;
  EXPECT_EQ(pad.commands().at(3).name(), "TOKEN_CMD_SIGNATURE_CONFIRM");
  clock.advance(99ms);
  // Runs the loop in real time while the test's clock stays at 99 ms, so an image request sent too
  // early would be seen.
  socket_test::settle(100ms);
  EXPECT_EQ(pad.commands().size(), 4u);
  clock.advance(1ms);
  ASSERT_TRUE(padReceived(5));
  EXPECT_EQ(pad.commands().at(4).body,
            bj::parse(R"({"TOKEN_TYPE": "TOKEN_TYPE_REQUEST", "TOKEN_CMD": "TOKEN_CMD_SIGNATURE_IMAGE",
      "TOKEN_PARAM_FILE_TYPE": 1, "TOKEN_PARAM_PEN_WIDTH": 5})"));
  EXPECT_EQ(pad.commands().at(4).at - confirmed, 100ms);
  // The image is waited for before the clock moves on, because the next 200 ms bring the command
  // that closes the pad.
  ASSERT_TRUE(socket_test::pumpUntil([] { return Signopad::signatureImage.has_value(); }));
  clock.advance(200ms);
  ASSERT_TRUE(padReceived(6));
  EXPECT_EQ(pad.commands().at(5).body, bj::parse(R"({"TOKEN_TYPE": "TOKEN_TYPE_REQUEST", "TOKEN_CMD": "TOKEN_CMD_CLOSE_PAD",
      "TOKEN_PARAM_PAD_INDEX": 0})"));
  // 100 ms until the image request and 200 ms more until closing.
  EXPECT_EQ(pad.commands().at(5).at - confirmed, 300ms);
  EXPECT_TRUE(Signopad::isConnected);
  // The connection outlives the closing command by 100 ms, so it ends 400 ms after the
  // confirmation.
  clock.advance(100ms);
  EXPECT_FALSE(Signopad::isConnected);
  // The client's flag changes at once, but the pad learns of the close only through the loop.
  ASSERT_TRUE(socket_test::pumpUntil([&] { return pad.openConnections() == 0; }));

  const std::string png = server_test::tinyPng();
  EXPECT_EQ(*Signopad::signatureImage, std::vector<std::uint8_t>(png.begin(), png.end()));
  // Frames are logged by their command; names and images stay out of the log.
  EXPECT_EQ(log->all().find("Anna"), std::string::npos);
  // The image travels as base64, so the log is searched for that form.
  gchar* encoded = g_base64_encode(reinterpret_cast<const guchar*>(png.data()), png.size());
  EXPECT_EQ(log->all().find(encoded), std::string::npos);
  g_free(encoded);
  EXPECT_GE(log->count("Sent: TOKEN_CMD_SIGNATURE_START"), 1u);

  // A new connection starts without the old image and points.
  async::runUntilDone(Signopad::connect());
  // Checked before waiting for the second connection: the old results go when connect is called,
  // not when the pad answers.
  EXPECT_FALSE(Signopad::signatureImage.has_value());
  EXPECT_TRUE(Signopad::paintedPoints.empty());
  ASSERT_TRUE(socket_test::pumpUntil([&] { return pad.connections() == 2; }));
}

TEST_F(SignopadTest, cancelOnThePadClosesItWithoutAnImage) {
  openPad();
  pad.event("TOKEN_CMD_SIGNATURE_CANCEL");
  // Open, cancel and close. The close follows without the clock moving, unlike after a
  // confirmation, where it waits.
  ASSERT_TRUE(padReceived(3));
  EXPECT_EQ(pad.commandNames(),
            (std::vector<std::string>{"TOKEN_CMD_OPEN_PAD", "TOKEN_CMD_SIGNATURE_CANCEL", "TOKEN_CMD_CLOSE_PAD"}));
  clock.advance(100ms);
  EXPECT_FALSE(Signopad::isConnected);
  EXPECT_FALSE(Signopad::signatureImage.has_value());
}

TEST_F(SignopadTest, theSearchAnswerSetsPadConnectedOnlyForAPresentList) {
  openPad();
  // Only null or a missing list counts as no pad. Any other value does, even text instead of a
  // list.
  const struct {
    const char* answer;
    bool connected;
  } cases[] = {
      {R"({"TOKEN_CMD_ORIGIN": "TOKEN_CMD_SEARCH_FOR_PADS", "TOKEN_PARAM_CONNECTED_PADS": [{"id": 1}]})", true},
      {R"({"TOKEN_CMD_ORIGIN": "TOKEN_CMD_SEARCH_FOR_PADS", "TOKEN_PARAM_CONNECTED_PADS": null})", false},
      {R"({"TOKEN_CMD_ORIGIN": "TOKEN_CMD_SEARCH_FOR_PADS", "TOKEN_PARAM_CONNECTED_PADS": "1"})", true},
      {R"({"TOKEN_CMD_ORIGIN": "TOKEN_CMD_SEARCH_FOR_PADS"})", false},
  };
  for (const auto& c : cases) {
    // Starts from the opposite value, so the wait cannot succeed before the answer has been read.
    Signopad::padConnected = !c.connected;
    pad.push(std::string(c.answer));
    EXPECT_TRUE(socket_test::pumpUntil([&] { return Signopad::padConnected == c.connected; })) << c.answer;
  }
}

TEST_F(SignopadTest, framesThatDoNotReadAreDroppedAndTheConnectionStays) {
  openPad();
  // The sizes have one bad width among good values, so they must be taken all together or not at
  // all. Among the points, "1e999" is too large for a double, plain numbers are refused because
  // text is expected, and one frame has no point.
  const std::string bad[] = {
      "not json",
      "[1, 2]",
      R"({"TOKEN_CMD_ORIGIN": "TOKEN_CMD_OPEN_PAD", "TOKEN_PARAM_PAD_DIALOG_WIDTH": "wide", "TOKEN_PARAM_PAD_DIALOG_HEIGHT": "1",
          "TOKEN_PARAM_PAD_DISPLAY_HEIGHT": "1", "TOKEN_PARAM_PAD_X_RESOLUTION": "1", "TOKEN_PARAM_PAD_Y_RESOLUTION": "1"})",
      R"({"TOKEN_TYPE": "TOKEN_TYPE_SEND", "TOKEN_CMD": "TOKEN_CMD_SIGNATURE_POINT", "TOKEN_PARAM_POINT": {"x": "1", "y": "1e999"}})",
      R"({"TOKEN_TYPE": "TOKEN_TYPE_SEND", "TOKEN_CMD": "TOKEN_CMD_SIGNATURE_POINT", "TOKEN_PARAM_POINT": {"x": 1, "y": 2}})",
      R"({"TOKEN_TYPE": "TOKEN_TYPE_SEND", "TOKEN_CMD": "TOKEN_CMD_SIGNATURE_POINT"})",
      R"({"TOKEN_CMD_ORIGIN": "TOKEN_CMD_SIGNATURE_IMAGE", "TOKEN_PARAM_FILE": "not*base64"})",
  };
  for (const auto& frame : bad) pad.push(frame);
  pad.event("TOKEN_CMD_SIGNATURE_POINT", {{"TOKEN_PARAM_POINT", {{"x", "3"}, {"y", "600"}}}});
  // The good point was pushed last, so its arrival means the bad frames are done. A count of
  // exactly 1 shows that none of them left a point.
  ASSERT_TRUE(socket_test::pumpUntil([] { return Signopad::paintedPoints.size() == 1; })) << log->all();
  // The half-read sizes changed nothing, the bad image left none.
  EXPECT_EQ(Signopad::dialogWidth, 800.0);
  EXPECT_EQ(Signopad::yResolution, 1000.0);
  // 600 - 500 = 100: the shift still comes from the sizes reported first.
  EXPECT_EQ(Signopad::paintedPoints[0], (PadPoint{3, 100}));
  EXPECT_FALSE(Signopad::signatureImage.has_value());
  EXPECT_TRUE(Signopad::isConnected);
  EXPECT_EQ(pad.openConnections(), 1u);
}

// The pad decides how many points it sends; one signature keeps no more than its limit, and a
// retry starts the count again.
TEST_F(SignopadTest, aSignatureKeepsNoMorePointsThanItsLimit) {
  // Set before the first point arrives; TearDown restores the default.
  Signopad::settings().maxPointsPerSignature = 5;
  openPad();
  for (int i = 0; i < 8; ++i)
    pad.event("TOKEN_CMD_SIGNATURE_POINT", {{"TOKEN_PARAM_POINT", {{"x", std::to_string(i)}, {"y", "600"}}}});
  pad.event("TOKEN_CMD_SIGNATURE_RETRY");
  // The client answers the retry only after it has read the eight points before it, so its frame
  // marks the moment when the list can be checked.
  ASSERT_TRUE(socket_test::pumpUntil([&] {
    return pad.commands().size() >= 2 && pad.commands().back().name() == "TOKEN_CMD_SIGNATURE_RETRY";
  })) << log->all();
  EXPECT_TRUE(Signopad::paintedPoints.empty());
  for (int i = 0; i < 8; ++i)
    pad.event("TOKEN_CMD_SIGNATURE_POINT", {{"TOKEN_PARAM_POINT", {{"x", std::to_string(i)}, {"y", "600"}}}});
  pad.event("TOKEN_CMD_SIGNATURE_POINT", {{"TOKEN_PARAM_POINT", {{"x", "99"}, {"y", "600"}}}});
  // Points over the limit cause no reply and no change to wait for, so the loop runs for a fixed
  // time.
  socket_test::settle(std::chrono::milliseconds(200));
  ASSERT_EQ(Signopad::paintedPoints.size(), 5u);
  // The first five are kept and later ones are dropped: x runs from 0 to 4, and neither 7 nor 99
  // pushes out an older point.
  EXPECT_EQ(Signopad::paintedPoints.back(), (PadPoint{4, 100}));
}

TEST_F(SignopadTest, aPointBeforeThePadReportedItsSizesIsDropped) {
  async::runUntilDone(Signopad::connect());
  // push reaches only connections the pad already has, so the handshake must be over on its side.
  // The pad is left unopened on purpose, which leaves the sizes unknown.
  ASSERT_TRUE(socket_test::pumpUntil([&] { return pad.openConnections() == 1; }));
  pad.event("TOKEN_CMD_SIGNATURE_POINT", {{"TOKEN_PARAM_POINT", {{"x", "1"}, {"y", "2"}}}});
  // Without sizes the shift cannot be worked out. The point is dropped with a log line, and the
  // connection stays.
  ASSERT_TRUE(socket_test::pumpUntil([&] { return log->count("Dropped TOKEN_CMD_SIGNATURE_POINT") == 1; })) << log->all();
  EXPECT_TRUE(Signopad::paintedPoints.empty());
  EXPECT_TRUE(Signopad::isConnected);
}

// The lesson pages offer the pad only where its service answers; asking sends it nothing.
TEST_F(SignopadTest, theServiceAnswersOnlyWhereItListensAndIsToldNothing) {
  EXPECT_TRUE(async::runUntilDone(Signopad::serviceAnswers()));
  // A port with no listener, so the same question now gets no answer.
  Signopad::settings().port = testing_http::closedLoopbackPort();
  EXPECT_FALSE(async::runUntilDone(Signopad::serviceAnswers()));
  // Asking must not mark the client as connected, whatever the result.
  EXPECT_FALSE(Signopad::isConnected);
  EXPECT_EQ(pad.commands().size(), 0u);
}

TEST_F(SignopadTest, withoutATrustedServiceTheClientEndsDisconnected) {
  // Names the same address but has another key, so only the trust in it differs.
  const socket_test::TestCertificate other = socket_test::TestCertificate::make("someone else");
  const struct {
    const char* what;
    std::function<void()> arrange;
    const char* logged;
  } cases[] = {
      {"a certificate other than the configured one",
       [&] { Signopad::settings().certificateFile = other.writeCertificate(_dir, "other.pem"); }, "WebSocket error: "},
      {"no configured certificate, so only the system's trust", [] { Signopad::settings().certificateFile.clear(); },
       "WebSocket error: "},
      {"no service on the port", [] { Signopad::settings().port = testing_http::closedLoopbackPort(); },
       "WebSocket error: "},
      {"a certificate file that does not exist", [&] { Signopad::settings().certificateFile = _dir + "/missing.pem"; },
       "WebSocket connection failed! "},
  };
  for (const auto& c : cases) {
    // Each case starts from working settings, and arrange then changes one of them, so the failure
    // comes from that change.
    Signopad::resetForTesting();
    Signopad::settings().port = pad.port();
    Signopad::settings().certificateFile = _dir + "/pad.pem";
    c.arrange();
    // Cleared so that the counts below belong to this case alone.
    log->lines.clear();
    async::runUntilDone(Signopad::connect());
    // The flag is set when the connection starts, so most failures show up only later, when it
    // falls back to false.
    EXPECT_TRUE(socket_test::pumpUntil([] { return !Signopad::isConnected; })) << c.what;
    EXPECT_EQ(log->count(c.logged), 1u) << c.what << "\n" << log->all();
    // Opening the pad without a connection logs a line instead of throwing.
    async::runUntilDone(Signopad::openPad());
    EXPECT_EQ(log->count("Not connected to WebSocket!"), 1u) << c.what;
  }
  // None of the cases let a command through to the pad, though two of them reach its port.
  EXPECT_EQ(pad.commands().size(), 0u);
}

}  // namespace
