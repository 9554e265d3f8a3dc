// The connectivity facility: the current connection kinds and a stream of their changes.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/async/task.h"

namespace frame {

class Connectivity {
 public:
  using Kinds = std::vector<std::string>;  // "none" when there is no connection
  virtual ~Connectivity() = default;
  // Throws when the facility is not available.
  virtual async::Task<Kinds> checkConnectivity() = 0;
  // Called on the main loop with the new kinds at every change, for the life of the facility.
  virtual void onConnectivityChanged(std::function<void(const Kinds&)> listener) = 0;
};

// GIO's network monitor: "other" while a network is reachable, else "none"; every change of
// the network (also between two connected networks) is reported. The monitor is asked for on
// first use, not when the facility is made (finding it loads GIO's modules).
class NetworkMonitorConnectivity : public Connectivity {
 public:
  NetworkMonitorConnectivity() = default;
  ~NetworkMonitorConnectivity() override;
  async::Task<Kinds> checkConnectivity() override;
  void onConnectivityChanged(std::function<void(const Kinds&)> listener) override;

 private:
  void _watch();
  Kinds _current() const;
  bool _asked = false;
  void* _monitor = nullptr;
  unsigned long _handler = 0;
  std::vector<std::function<void(const Kinds&)>> _listeners;
};

}  // namespace frame
