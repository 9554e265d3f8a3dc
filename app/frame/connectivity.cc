/*
 * Reports whether a network is available, using GLib's default monitor. Both public methods go
 * through _watch(), which fetches the monitor and connects one signal handler the first time; that
 * handler passes fresh kinds to the stored listeners.
 */
#include "frame/connectivity.h"

#include <gio/gio.h>

#include <stdexcept>

namespace frame {

void NetworkMonitorConnectivity::_watch() {
  // The flag is set before the lookup, so a missing monitor is not searched for again.
  if (_asked) return;
  _asked = true;
  GNetworkMonitor* monitor = g_network_monitor_get_default();
  if (!monitor) return;
  // The default monitor is returned without ownership, hence the extra reference, which the
  // destructor releases.
  _monitor = g_object_ref(monitor);
  _handler = g_signal_connect_swapped(monitor, "network-changed", G_CALLBACK(+[](NetworkMonitorConnectivity* self) {
                                        auto kinds = self->_current();
                                        for (auto& listener : self->_listeners) listener(kinds);
                                      }),
                                      this);
}

NetworkMonitorConnectivity::~NetworkMonitorConnectivity() {
  if (!_monitor) return;
  g_signal_handler_disconnect(_monitor, _handler);
  g_object_unref(_monitor);
}

// Needs a non-null _monitor; checkConnectivity tests for it, and the signal handler exists only
// with one.
Connectivity::Kinds NetworkMonitorConnectivity::_current() const {
  const bool available = g_network_monitor_get_network_available(static_cast<GNetworkMonitor*>(_monitor));
  return {available ? "other" : "none"};
}

async::Task<Connectivity::Kinds> NetworkMonitorConnectivity::checkConnectivity() {
  _watch();
  if (!_monitor) throw std::runtime_error("no network monitor");
  co_return _current();
}

void NetworkMonitorConnectivity::onConnectivityChanged(std::function<void(const Kinds&)> listener) {
  _watch();
  // The listener is stored even without a monitor and hears nothing until the next change; the
  // present kinds come from checkConnectivity.
  _listeners.push_back(std::move(listener));
}

}  // namespace frame
