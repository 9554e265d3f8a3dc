// The rules of the exam-computer setup: linking with the connection code from the school's
// dashboard, or leaving the mode. Without a display: the screen gives the navigation and dialogs.
#pragma once

#include <exception>
#include <memory>
#include <string>

#include "platform/async/change_notifier.h"
#include "platform/async/task.h"

namespace provider {
class ApiProvider;
}

namespace exam_computer {

// Shared: a running link keeps it alive after its screen has gone.
class ExamSetupController : public async::ChangeNotifier, public std::enable_shared_from_this<ExamSetupController> {
 public:
  class Ui {
   public:
    virtual ~Ui() = default;
    // Replaces the setup by the data fetcher.
    virtual void openFetcher() = 0;
    // The shared error dialog; a 404 ("Code nicht gültig") is the screen's own handler.
    virtual void showFailure(std::exception_ptr failure) = 0;
    // The administrator-password dialog; true on the right password.
    virtual async::Task<bool> askPassword() = 0;
  };

  ExamSetupController(provider::ApiProvider& provider, std::shared_ptr<Ui> ui) : _provider(provider), _ui(std::move(ui)) {}

  bool busy() const { return _busy; }
  // Exchanges the code, as typed, for the access token, keeps it, fetches the record with it
  // (which takes over the administrator password) and opens the fetcher. On a failure after the
  // exchange the token stays stored, so the next start opens the home.
  async::Task<void> enableComputer(std::string connectionCode);
  // The computer becomes an ordinary one: the marker goes and the fetcher takes the student road.
  // Once the school's password was stored (the computer was linked before), only after it.
  async::Task<void> leaveMode();

 private:
  void _setBusy(bool busy);
  provider::ApiProvider& _provider;
  std::shared_ptr<Ui> _ui;
  bool _busy = false;
};

}  // namespace exam_computer
