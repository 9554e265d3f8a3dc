/*
 * Carries method calls between the application and its plug-ins over named channels. A call is
 * packed with its handler and reply and queued on the main loop, so the handler does not run
 * inside invokeMethod. Once dispatched, the handler answers through a wrapped reply, at once or
 * later; a channel without a handler answers "not implemented".
 */
#include "engine/messenger.h"

#include <glib.h>

#include <utility>

namespace engine {

MethodResponse MethodResponse::success(Glib::VariantBase value) {
  MethodResponse r;
  r.kind = Kind::Success;
  r.value = std::move(value);
  return r;
}

MethodResponse MethodResponse::error(std::string code, std::string message) {
  MethodResponse r;
  r.kind = Kind::Error;
  r.code = std::move(code);
  r.message = std::move(message);
  return r;
}

MethodResponse MethodResponse::notImplemented() { return MethodResponse{}; }

MethodResponse MethodResponse::notAvailable(const std::string& what) {
  return error("not_available", what + " is not available on this platform");
}

Messenger::Messenger() : _alive(std::make_shared<bool>(true)) {}

// Queued calls hold the flag weakly, so after this they find it expired or false. They are then
// dropped without any reply.
Messenger::~Messenger() { *_alive = false; }

void Messenger::setMethodHandler(const std::string& channel, MethodHandler handler) {
  if (handler) _handlers[channel] = std::move(handler);
  else _handlers.erase(channel);
}

bool Messenger::hasHandler(const std::string& channel) const { return _handlers.count(channel) != 0; }

namespace {

struct PendingCall {
  std::weak_ptr<bool> alive;
  MethodHandler handler;  // empty: no handler for the channel
  std::string method;
  Glib::VariantBase args;
  MethodReply reply;
};

gboolean dispatchCall(gpointer data) {
  auto* call = static_cast<PendingCall*>(data);
  auto alive = call->alive.lock();
  if (alive && *alive) {
    if (!call->handler) {
      call->reply(MethodResponse::notImplemented());
    } else {
      // The reply may come later; keep it single-shot and on the main loop.
      auto fired = std::make_shared<bool>(false);
      // The flag is shared on the heap because the handler may copy the reply, and all copies
      // together may answer once.
      MethodReply reply = [fired, original = std::move(call->reply)](MethodResponse response) {
        if (*fired) {
          g_warning("method reply sent twice; ignored");
          return;
        }
        *fired = true;
        if (original) original(std::move(response));
      };
      call->handler(call->method, call->args, std::move(reply));
    }
  }
  // Frees the method name and arguments too, so a handler that answers later must copy what it
  // still needs.
  delete call;
  return G_SOURCE_REMOVE;
}

}  // namespace

void Messenger::invokeMethod(const std::string& channel, const std::string& method, const Glib::VariantBase& args,
                             MethodReply reply) {
  auto* call = new PendingCall;
  call->alive = _alive;
  auto it = _handlers.find(channel);
  // The handler is copied now, so replacing or removing it later does not affect calls already
  // queued.
  if (it != _handlers.end()) call->handler = it->second;
  call->method = method;
  call->args = args;
  call->reply = std::move(reply);
  g_idle_add_full(G_PRIORITY_DEFAULT, dispatchCall, call, nullptr);
}

}  // namespace engine
