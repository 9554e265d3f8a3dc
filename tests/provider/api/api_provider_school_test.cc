/*
 * Checks the provider's reads for booking, chats, users and colleagues, and the upload of
 * pictures, all without the offline store. The tests look at two sides: the provider's cached
 * fields and the requests the server counted or recorded. Several of them change a cached field
 * first, so that a read which wrongly leaves it alone, or wrongly writes to it, shows up.
 * Replacing the token function switches the requests that follow to an employee.
 */
#include <gtest/gtest.h>

#include "provider_fixture.h"

namespace {

using namespace provider;
using namespace provider_test;

// A route the server has not counted yet is missing from the reply and reads as 0.
std::int64_t requestsOf(const server_test::ServerProcess& server, const char* route) {
  const boost::json::object counters = server.counters();  // held: the reply is a temporary
  const auto* count = counters.at("requests").as_object().if_contains(route);
  return count ? count->to_number<std::int64_t>() : 0;
}

TEST_F(ProviderWithoutStore, twoPreloadsWhileOneRunsShareOneSetOfRequestsWithoutACache) {
  auto first = provider.preloadBooking();
  auto second = provider.preloadBooking();
  // The order matters: the second preload has to find the first one running in order to join it.
  // Both tasks must still finish, the joined one too.
  first.start();
  EXPECT_TRUE(provider.bookingPreloadRunning());
  second.start();
  runStarted(first);
  runStarted(second);
  EXPECT_FALSE(provider.bookingPreloadRunning());
  EXPECT_EQ(requestsOf(server, "getV2StudentBookingServices"), 1);
  EXPECT_EQ(requestsOf(server, "getV2StudentBookingServicesSlots"), 3);  // one per seeded service
  ASSERT_TRUE(provider.bookingServices.has_value());
  EXPECT_EQ(provider.bookingServices->size(), 3u);
  // The key pairs the service with an employee; the preload asks for no particular employee, so
  // the second part is empty.
  EXPECT_TRUE(provider.bookingSlots.count({51, std::nullopt}));
  EXPECT_TRUE(provider.bookingSlots.count({52, std::nullopt}));
  EXPECT_TRUE(provider.bookingSlots.count({54, std::nullopt}));

  // A failing preload is logged and ends; the next one runs again.
  server.setFault({{"route", "getV2StudentBookingServices"}, {"status", 503}, {"times", 1}});
  // The 503 does not reach the caller: run() returns normally, and the running mark must be gone
  // or the next preload would wait for one that has ended.
  run(provider.preloadBooking());
  EXPECT_FALSE(provider.bookingPreloadRunning());
  run(provider.preloadBooking());
  // One shared request, one that failed and one after it make 3.
  EXPECT_EQ(requestsOf(server, "getV2StudentBookingServices"), 3);

  // A preload dropped on its way (its owner went) does not leave later calls joining nothing.
  {
    // The task is destroyed at the end of this block with its request still out. The running mark
    // has to be cleared by that destruction, since the code after the request never runs.
    auto dropped = provider.preloadBooking();
    dropped.start();
    EXPECT_TRUE(provider.bookingPreloadRunning());
  }
  EXPECT_FALSE(provider.bookingPreloadRunning());
  // Emptied so that the checks below can be met by the new preload alone and not by what the first
  // one left.
  provider.bookingServices.reset();
  provider.bookingSlots.clear();
  run(provider.preloadBooking());
  EXPECT_TRUE(provider.bookingServices.has_value());
  EXPECT_EQ(provider.bookingSlots.size(), 3u);
}

TEST_F(ProviderWithoutStore, slotsAreKeyedByTheEmployeeNumberOrNoneForOtherText) {
  run(provider.getV2StudentBookingServicesSlots(51, std::string("12")));
  run(provider.getV2StudentBookingServicesSlots(51, std::string("x")));
  std::vector<std::pair<std::int64_t, std::optional<std::int64_t>>> keys;
  for (const auto& [key, slots] : provider.bookingSlots) keys.push_back(key);
  // An empty optional sorts before any number, so the key from "x" comes first although it was
  // read second.
  EXPECT_EQ(keys, (decltype(keys){{51, std::nullopt}, {51, 12}}));
  // The whole text must be a number that fits 64 signed bits. "12a" gives no key instead of 12,
  // and twenty nines exceed the largest value of about 9.2e18, so they give none rather than a
  // wrapped number.
  const std::pair<const char*, std::optional<std::int64_t>> cases[] = {{"12", 12},
                                                                       {"-3", -3},
                                                                       {"x", std::nullopt},
                                                                       {"12a", std::nullopt},
                                                                       {"", std::nullopt},
                                                                       {"99999999999999999999", std::nullopt}};
  for (const auto& [text, key] : cases) EXPECT_EQ(employeeKey(std::string(text)), key) << text;
}

TEST_F(ProviderWithoutStore, aChatHistoryGoesToTheChatsOfItsReceiverOnly) {
  run(provider.getV2Chats());
  ASSERT_EQ(provider.chats.size(), 3u);
  ASSERT_EQ(provider.chats[1]->receiver->id, "ms-maria");
  auto history = run(provider.getV2ChatHistory("ms-maria"));
  EXPECT_EQ(provider.chats[1]->latestMessages.size(), history.size());
  EXPECT_NE(provider.chats[0]->latestMessages.size(), history.size());

  // No cached chat has this receiver any more: returned, stored nowhere.
  auto maria = provider.chats[1];
  // The chat leaves the list, but the pointer above keeps it alive. A history written to it by
  // mistake would still be seen at the end.
  provider.chats.erase(1);
  maria->latestMessages.clear();
  std::vector<std::size_t> before;
  for (const auto& chat : provider.chats) before.push_back(chat->latestMessages.size());
  EXPECT_FALSE(run(provider.getV2ChatHistory("ms-maria")).empty());
  std::vector<std::size_t> after;
  for (const auto& chat : provider.chats) after.push_back(chat->latestMessages.size());
  EXPECT_EQ(after, before);
  EXPECT_TRUE(maria->latestMessages.empty());
}

TEST_F(ProviderWithoutStore, theUserIsAnEmployeeOnlyWithAnEmployeeEdge) {
  EXPECT_FALSE(provider.isEmployee());
  run(provider.getUser());
  ASSERT_TRUE(provider.user);
  EXPECT_FALSE(provider.isEmployee());  // a student
  // The user already cached is the student, so the next getUser() has to replace it for the answer
  // to change.
  network::requestStamps().authToken = [] { return std::optional<std::string>(server_test::kEmployeeToken); };
  run(provider.getUser());
  EXPECT_TRUE(provider.isEmployee());
  // A blank course stands in the list beforehand; the empty result shows that the read replaces
  // the list and does not append to it.
  provider.courses.push_back(std::make_shared<schemas::Course>());
  run(provider.getUserCourses());
  EXPECT_TRUE(provider.courses.empty());  // replaced by the read: this employee has none
  auto lessons = run(provider.getUserDrivingLessons());
  EXPECT_FALSE(lessons.empty());

  auto colleagues = run(provider.getEmployeeColleagues());
  EXPECT_FALSE(colleagues.empty());
  EXPECT_EQ(provider.colleagues.size(), colleagues.size());

  // Colleagues arriving after a sign-out are the caller's, never stored for the next user.
  auto read = provider.getEmployeeColleagues();
  read.start();
  // The list was filled by the read before and must be empty at the end, so neither the old
  // colleagues nor the late ones may remain.
  ApiProvider::raiseDataGeneration();
  colleagues = runStarted(read);
  EXPECT_FALSE(colleagues.empty());
  EXPECT_TRUE(provider.colleagues.empty());
}

TEST_F(ProviderWithoutStore, picturesFromMemoryGoAsPngAndCorruptBytesFailBeforeAnyRequest) {
  try {
    run(provider.uploadImageFromRam("not an image"));
    FAIL() << "no failure";
  } catch (const std::runtime_error& error) {
    // The text must match exactly. Decoding comes before the upload, so the server records no
    // write.
    EXPECT_STREQ(error.what(), "Failed to decode image from ByteData");
  }
  EXPECT_EQ(writes(), 0u);

  // A one-pixel GIF comes back as PNG.
  const unsigned char gif[] = {0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x01, 0x00, 0x01, 0x00, 0x80, 0x00, 0x00, 0xff, 0xff,
                               0xff, 0x00, 0x00, 0x00, 0x21, 0xf9, 0x04, 0x01, 0x00, 0x00, 0x00, 0x00, 0x2c, 0x00, 0x00,
                               0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x02, 0x02, 0x44, 0x01, 0x00, 0x3b};
  auto png = multipartFilePngFromBytes(std::string(reinterpret_cast<const char*>(gif), sizeof gif));
  ASSERT_GT(png.size(), 8u);
  // A PNG file starts with the byte 0x89 followed by the letters PNG, hence the offset of 1.
  EXPECT_EQ(png.substr(1, 3), "PNG");

  network::requestStamps().authToken = [] { return std::optional<std::string>(server_test::kEmployeeToken); };
  auto file = run(provider.uploadImageFromRam(std::string(reinterpret_cast<const char*>(gif), sizeof gif)));
  ASSERT_TRUE(file);
  auto sent = server.writes();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].at("path").as_string(), "user/image");
}

}  // namespace
