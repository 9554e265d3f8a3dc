#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

struct CheckRun {
  int status;
  std::string output;
};

CheckRun check(const std::string& folder, const std::string& options = "") {
  const std::string command = "python3 " TAVIK_SOURCE_DIR "/tools/recordgen/recordgen.py --check " + options + " " + folder +
                              " 2>&1";
  CheckRun run{0, {}};
  FILE* pipe = popen(command.c_str(), "r");
  char buffer[4096];
  while (std::fgets(buffer, sizeof buffer, pipe)) run.output += buffer;
  run.status = pclose(pipe);
  return run;
}

TEST(RecordSchemaCheck, reportsEveryBrokenRowWithItsLine) {
  const CheckRun run = check(TAVIK_TEST_DATA_DIR "/bad");
  EXPECT_NE(run.status, 0);
  const char* expected[] = {
      "entities/broken.records:3: id=int needs the row 'id id int 0'",
      "entities/broken.records:4: unknown kind 'texty'",
      "entities/broken.records:5: default \"\" does not fit kind int",
      "entities/broken.records:6: unknown field flag 'loud'",
      "entities/broken.records:7: duplicate field key c",
      "entities/broken.records:8: unknown directive '@frob'",
      "entities/broken.records:11: only a single edge can be weak",
      "entities/broken.records:13: duplicate type Wrong",
      "entities/broken.records:17: duplicate enum key r",
      "entities/broken.records:10: error: entity Nowhere is defined by no schema file",
      "models/broken.records:2: Colour is a record here, but is declared as enum",
      "models/broken.records:3: field name toJson clashes",
      "models/broken.records:4: Body is an enum here, but is declared as model",
      "models/broken.records:7: Later must be declared before Derived, which extends it",
      "models/broken.records:15: second @extends",
      "models/broken.records:18: @extends Loop makes a cycle",
      "models/broken.records:21: @extends Absent names no model",
      "models/broken.records:25: @extends comes before the first field row",
      "models/broken.records:29: duplicate field key a (first at",
  };
  for (const char* message : expected)
    EXPECT_NE(run.output.find(message), std::string::npos) << message << "\n" << run.output;
}

TEST(RecordSchemaCheck, sparseEdgesAreSingleOwnedAndClashWithNoEdge) {
  const CheckRun run = check(TAVIK_TEST_DATA_DIR "/bad");
  for (const char* message : {"entities/sparse.records:5: only a single edge that is not weak can be sparse",
                              "entities/sparse.records:6: only a single edge that is not weak can be sparse",
                              "entities/sparse.records:7: sparse edge c clashes with the edge setC"})
    EXPECT_NE(run.output.find(message), std::string::npos) << message << "\n" << run.output;
}

TEST(RecordSchemaCheck, missingNamesAreOnlyWarningsWhenAllowed) {
  const CheckRun run = check(TAVIK_TEST_DATA_DIR "/bad", "--allow-missing");
  EXPECT_NE(run.output.find("warning: entity Nowhere"), std::string::npos) << run.output;
}

TEST(RecordSchemaCheck, theProjectSchemaIsClean) {
  const CheckRun run = check(TAVIK_SOURCE_DIR "/schema");
  EXPECT_EQ(run.status, 0) << run.output;
}

}  // namespace
