// A stand-in for the signature-pad service: a TLS web socket on 127.0.0.1 with a certificate
// made for the test, answering the pad's command set.
#pragma once

#include <gnutls/gnutls.h>
#include <gnutls/x509.h>
#include <libsoup/soup.h>

#include <boost/json.hpp>
#include <cstring>
#include <ctime>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/async/clock.h"
#include "platform/json/json.h"

namespace socket_test {

// A self-signed certificate for 127.0.0.1 (its address in the alternative names) and its key.
struct TestCertificate {
  // Both are PEM text. Joined, certificate first, they are what the pad's server loads; a client
  // needs the certificate alone.
  std::string certificatePem;
  std::string keyPem;

  // Fills in the certificate field by field and signs it last, because the signature covers the
  // fields set before it. The first GnuTLS call that reports an error ends it with an exception.
  static TestCertificate make(const char* commonName) {
    gnutls_x509_privkey_t key;
    gnutls_x509_crt_t crt;
    check(gnutls_x509_privkey_init(&key));
    // For elliptic keys the size argument carries the curve, encoded by the macro, instead of a
    // number of bits.
    check(gnutls_x509_privkey_generate(key, GNUTLS_PK_ECDSA, GNUTLS_CURVE_TO_BITS(GNUTLS_ECC_CURVE_SECP256R1), 0));
    check(gnutls_x509_crt_init(&crt));
    check(gnutls_x509_crt_set_version(crt, 3));
    // Two bytes, the second from the low seven bits of the time: a time of 1000 gives 1000 & 0x7f
    // = 104, so the serial is 01 68 in hex. The leading 0x01 keeps the number positive and above
    // zero even when those bits are all 0.
    const unsigned char serial[] = {0x01, static_cast<unsigned char>(std::time(nullptr) & 0x7f)};
    check(gnutls_x509_crt_set_serial(crt, serial, sizeof serial));
    // Valid from one hour ago until 24 hours ahead. This is the system's time, not the test's
    // clock, because the TLS check does not know the latter.
    check(gnutls_x509_crt_set_activation_time(crt, std::time(nullptr) - 3600));
    check(gnutls_x509_crt_set_expiration_time(crt, std::time(nullptr) + 24 * 3600));
    check(gnutls_x509_crt_set_dn_by_oid(crt, GNUTLS_OID_X520_COMMON_NAME, 0, commonName,
                                        static_cast<unsigned>(strlen(commonName))));
    const unsigned char loopback[] = {127, 0, 0, 1};
    check(gnutls_x509_crt_set_subject_alt_name(crt, GNUTLS_SAN_IPADDRESS, loopback, sizeof loopback, GNUTLS_FSAN_SET));
    // 0 marks it as no certificate authority, and -1 leaves out a limit on the path length.
    check(gnutls_x509_crt_set_basic_constraints(crt, 0, -1));
    check(gnutls_x509_crt_set_key_usage(crt, GNUTLS_KEY_DIGITAL_SIGNATURE));
    check(gnutls_x509_crt_set_key_purpose_oid(crt, GNUTLS_KP_TLS_WWW_SERVER, 0));
    check(gnutls_x509_crt_set_key(crt, key));
    // The certificate is passed as its own issuer and signed with its own key, which makes it
    // self-signed.
    check(gnutls_x509_crt_sign2(crt, crt, key, GNUTLS_DIG_SHA256, 0));
    TestCertificate made;
    // Used for both exports. Each export allocates the data anew, so it is copied into a string
    // and freed before the next one.
    gnutls_datum_t out{};
    check(gnutls_x509_crt_export2(crt, GNUTLS_X509_FMT_PEM, &out));
    made.certificatePem.assign(reinterpret_cast<const char*>(out.data), out.size);
    gnutls_free(out.data);
    check(gnutls_x509_privkey_export2(key, GNUTLS_X509_FMT_PEM, &out));
    made.keyPem.assign(reinterpret_cast<const char*>(out.data), out.size);
    gnutls_free(out.data);
    gnutls_x509_crt_deinit(crt);
    gnutls_x509_privkey_deinit(key);
    return made;
  }

  // Writes the certificate (without its key) to a file under `dir`; returns the path.
  std::string writeCertificate(const std::string& dir, const std::string& name) const {
    const std::string path = dir + "/" + name;
    // The directory must already exist. Passing no error object means the exception can name only
    // the path, not the reason.
    if (!g_file_set_contents(path.c_str(), certificatePem.data(), static_cast<gssize>(certificatePem.size()), nullptr))
      throw std::runtime_error("cannot write " + path);
    return path;
  }

 private:
  // GnuTLS reports errors as negative numbers; zero and positive results count as success.
  static void check(int result) {
    if (result < 0) throw std::runtime_error(std::string("GnuTLS: ") + gnutls_strerror(result));
  }
};

struct PadCommand {
  boost::json::object body;
  async::MonotonicTime at;  // on the test's clock
  // Gives an empty string when the command is missing or is not text, so listing the names does
  // not throw on such a frame.
  std::string name() const {
    const auto* cmd = body.if_contains("TOKEN_CMD");
    return cmd && cmd->is_string() ? std::string(cmd->get_string()) : "";
  }
};

class FakePad {
 public:
  // Listens before it returns, so port() is valid as soon as the pad exists. Connections and
  // messages are handled later, when the test runs the main loop.
  FakePad(const TestCertificate& certificate, async::Clock& clock, std::string image)
      : _clock(clock), _image(std::move(image)) {
    // A server needs the private key as well as the certificate, and the loader below takes both
    // from one PEM text.
    const std::string pem = certificate.certificatePem + certificate.keyPem;
    GError* error = nullptr;
    GTlsCertificate* tls = g_tls_certificate_new_from_pem(pem.c_str(), -1, &error);
    if (!tls) throw std::runtime_error(error->message);
    _server = soup_server_new("tls-certificate", tls, nullptr);
    // The server holds its own reference to the certificate from its property, so this one can go.
    g_object_unref(tls);
    // No path, origin or protocol is given, so a web socket on any path reaches the pad.
    soup_server_add_websocket_handler(_server, nullptr, nullptr, nullptr, &FakePad::onConnection, this, nullptr);
    GInetAddress* loopback = g_inet_address_new_loopback(G_SOCKET_FAMILY_IPV4);
    // Port 0 lets the system choose a free port. The number chosen is read back below from the
    // server's addresses.
    GSocketAddress* address = g_inet_socket_address_new(loopback, 0);
    g_object_unref(loopback);
    if (!soup_server_listen(_server, address, SOUP_SERVER_LISTEN_HTTPS, &error)) {
      g_object_unref(address);
      throw std::runtime_error(error->message);
    }
    g_object_unref(address);
    GSList* uris = soup_server_get_uris(_server);
    _port = g_uri_get_port(static_cast<GUri*>(uris->data));
    g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
  }
  ~FakePad() {
    // The signals are disconnected first. Otherwise closing the connections could call onClosed
    // with a pad that is being destroyed.
    for (auto* connection : _open) {
      g_signal_handlers_disconnect_by_data(connection, this);
      g_object_unref(connection);
    }
    soup_server_disconnect(_server);
    g_object_unref(_server);
  }
  // The server and the signal handlers hold this object's address, and the destructor gives up
  // references, so a copy must not exist.
  FakePad(const FakePad&) = delete;
  FakePad& operator=(const FakePad&) = delete;

  int port() const { return _port; }
  int connections() const { return _connections; }
  // Falls only when a "closed" signal has been handled, so a test has to pump before it can see a
  // connection end. connections() does not fall.
  std::size_t openConnections() const { return _open.size(); }
  const std::vector<PadCommand>& commands() const { return _commands; }
  std::vector<std::string> commandNames() const {
    std::vector<std::string> names;
    for (const auto& c : _commands) names.push_back(c.name());
    return names;
  }
  // The pad's own sizes, reported when it opens.
  boost::json::object sizes{{"TOKEN_PARAM_PAD_DIALOG_WIDTH", "800"},
                            {"TOKEN_PARAM_PAD_DIALOG_HEIGHT", "300"},
                            {"TOKEN_PARAM_PAD_DISPLAY_HEIGHT", "600"},
                            {"TOKEN_PARAM_PAD_X_RESOLUTION", "2000"},
                            {"TOKEN_PARAM_PAD_Y_RESOLUTION", "1000"}};

  // Sends one frame on every open connection.
  void push(const std::string& text) {
    // A connection that is closing stays in the list until its "closed" signal, so the state is
    // checked before sending.
    for (auto* connection : _open)
      if (soup_websocket_connection_get_state(connection) == SOUP_WEBSOCKET_STATE_OPEN)
        soup_websocket_connection_send_text(connection, text.c_str());
  }
  void push(const boost::json::object& frame) { push(json::write(frame)); }
  // Builds a frame as the pad sends it unasked. The parameters go in last at the top level, so one
  // with the key of a basic field would replace that field.
  void event(const char* command, boost::json::object params = {}) {
    boost::json::object frame{{"TOKEN_TYPE", "TOKEN_TYPE_SEND"}, {"TOKEN_CMD", command}};
    for (const auto& [key, value] : params) frame[key] = value;
    push(frame);
  }

 private:
  static void onConnection(SoupServer*, SoupServerMessage*, const char*, SoupWebsocketConnection* connection,
                           gpointer data) {
    auto* self = static_cast<FakePad*>(data);
    self->_connections += 1;
    // The list keeps its own reference to each connection. It is given up in onClosed or, for
    // connections still open, in the destructor.
    self->_open.push_back(SOUP_WEBSOCKET_CONNECTION(g_object_ref(connection)));
    g_signal_connect(connection, "message", G_CALLBACK(&FakePad::onMessage), self);
    g_signal_connect(connection, "closed", G_CALLBACK(&FakePad::onClosed), self);
  }
  static void onClosed(SoupWebsocketConnection* connection, gpointer data) {
    auto* self = static_cast<FakePad*>(data);
    // Taken off the list before the reference is released, so that push and the destructor do not
    // meet it again.
    std::erase(self->_open, connection);
    g_signal_handlers_disconnect_by_data(connection, self);
    g_object_unref(connection);
  }
  static void onMessage(SoupWebsocketConnection* connection, gint, GBytes* message, gpointer data) {
    auto* self = static_cast<FakePad*>(data);
    gsize size = 0;
    const auto* bytes = static_cast<const char*>(g_bytes_get_data(message, &size));
    boost::json::object body = json::parse(std::string(bytes, size)).as_object();
    // Recorded before the answer is sent. A test that sees the command here must still wait for
    // the client to have read the answer.
    self->_commands.push_back({body, self->_clock.now()});
    const std::string cmd(body.at("TOKEN_CMD").as_string());
    // Each command is answered with return code "0", even those the client only sends back, such
    // as a retry. Just opening the pad and fetching the image add more to the answer.
    boost::json::object answer{{"TOKEN_TYPE", "TOKEN_TYPE_RESPONSE"},
                               {"TOKEN_CMD_ORIGIN", cmd},
                               {"TOKEN_PARAM_RETURN_CODE", "0"}};
    if (cmd == "TOKEN_CMD_OPEN_PAD") {
      // Read at the moment of answering, so a test can change the sizes until the pad is opened.
      for (const auto& [key, value] : self->sizes) answer[key] = value;
    } else if (cmd == "TOKEN_CMD_SIGNATURE_IMAGE") {
      gchar* encoded = g_base64_encode(reinterpret_cast<const guchar*>(self->_image.data()), self->_image.size());
      answer["TOKEN_PARAM_FILE"] = encoded;
      g_free(encoded);
    }
    soup_websocket_connection_send_text(connection, json::write(answer).c_str());
  }

  // Held by reference: the clock must outlive the pad.
  async::Clock& _clock;
  // The raw bytes of the image; they are encoded as base64 for each answer.
  std::string _image;
  SoupServer* _server = nullptr;
  int _port = 0;
  int _connections = 0;
  std::vector<SoupWebsocketConnection*> _open;
  std::vector<PadCommand> _commands;
};

}  // namespace socket_test
