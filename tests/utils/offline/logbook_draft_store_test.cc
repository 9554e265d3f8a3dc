// The draft of the trip editor: one write after a burst of saves, atomic replacement, and a
// load that refuses other versions, shapes and damaged files.
#include <glib/gstdio.h>
#include <gtest/gtest.h>

#include "offline_db_support.h"
#include "sync_fixture.h"
#include "utils/offline/logbook_draft_store.h"

namespace sync_test {
namespace {

using offline::LogbookDraft;
using offline::LogbookDraftStore;

// Gives each test its own folder, manual clock and store. The store is built from dir and clock,
// so both have to stay declared above it. The logger is global, so the destructor puts the usual
// printer and level back for the tests that follow.
class Draft : public ::testing::Test {
 protected:
  Draft() : store(dir.path(), clock) {
    ui::Logger::setRootLevel(ui::LogLevel::debug);
    ui::Logger::setRootPrinter(log);
  }
  ~Draft() override {
    ui::Logger::setRootPrinter(std::make_shared<ui::CustomPrettyPrinter>());
    ui::Logger::setRootLevel(ui::LogLevel::info);
  }
  // The start kilometers serve as the mark by which a test tells which draft was written. The
  // entry id and the companion's signature stay unset.
  static LogbookDraft draft(double start, std::optional<std::string> student = std::nullopt) {
    LogbookDraft d;
    d.entry = std::make_shared<models::V2LogbookEntryPut>();
    d.entry->startKilometers = start;
    d.entry->waypoints = {"Graz", "Leoben"};
    d.studentID = "stu-1";
    d.signatureStudent = std::move(student);
    return d;
  }
  bool fileExists() const { return g_file_test(store.path().c_str(), G_FILE_TEST_EXISTS); }
  // Goes past the store and its encoding, so that a test can plant any text, damaged or not.
  void writeFile(const std::string& text) const { g_file_set_contents(store.path().c_str(), text.c_str(), -1, nullptr); }
  // The debounce timer fired; its write runs on the loop.
  void fire() {
    clock.advance(LogbookDraftStore::kDebounce);
    pumpFor(100ms);
  }

  offline_test::TempDir dir;
  async::ManualClock clock;
  LogbookDraftStore store;
  std::shared_ptr<LogLines> log = std::make_shared<LogLines>();
};

// The saves fall at 0, 200 and 400 ms. At 799 ms there is still no file, although the first save
// is long past: each save starts the wait anew, and only the last draft is written.
TEST_F(Draft, aBurstOfSavesWritesOnceTheLastDraft) {
  store.save(draft(1));
  clock.advance(200ms);
  store.save(draft(2));
  clock.advance(200ms);
  // The length is given because these are bytes and not text; 0x89 is not valid UTF-8 at this
  // place, so the signature must survive the way through JSON unchanged.
  store.save(draft(3, std::string("\x89PNG\r\n", 6)));
  clock.advance(399ms);
  pumpFor(50ms);
  EXPECT_FALSE(fileExists());
  fire();
  // The write itself takes real time, more of it on a loaded machine.
  for (int i = 0; i < 100 && !fileExists(); ++i) pumpFor(50ms);
  ASSERT_TRUE(fileExists());
  EXPECT_FALSE(g_file_test((store.path() + ".tmp").c_str(), G_FILE_TEST_EXISTS));
  auto loaded = run(store.load());
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->entry->startKilometers, 3.0);
  EXPECT_EQ(loaded->entry->waypoints, (std::vector<std::string>{"Graz", "Leoben"}));
  EXPECT_EQ(loaded->signatureStudent, std::optional<std::string>(std::string("\x89PNG\r\n", 6)));
  EXPECT_FALSE(loaded->signatureCompanion);
  EXPECT_EQ(loaded->studentID, "stu-1");
  EXPECT_FALSE(loaded->entryID);
}

// The search includes the quotes, so entry is not found inside entry_id. A missing last key would
// pass the order checks, since npos is the largest value, but the null check at the end catches
// it.
TEST_F(Draft, theFileKeepsItsKeysInOrderAndAbsentSignaturesAreNull) {
  const std::string text = LogbookDraftStore::encode(draft(1));
  const auto at = [&](const char* key) { return text.find(std::string("\"") + key + "\""); };
  EXPECT_LT(at("version"), at("student_id"));
  EXPECT_LT(at("student_id"), at("entry_id"));
  EXPECT_LT(at("entry_id"), at("entry"));
  EXPECT_LT(at("entry"), at("signature_student"));
  EXPECT_LT(at("signature_student"), at("signature_companion"));
  EXPECT_NE(text.find("\"signature_student\":null"), std::string::npos);
  EXPECT_NE(text.find("\"signature_companion\":null"), std::string::npos);
}

// Firing the timer after the clear shows that the pending save was dropped and does not bring the
// file back.
TEST_F(Draft, clearWithinTheDebounceLeavesNoFile) {
  store.save(draft(1));
  run(store.clear());
  fire();
  EXPECT_FALSE(fileExists());
  // And a written draft goes with clear, after its write.
  store.save(draft(2));
  // The flush is started but not awaited, so the clear comes in while it may still be writing. The
  // file has to be gone once both are done.
  auto flushing = store.flush();
  flushing.start();
  run(store.clear());
  while (!flushing.done()) g_main_context_iteration(nullptr, TRUE);
  EXPECT_FALSE(fileExists());
}

// Every case loads as no draft, but only some are logged: a wrong version, student id or entry
// shape is refused silently, while the other three leave a read failure in the log.
TEST_F(Draft, loadRefusesWhatIsNotADraftOfThisVersion) {
  struct Case {
    const char* name;
    const char* text;
    bool logged;
  } cases[] = {
      {"version 2", R"({"version":2,"student_id":"s","entry_id":null,"entry":{}})", false},
      {"student id a number", R"({"version":1,"student_id":7,"entry_id":null,"entry":{}})", false},
      {"entry not an object", R"({"version":1,"student_id":"s","entry_id":null,"entry":[]})", false},
      {"entry id a number", R"({"version":1,"student_id":"s","entry_id":5,"entry":{}})", true},
      {"not JSON", "{version", true},
      {"damaged Base64", R"({"version":1,"student_id":"s","entry_id":null,"entry":{},"signature_student":"a$b="})", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    log->lines.clear();
    writeFile(c.text);
    EXPECT_FALSE(run(store.load()));
    bool logged = false;
    for (const auto& line : log->lines) logged = logged || line.rfind("logbook draft read failed: ", 0) == 0;
    EXPECT_EQ(logged, c.logged);
  }
  // After the clear there is no file at all, which is an ordinary state: no draft and no log line.
  log->lines.clear();
  run(store.clear());
  EXPECT_FALSE(run(store.load()));
  EXPECT_TRUE(log->lines.empty());
}

// An empty text counts as an absent signature, not as a signature of zero bytes, and does not make
// the rest of the draft unreadable.
TEST_F(Draft, anEmptySignatureReadsAsNone) {
  writeFile(R"({"version":1,"student_id":"s","entry_id":"e-1","entry":{"start_kilometers":5},"signature_student":""})");
  auto loaded = run(store.load());
  ASSERT_TRUE(loaded);
  EXPECT_FALSE(loaded->signatureStudent);
  EXPECT_EQ(loaded->entryID, std::optional<std::string>("e-1"));
  EXPECT_EQ(loaded->entry->startKilometers, 5.0);
}

TEST_F(Draft, aFailedWriteKeepsTheEarlierDraft) {
  store.save(draft(1));
  // The flush writes at once; the clock is not moved here.
  run(store.flush());
  // The temporary file's place is taken by a folder: the write fails before the rename.
  g_mkdir((store.path() + ".tmp").c_str(), 0700);
  store.save(draft(2));
  run(store.flush());
  EXPECT_TRUE(log->lines.size() >= 1 && log->lines.back().rfind("logbook draft write failed: ", 0) == 0);
  auto loaded = run(store.load());
  ASSERT_TRUE(loaded);
  // The value is 1 and not 2: the load gives what is in the file, not the draft whose write
  // failed.
  EXPECT_EQ(loaded->entry->startKilometers, 1.0);
}

}  // namespace
}  // namespace sync_test
