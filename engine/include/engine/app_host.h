// The contract between the engine and the application library it loads.
#pragma once

#include <gtk/gtk.h>

#include <string>
#include <vector>

namespace engine {

class Messenger;

// What the entry routine of the application library is given. It lives as long as the view.
class AppHost {
 public:
  virtual ~AppHost() = default;
  virtual const std::vector<std::string>& arguments() const = 0;
  // The engine view (a vertical GtkBox); the application adds its root widget to it.
  virtual GtkWidget* view() const = 0;
  virtual GtkWindow* window() const = 0;
  virtual Messenger& messenger() = 0;
  // Names of the registered plug-ins, in registration order.
  virtual const std::vector<std::string>& pluginNames() const = 0;
};

}  // namespace engine

// The application library exports this symbol; it returns 0 on success.
extern "C" {
typedef int (*TavikAppEntry)(engine::AppHost* host);
}
#define TAVIK_APP_ENTRY_SYMBOL "tavik_app_entry"

// The application library may also export this one: run once on the thread that loads the
// library at start, before the entry routine, for work that needs no toolkit.
extern "C" {
typedef void (*TavikAppPrepare)(void);
}
#define TAVIK_APP_PREPARE_SYMBOL "tavik_app_prepare"
