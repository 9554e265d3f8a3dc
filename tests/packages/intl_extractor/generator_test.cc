// The table generator, run the way the build runs it, on small row files.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>

namespace {

// status is the generator's exit code, or -1 when it did not exit by itself, as after a signal.
// output holds its standard output and standard error mixed.
struct GeneratorRun {
  int status;
  std::string output;
};

// mode is either the directory to write to or --check. The command goes through a shell, which
// splits at blanks, so counts may carry a further option after the numbers, as in 1,1,1
// --kept-german 0,3,3.
GeneratorRun generate(const std::string& rows, const std::string& mode, const std::string& counts = "1,1,1") {
  const std::string command = std::string(TAVIK_PYTHON) + " " + TAVIK_SOURCE_DIR +
                              "/packages/intl_extractor/generate_tables.py " + TAVIK_TEST_DATA_DIR "/" + rows + " " + mode +
                              " --counts " + counts + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  std::string output;
  std::array<char, 512> buffer;
  while (std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe)) output.append(buffer.data(), n);
  // The loop has read to the end of the output, so the generator cannot block on a full pipe;
  // pclose then waits for it and returns a wait status, not an exit code.
  const int status = pclose(pipe);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

TEST(TableGenerator, writesTheTablesForValidRows) {
  // The process id keeps test runs at the same time out of each other's directory.
  const auto out = std::filesystem::temp_directory_path() / ("intl_generator_" + std::to_string(getpid()));
  const GeneratorRun run = generate("valid.json", out.string());
  EXPECT_EQ(run.status, 0) << run.output;
  for (const char* file : {"app_localizations_tables.h", "key_table.cc", "app_localizations_de.cc",
                           "app_localizations_en.cc", "app_localizations_hr.cc", "app_localizations_sl.cc"}) {
    EXPECT_TRUE(std::filesystem::exists(out / "intl" / "generated" / file)) << file;
  }
  // EXPECT failures do not end the test, so this is reached after them as well.
  std::filesystem::remove_all(out);
}

TEST(TableGenerator, rejectsBrokenRows) {
  const struct {
    const char* rows;
    const char* message;
  } cases[] = {
      // clang-format off
      {"key_collision.json", "row 5 (t71495672): key collision with row 4: 'Frage55270' and 'Frage85247'"},
      {"key_not_of_its_text.json", "row 1 (t414099716): key does not match its German text (t414099715)"},
      {"params_out_of_order.json", "placeholder mismatch: params ['total', 'current'], German text has ['current', 'total']"},
      {"translation_lacks_placeholder.json", "row 2 (t598684514): placeholder mismatch: hr lacks {total}"},
      {"translation_repeats_placeholder.json", "placeholder mismatch: sl has {total} 2 times"},
      {"plain_row_with_placeholder.json", "placeholder mismatch: en has {name}, which the row does not declare"},
      {"plural_form_missing.json", "row 3 (t507706451): sl: plural form one missing"},
      {"language_missing.json", "row 3 (t507706451): no text for hr"},
      {"control_character.json", "en holds the control character U+0009"},
      {"english_drops_a_blank_edge.json", "row 1 (t235349239): en has blanks (1, 0) at its ends, the German text (1, 1)"},
      {"croatian_drops_a_blank_edge.json", "row 1 (t235349239): hr has blanks (1, 0) at its ends, the German text (1, 1)"},
      {"slovenian_drops_a_no_break_space.json", "row 1 (t919027049): sl has 0 no-break spaces, the German text 1"},
      {"croatian_holds_a_no_break_space.json", "row 1 (t919027049): hr holds a no-break space or hyphen"},
      {"second_zero_form.json", "row 2 (t598684514): only t507706451 has a zero form"},
      // clang-format on
  };
  for (const auto& c : cases) {
    // key_collision.json is called with a count of three plain rows. The std::string on the right
    // makes this a comparison of text, not of pointers.
    const GeneratorRun run = generate(c.rows, "--check", c.rows == std::string("key_collision.json") ? "3,1,1" : "1,1,1");
    // An uncaught Python exception exits with 1 as well, so the message is what shows that the
    // intended rule refused the rows.
    EXPECT_EQ(run.status, 1) << c.rows;
    EXPECT_NE(run.output.find(c.message), std::string::npos) << c.rows << ": " << run.output;
  }
}

TEST(TableGenerator, countsTheRowsEachLanguageKeepsInGerman) {
  // valid.json: English translates every row, Croatian and Slovenian keep all three in German.
  EXPECT_EQ(generate("valid.json", "--check", "1,1,1 --kept-german 0,3,3").status, 0);
  // The numbers stand for en, hr and sl: hr is now expected to keep 2 rows but keeps 3, while en
  // and sl still match.
  const GeneratorRun run = generate("valid.json", "--check", "1,1,1 --kept-german 0,2,3");
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.output.find("wrong count: hr keeps 3 rows in German, expected 2"), std::string::npos) << run.output;
}

// The first number counts plain rows, the last plural rows. Both errors must appear in one output,
// so the generator may not stop at the first wrong count.
TEST(TableGenerator, rejectsAWrongRowCount) {
  const GeneratorRun run = generate("valid.json", "--check", "962,76,11");
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.output.find("wrong count: 1 plain rows, expected 962"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("wrong count: 1 plural rows, expected 11"), std::string::npos) << run.output;
}

}  // namespace
