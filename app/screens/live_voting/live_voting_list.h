// The ways into a round: the list of the student's rounds, the card of the open rounds (for the
// driving-school tab), the prompt raised when a push message announces a round, and the direct
// opening of a round's page.
#pragma once

#include <gtkmm/box.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/async/main_context.h"
#include "platform/async/subscription.h"
#include "platform/async/task.h"
#include "platform/toolkit/color.h"
#include "provider/live_voting/live_voting_api.h"

namespace provider {
class ApiProvider;
}

namespace live_voting {

// A tile's status line and its colour.
struct RoundStatus {
  std::string text;
  toolkit::Color color;
};
RoundStatus roundStatus(const models::StudentRound& round);
// "08:05 · 3 Fragen", the start in the device's zone.
std::string roundSubtitle(const models::StudentRound& round);

// What the open-rounds card shows and opens.
struct OpenRoundsTarget {
  std::shared_ptr<models::StudentRound> round;
  std::string subtitle;
  bool opensList;
};
// None without an open round.
std::optional<OpenRoundsTarget> openRoundsTarget(const records::List<models::StudentRound>& openRounds);

Gtk::Widget* makeLiveVotingRoundTile(const models::StudentRound& round, std::function<void()> onTap);

class LiveVotingListScreen : public Gtk::Box {
 public:
  explicit LiveVotingListScreen(provider::ApiProvider& provider);
  LiveVotingListScreen(provider::LiveVotingApi& api, provider::ApiProvider& provider);
  ~LiveVotingListScreen() override;

  void load();
  const std::optional<records::List<models::StudentRound>>& rounds() const { return _rounds; }

 private:
  async::Task<void> _fetch();
  void _rebuild();

  provider::LiveVotingApi& _api;
  provider::ApiProvider& _provider;
  std::optional<records::List<models::StudentRound>> _rounds;
  std::optional<provider::LiveVotingException> _error;
  std::optional<async::Task<void>> _task;
  Gtk::Box _body{Gtk::ORIENTATION_VERTICAL, 0};
  async::Liveness _liveness;
};

class LiveVotingOpenRoundsCard : public Gtk::Box {
 public:
  explicit LiveVotingOpenRoundsCard(provider::ApiProvider& provider);
  LiveVotingOpenRoundsCard(provider::LiveVotingApi& api, provider::LiveVotingRefreshCounter& refresh,
                           provider::ApiProvider& provider);
  ~LiveVotingOpenRoundsCard() override;

  void load();
  const records::List<models::StudentRound>& openRounds() const { return _open; }

 private:
  async::Task<void> _fetch();
  void _rebuild();

  provider::LiveVotingApi& _api;
  provider::ApiProvider& _provider;
  records::List<models::StudentRound> _open;
  std::optional<async::Task<void>> _task;
  async::Subscription _refresh;
  async::Liveness _liveness;
};

// Pushes the round's page on the navigator of `context`.
void openLiveVotingRound(Gtk::Widget& context, provider::ApiProvider& provider, const std::string& roundId);
// "Live-Voting gestartet": "Später" closes, "Jetzt abstimmen" closes and opens the round.
void showLiveVotingStartedPrompt(Gtk::Widget& context, provider::ApiProvider& provider, const std::string& roundId);

}  // namespace live_voting
