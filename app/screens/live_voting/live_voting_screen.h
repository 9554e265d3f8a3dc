// The page of one live-voting round: loading, the answer view with its chips, the waiting views,
// and the result with the places, the leaderboard and every question's resolution.
#pragma once

#include <gtkmm/box.h>

#include <memory>
#include <string>

#include "platform/async/subscription.h"
#include "screens/live_voting/live_voting_controller.h"

namespace provider {
class ApiProvider;
}

namespace live_voting {

class LiveVotingLeaderboardView;

class LiveVotingScreen : public Gtk::Box, public RoundUi {
 public:
  LiveVotingScreen(std::string roundId, provider::ApiProvider& provider);
  LiveVotingScreen(std::string roundId, provider::LiveVotingApi& api, provider::ApiProvider& provider,
                   async::Clock& clock = async::defaultClock());
  ~LiveVotingScreen() override;

  LiveVotingRoundController& controller() { return *_controller; }

  void confirmSubmit(const std::string& text, std::function<void()> confirm) override;
  void showError(const std::string& message) override;

 private:
  void _rebuild();
  std::string _signature() const;
  Gtk::Widget* _answerView();
  Gtk::Widget* _waitingView();
  Gtk::Widget* _resultView();
  Gtk::Widget* _leaderboard(const std::string& refreshKey);

  provider::LiveVotingApi& _api;
  provider::ApiProvider& _provider;
  std::unique_ptr<LiveVotingRoundController> _controller;
  std::unique_ptr<LiveVotingLeaderboardView> _board;
  Gtk::Box _bar{Gtk::ORIENTATION_VERTICAL, 0};
  Gtk::Box _body{Gtk::ORIENTATION_VERTICAL, 0};
  std::string _shownSignature;
  async::Subscription _subscription;
  async::Liveness _liveness;
};

// "3." or "–".
std::string placeValue(const std::optional<std::int64_t>& place);
// The round's places (round, lesson, and course when the round has one) as (label, value).
std::vector<std::pair<std::string, std::string>> rankCells(const models::StudentRound& round);

}  // namespace live_voting
