// The data fetcher's road without a window: reaching the home page ends a run; every other way
// out is a failure of the benchmark.
#pragma once

#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "screens/fetcher/data_fetcher_controller.h"

namespace bench {

// The GETs of the fetcher's road after the sign-in exchange, in the order it sends them.
inline const std::vector<std::string> kFetcherRoadReads = {"app/settings",
                                                           "user",
                                                           "v2/languages",
                                                           "v2/student",
                                                           "v2/student/question/catalogs",
                                                           "v2/student/question/progress",
                                                           "v2/student/education",
                                                           "v2/student/shop",
                                                           "v2/student/vestragon/nationalities",
                                                           "v2/student/vestragon/salutations",
                                                           "v2/student/notifications",
                                                           "v2/student/logbook",
                                                           "v2/student/feedback/option-categories",
                                                           "v2/student/learning-resources",
                                                           "v2/chats"};

// Stands in for the fetcher's pages by turning each call into a plain value: reaching the home
// page sets a flag, and the ways out that count as failures leave a short word in a string. No
// call opens a widget or waits for a person, and the two questions answer themselves with no. An
// object holds the outcome of one run, since nothing here resets its fields.
class HeadlessUi : public fetcher::DataFetcherController::Ui {
 public:
  bool home = false;
  // Empty until a failing way out is taken; a later one overwrites the earlier word, and
  // openHome() does not clear it.
  std::string failure;
  // Constant, so the controller is never told that its page has gone in the middle of a run.
  bool mounted() override { return true; }
  void openUpdateApp() override {}
  void openIntro() override { failure = "intro"; }
  void showNoInternet() override { failure = "no internet"; }
  void openExpiredTicket(std::string) override { failure = "expired"; }
  void restartFetcher() override {}
  void openLanguageChoice() override { failure = "language choice"; }
  void openExamSetup() override { failure = "exam"; }
  void openExamHome() override { failure = "exam"; }
  void openHome() override { home = true; }
  void showNoExamModels() override { failure = "no exam models"; }
  // The exception is dropped, so the word tells which way out was taken but not its cause.
  void showFailure(std::exception_ptr, bool) override { failure = "failure dialog"; }
  async::Task<bool> confirmDiscardUnsynced() override { co_return false; }
  void showTicketLinkFailed(std::exception_ptr) override { failure = "ticket link"; }
  // Neither callback is run, so nothing continues from the locked state through them.
  void showLocked(std::function<void()>, std::function<void()>) override { failure = "locked"; }
  // Shares its word with showTicketLinkFailed(), so the string alone cannot tell the two apart;
  // the sign-in callback is not called.
  void openTicketLink(std::string, std::function<async::Task<bool>(const sign_in::AuthTokenResult&)>) override {
    failure = "ticket link";
  }
  async::Task<bool> confirmSwitchStudent(std::string, sign_in::AuthTokenResult) override { co_return false; }
};

}  // namespace bench
