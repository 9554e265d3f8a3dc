// Reads the communication, document and monitoring entities from the JSON of the fixture tables
// and checks what they write back: defaults of absent keys, number cutting, null versus empty
// list edges, dates in UTC, and the reads that must fail.
#include <gtest/gtest.h>

#include "record_cases.h"

namespace {

TEST(CommunicationFixtures, RecordsWriteBackWhatTheTablesSay) {
  record_cases::CaseFile file(TAVIK_TEST_DATA_DIR "/cases.json");
  record_cases::expectRoundTrips(file.cases);
}

TEST(CommunicationFixtures, MalformedValuesFailTheRead) {
  record_cases::CaseFile file(TAVIK_TEST_DATA_DIR "/cases.json");
  record_cases::expectFailures(file.cases);
}

}  // namespace
