/*
 * Checks how changes and values reach their listeners through the main loop. Notifier changes are
 * merged into one call per listener on the next turn, whereas the stream queues every value and
 * delivers them in order. Tests therefore change something, check that nothing has arrived yet,
 * and then call runPending. Cancelling a subscription, or destroying the notifier, also stops what
 * is still pending.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/async/broadcast_stream.h"
#include "platform/async/change_notifier.h"

namespace {

// Offers both ways to notify: increment defers the call to the next turn, incrementNow makes it
// before returning.
class Counter : public async::ChangeNotifier {
 public:
  void increment() {
    ++value;
    notifyListeners();
  }
  void incrementNow() {
    ++value;
    notifyListenersNow();
  }
  int value = 0;
};

TEST(ChangeNotifier, aBurstOfChangesReachesEachListenerOnceOnTheNextTurn) {
  Counter counter;
  std::vector<int> seen;
  auto subscription = counter.addListener([&] { seen.push_back(counter.value); });
  counter.increment();
  counter.increment();
  counter.increment();
  EXPECT_TRUE(seen.empty());
  async::runPending();
  // Three increments give one call, and it reads the value at delivery time, 3, not 1 or 2.
  EXPECT_EQ(seen, std::vector<int>{3});
  counter.incrementNow();
  EXPECT_EQ(seen, (std::vector<int>{3, 4}));
}

TEST(ChangeNotifier, cancelledListenersAndDestroyedHoldersAreSafe) {
  auto counter = std::make_unique<Counter>();
  int calls = 0;
  auto subscription = counter->addListener([&] { ++calls; });
  auto other = counter->addListener([&] { counter.reset(); });  // destroys the holder mid-delivery
  counter->increment();
  async::runPending();
  EXPECT_EQ(counter, nullptr);
  // The counting listener was added first, so it ran once before the second one destroyed the
  // notifier.
  EXPECT_EQ(calls, 1);
  subscription.cancel();  // after the holder died

  Counter second;
  auto gone = second.addListener([&] { ++calls; });
  gone.cancel();
  second.increment();
  async::runPending();
  EXPECT_EQ(calls, 1);
}

TEST(BroadcastStream, deliversAsynchronouslyInOrderAndReplaysTheLatestValue) {
  async::BroadcastStream<std::string> stream;
  std::vector<std::string> early, late, changesOnly;
  auto a = stream.listen([&](const std::string& v) { early.push_back(v); });
  stream.add("de");
  stream.add("en");
  EXPECT_TRUE(early.empty());
  auto b = stream.listen([&](const std::string& v) { late.push_back(v); });
  auto c = stream.listenChanges([&](const std::string& v) { changesOnly.push_back(v); });
  stream.add("hr");
  async::runPending();
  EXPECT_EQ(early, (std::vector<std::string>{"de", "en", "hr"}));
  // "en" was the latest value when this listener joined, so it is replayed; "de" was already
  // superseded.
  EXPECT_EQ(late, (std::vector<std::string>{"en", "hr"}));
  // listenChanges replays nothing and starts with the next added value.
  EXPECT_EQ(changesOnly, (std::vector<std::string>{"hr"}));
  EXPECT_EQ(stream.value(), "hr");
}

TEST(BroadcastStream, valuesAddedByAListenerFollowTheOnesAlreadyQueued) {
  async::BroadcastStream<int> stream(0);
  std::vector<int> seen;
  auto a = stream.listen([&](int v) {
    seen.push_back(v);
    if (v == 1) stream.add(3);
  });
  stream.add(1);
  stream.add(2);
  async::runPending();
  // The 0 is the initial value replayed on listening. 3 is added while 1 is being delivered, yet 2
  // was queued earlier and goes first.
  EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 3}));
}

TEST(BroadcastStream, aCancelledListenerGetsNothingStillQueued) {
  async::BroadcastStream<int> stream;
  std::vector<int> seen;
  auto a = stream.listen([&](int v) { seen.push_back(v); });
  stream.add(1);
  a.cancel();
  async::runPending();
  EXPECT_TRUE(seen.empty());
  EXPECT_FALSE(stream.hasListeners());
}

}  // namespace
