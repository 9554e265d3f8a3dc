// The leaderboard of a closed round: the scope selector (round, course lesson, course), the
// boards loaded so far (one per scope, shown at once when chosen again while it reloads), the
// ranking rows and the points chart.
#pragma once

#include <gtkmm/box.h>

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "models/models/live_voting.h"
#include "platform/async/task.h"
#include "provider/live_voting/live_voting_api.h"

namespace live_voting {

// The place cell: medals for 1 to 3, else "4.".
std::string placeText(std::int64_t rank);
// The movement: previous minus current place, none without a previous place or a change.
std::optional<std::int64_t> rankMovement(const models::LeaderboardEntry& entry);

// The ranking and, with steps and series, the heading "Punkteverlauf" and the chart.
Gtk::Widget* makeLeaderboardContent(const models::Leaderboard& board);
// One ranking row.
Gtk::Widget* makeLeaderboardRow(const models::LeaderboardEntry& entry);

class LiveVotingLeaderboardView : public Gtk::Box {
 public:
  LiveVotingLeaderboardView(std::shared_ptr<models::StudentRound> round, std::string refreshKey,
                            provider::LiveVotingApi& api);
  ~LiveVotingLeaderboardView() override;

  // A new round record (the same round, polled again) and key; a changed key loads again.
  void update(std::shared_ptr<models::StudentRound> round, const std::string& refreshKey);
  void choose(models::LeaderboardScope scope);

  models::LeaderboardScope scope() const { return _scope; }
  bool loading() const { return _loading; }
  const std::map<models::LeaderboardScope, std::shared_ptr<models::Leaderboard>>& boards() const { return _boards; }

 private:
  void _load();
  async::Task<void> _fetch(models::LeaderboardScope scope, std::string id);
  void _rebuild();

  std::shared_ptr<models::StudentRound> _round;
  std::string _refreshKey;
  provider::LiveVotingApi& _api;
  models::LeaderboardScope _scope = models::LeaderboardScope::round;
  std::map<models::LeaderboardScope, std::shared_ptr<models::Leaderboard>> _boards;
  std::optional<provider::LiveVotingException> _error;
  bool _loading = false;
  std::optional<async::Task<void>> _task;
  Gtk::Box _selector{Gtk::ORIENTATION_HORIZONTAL, 0};
  Gtk::Box _body{Gtk::ORIENTATION_VERTICAL, 8};
};

}  // namespace live_voting
