// The three ways out of the exam-computer state offered by its settings: signing the computer
// off (a new connection code is needed), deactivating the mode (the program ends 2 seconds
// later, its preference writes done) and quitting. Without a display.
#pragma once

#include <functional>
#include <memory>

#include "platform/async/clock.h"
#include "platform/async/task.h"

namespace exam_computer {

class ExamSettingsController : public std::enable_shared_from_this<ExamSettingsController> {
 public:
  static constexpr async::Duration kExitDelay = std::chrono::seconds(2);

  struct Services {
    // Replaces the settings by the data fetcher.
    std::function<void()> openFetcher;
    std::function<void(int status)> exitProgram;
    async::Clock* clock = nullptr;
  };

  explicit ExamSettingsController(Services services);

  // The code goes (stored without waiting) and the fetcher opens the setup; the marker stays.
  void signOff();
  // The mode is off in memory at once and its writes start; 2 seconds later, once they have
  // landed, the program ends with status 0.
  async::Task<void> deactivate();
  void quit();

 private:
  Services _services;
};

}  // namespace exam_computer
