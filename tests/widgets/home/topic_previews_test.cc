// The topic preview pictures loaded into the image file cache before the home page, and the
// limit after which the home page no longer waits for them.
#include "widgets/home/topic_previews.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "catalogue_builders.h"
#include "local_http_server.h"
#include "models/models/communication.h"
#include "platform/async/clock.h"
#include "platform/async/main_context.h"
#include "utils/learning_algorithm/question_calculator.h"
#include "utils/network/image_cache_manager.h"

namespace {

namespace fs = std::filesystem;
using network::ImageCacheManager;

// The single question gets the topic's id times ten, so topic 3 holds question 30 and two topics
// do not share a question id. An empty preview leaves previewImage null, which gives a topic
// without any picture, not one with an empty address.
std::shared_ptr<models::V2Topic> topic(std::int64_t id, std::string preview) {
  auto result = std::make_shared<models::V2Topic>();
  result->id = id;
  auto question = std::make_shared<models::V2Question>();
  question->id = id * 10;
  result->questions.push_back(question);
  if (!preview.empty()) {
    result->previewImage = std::make_shared<models::V2Image>();
    result->previewImage->url = std::move(preview);
  }
  return result;
}

using test_catalogue::examModel;

// Lets the real main loop run for a while (network answers arrive; the manual clock stands).
void spin(unsigned milliseconds) {
  bool over = false;
  // The callback writes through a pointer to the local flag, so this function must not return
  // before the callback has run. The blocking iteration (TRUE) sleeps until a source is ready
  // instead of spinning the processor.
  g_timeout_add(
      milliseconds,
      [](gpointer flag) -> gboolean {
        *static_cast<bool*>(flag) = true;
        // Removing the source after one call keeps it from writing to the flag once the function
        // has returned.
        return G_SOURCE_REMOVE;
      },
      &over);
  while (!over) g_main_context_iteration(nullptr, TRUE);
}

class TopicPreviewPreload : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each test gets a new directory, so a picture cached by one test cannot satisfy another. The
    // C string is freed when this function ends; the member keeps its own copy.
    g_autofree char* made = g_dir_make_tmp("topic-previews-XXXXXX", nullptr);
    directory = made;
    ImageCacheManager::Options options;
    options.directory = directory;
    // Kept for the whole program: a load that never answers still refers to it.
    static std::vector<std::unique_ptr<ImageCacheManager>>* kept = new std::vector<std::unique_ptr<ImageCacheManager>>();
    // The raw pointer leads to the manager itself, not to the vector's slot, so it stays valid
    // when later tests make the vector grow.
    cache = kept->emplace_back(std::make_unique<ImageCacheManager>(options)).get();
  }

  std::string directory;
  ImageCacheManager* cache = nullptr;
  testing_http::LocalHttpServer server{[](SoupServerMessage* message, const testing_http::SeenRequest& seen) {
    if (seen.path == "/missing.png") return testing_http::reply(message, 404, "", "image/png");
    testing_http::reply(message, 200, "bytes of " + seen.path, "image/png");
  }};
};

// Topic 1 sits in models 10 and 20 but is expected once, at its first place. Topic 2 has no
// picture, and topic 4 belongs only to the finished model 30, so neither adds an address.
TEST_F(TopicPreviewPreload, thePicturesOfTheActiveModelsTopicsEachOnce) {
  learning_algorithm::QuestionCalculator calculator;
  auto shared = topic(1, "https://pictures.example/1.png");
  auto done = examModel(30, {topic(4, "https://pictures.example/old.png")});
  done->doneSince = records::Instant::utc(0);
  auto catalog = std::make_shared<models::V2QuestionCatalog>();
  catalog->examModels.push_back(examModel(10, {shared, topic(2, "")}));
  catalog->examModels.push_back(done);
  catalog->examModels.push_back(examModel(20, {shared, topic(3, "https://pictures.example/3.png")}));
  calculator.updateCatalog({catalog});
  EXPECT_EQ(home::topicPreviewAddresses(calculator),
            (std::vector<std::string>{"https://pictures.example/1.png", "https://pictures.example/3.png"}));
}

TEST_F(TopicPreviewPreload, allPicturesLoadAtOnceIntoTheFileCacheAndAFailedOneIsSkipped) {
  async::ManualClock clock;
  const std::vector<std::string> addresses{server.url("t/1.png"), server.url("missing.png"), server.url("t/2.png")};
  // Nobody advances the manual clock, so the 400 ms limit cannot end this wait. It returns only
  // because all three loads have ended, and the 404 counts as an end too.
  async::runUntilDone(home::precacheTopicPreviewImagesWithin(*cache, addresses, std::chrono::milliseconds(400), clock));
  EXPECT_TRUE(cache->cachedFile(server.url("t/1.png")));
  EXPECT_TRUE(cache->cachedFile(server.url("t/2.png")));
  EXPECT_FALSE(cache->cachedFile(server.url("missing.png")));
  // Three requests for three addresses: each was asked for once, and the failed one was not tried
  // again.
  EXPECT_EQ(server.seen().size(), 3u);
}

TEST_F(TopicPreviewPreload, aPictureThatNeverArrivesHoldsTheHomePageBackOnlyUntilTheLimit) {
  async::ManualClock clock;
  // Kept for the whole program, like the cache: it never answers.
  auto* silent = new testing_http::RawPeer("", true);
  bool finished = false;
  std::vector<std::string> addresses{silent->url() + "slow.png"};
  // The lambda captures nothing and takes all it needs as parameters, because the closure is gone
  // after this statement while the coroutine is still suspended. The addresses are copied into the
  // coroutine; the cache, clock and flag are references and must outlive it.
  async::spawn([](ImageCacheManager& cache, std::vector<std::string> addresses, async::ManualClock& clock,
                  bool& finished) -> async::Task<void> {
    co_await home::precacheTopicPreviewImagesWithin(cache, std::move(addresses), std::chrono::milliseconds(400), clock);
    finished = true;
  }(*cache, addresses, clock, finished));
  // This is real time, in which the request can go out. It does not count towards the limit, which
  // runs on the manual clock.
  spin(200);
  EXPECT_FALSE(finished);
  // 399 ms and then 1 ms more pin the limit to exactly 400 ms. Pending work has to run after each
  // step, since the waiting coroutine sets the flag only when it is resumed.
  clock.advance(std::chrono::milliseconds(399));
  async::runPending();
  EXPECT_FALSE(finished);
  clock.advance(std::chrono::milliseconds(1));
  async::runPending();
  EXPECT_TRUE(finished);
  EXPECT_FALSE(cache->cachedFile(silent->url() + "slow.png"));
}

TEST_F(TopicPreviewPreload, withoutPicturesNothingWaits) {
  // The manual clock never reaches the limit: only an immediate end lets this return.
  async::ManualClock clock;
  async::runUntilDone(home::precacheTopicPreviewImagesWithin(*cache, {}, std::chrono::milliseconds(400), clock));
}

}  // namespace
