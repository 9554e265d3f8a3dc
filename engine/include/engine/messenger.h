// Method channels between the application library and the native plug-ins.
//
// A plug-in registers one handler per channel name. The application invokes a method
// with GVariant arguments and always gets exactly one reply, delivered on a later turn
// of the GLib main loop (never from inside invokeMethod), also when no handler exists.
#pragma once

#include <glibmm/variant.h>

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace engine {

struct MethodResponse {
  enum class Kind { Success, Error, NotImplemented };
  Kind kind = Kind::NotImplemented;
  Glib::VariantBase value;  // Success only; may be empty
  std::string code;         // Error only
  std::string message;      // Error only

  static MethodResponse success(Glib::VariantBase value = {});
  static MethodResponse error(std::string code, std::string message);
  static MethodResponse notImplemented();
  // The answer of a service that this platform does not offer.
  static MethodResponse notAvailable(const std::string& what);
};

using MethodReply = std::function<void(MethodResponse)>;
// A handler must call reply exactly once, now or later.
using MethodHandler = std::function<void(const std::string& method, const Glib::VariantBase& args, MethodReply reply)>;

class Messenger {
 public:
  Messenger();
  ~Messenger();
  Messenger(const Messenger&) = delete;
  Messenger& operator=(const Messenger&) = delete;

  void setMethodHandler(const std::string& channel, MethodHandler handler);
  bool hasHandler(const std::string& channel) const;
  void invokeMethod(const std::string& channel, const std::string& method, const Glib::VariantBase& args, MethodReply reply);

 private:
  std::map<std::string, MethodHandler> _handlers;
  // Replies queued after the messenger is gone are dropped rather than run against freed state.
  std::shared_ptr<bool> _alive;
};

}  // namespace engine
