// The server's parts on their own: route patterns, the loopback check, conditional requests,
// tokens, the JSON writer, options, fault switches, documents and the synthetic catalogue.

#include <gtest/gtest.h>
#include <gio/gunixsocketaddress.h>

#include <boost/json.hpp>
#include <set>
#include <string>

#include "documents.h"
#include "exchange.h"
#include "faults.h"
#include "http_rules.h"
#include "json_text.h"
#include "options.h"
#include "route_table.h"
#include "synthetic.h"

namespace {

namespace json = boost::json;
using namespace platform_server;
using namespace std::string_literals;

TEST(PlatformServerRules, controlPathAcceptsOnlyLoopbackPeers) {
  struct Case {
    const char* address;
    bool loopback;
  } cases[] = {
      // clang-format off
      {"127.0.0.1", true},     {"127.8.9.10", true},     {"::1", true},           {"::ffff:127.0.0.1", true},
      {"192.168.1.20", false}, {"10.0.0.1", false},      {"0.0.0.0", false},      {"::", false},
      {"fe80::1", false},      {"::ffff:192.0.2.1", false}, {"128.0.0.1", false}, {"2001:db8::1", false},
      // clang-format on
  };
  for (const auto& c : cases) {
    // Parses numeric addresses without a name lookup. The port is an arbitrary filler, and a row
    // that does not parse gives null, so the test stops there: null is itself an expected refusal
    // and would let a mistyped "false" row pass.
    GSocketAddress* address = g_inet_socket_address_new_from_string(c.address, 4711);
    ASSERT_NE(address, nullptr) << c.address;
    EXPECT_EQ(isLoopbackPeer(address), c.loopback) << c.address;
    g_object_unref(address);
  }
  // A Unix socket address has no IP address to judge, so it must be refused. Nothing is opened,
  // hence the path need not exist.
  GSocketAddress* unixAddress = g_unix_socket_address_new("/tmp/none");
  EXPECT_FALSE(isLoopbackPeer(unixAddress));
  g_object_unref(unixAddress);
  EXPECT_FALSE(isLoopbackPeer(nullptr));
}

TEST(PlatformServerRules, ifNoneMatchComparesEntityTags) {
  // The quotes are part of an entity tag, which is why the bare header abc in the table must not
  // match.
  const std::string tag = "\"abc\"";
  struct Case {
    const char* header;
    bool matches;
  } cases[] = {
      {"\"abc\"", true}, {"W/\"abc\"", true},  {"\"x\", \"abc\"", true}, {" \"x\" ,\"abc\" ", true},
      {"*", true},       {"\"abd\"", false},   {"abc", false},           {"\"a,bc\"", false},
      {"", false},       {"\"ab\"c\"", false},
  };
  // A header may be "*", one tag or a comma-separated list with loose spacing, and a weak W/
  // prefix is ignored in the comparison. The malformed "ab"c" must not be stitched together into a
  // match.
  for (const auto& c : cases) EXPECT_EQ(ifNoneMatchMatches(c.header, tag), c.matches) << c.header;
  // A comma inside the quotes belongs to the tag. Splitting the header at each comma would yield
  // "a and bc" and lose this match.
  EXPECT_TRUE(ifNoneMatchMatches("\"a,bc\"", "\"a,bc\""));
  // The tag follows the content: a one-character change gives another tag, while equal text gives
  // an equal one, so a client's stored tag stays usable as long as the document is unchanged.
  EXPECT_NE(etagOf("{\"a\":1}"), etagOf("{\"a\":2}"));
  EXPECT_EQ(etagOf("same"), etagOf("same"));
}

TEST(PlatformServerRules, tokenComesOnlyFromTheAuthTokenScheme) {
  EXPECT_EQ(authToken("AuthToken abc-123"), "abc-123");
  // Spaces around the token are dropped. The scheme name is compared with its case, and a scheme
  // followed by nothing but a space counts as no token rather than as an empty one.
  EXPECT_EQ(authToken("AuthToken  abc "), "abc");
  EXPECT_FALSE(authToken("Bearer abc-123"));
  EXPECT_FALSE(authToken("authtoken abc"));
  EXPECT_FALSE(authToken("AuthToken "));
  EXPECT_FALSE(authToken(""));
}

// Builds routes that overlap on purpose: car/pdf under GET also fits the pattern car/{carId} of
// PATCH and DELETE. The handlers are dummies, since these tests look routes up and do not run
// them.
RouteTable sampleTable() {
  RouteTable t;
  auto none = [](Exchange&) { return Reply::none(); };
  t.add({"carById", "PATCH", "v2/student/logbook/car/{carId}", Access::Student, "", none});
  t.add({"deleteCar", "DELETE", "v2/student/logbook/car/{carId}", Access::Student, "", none});
  t.add({"carPdf", "GET", "v2/student/logbook/car/pdf", Access::Student, "bytes", none});
  t.add({"save", "PUT", "v2/student/question/{questionId}/save", Access::Student, "", none});
  t.add({"card", "PUT", "employee/student/{studentId}/{lessonId}/training-card/{topicId}", Access::Employee, "", none});
  return t;
}

TEST(PlatformServerRoutes, patternsMatchSegmentsAndPreferLiterals) {
  const RouteTable t = sampleTable();
  struct Case {
    const char* method;
    const char* path;
    const char* route;  // null: no route
    // Tells a path that exists under another method (405) from one that fits no pattern at all. A
    // GET on car/abc has no route, yet the path is known through PATCH and DELETE.
    bool pathKnown;
  } cases[] = {
      {"GET", "v2/student/logbook/car/pdf", "carPdf", true},
      {"PATCH", "v2/student/logbook/car/pdf", "carById", true},  // "pdf" is a car id for PATCH
      {"PATCH", "v2/student/logbook/car/abc", "carById", true},
      {"DELETE", "/v2/student/logbook/car/abc/", "deleteCar", true},
      {"GET", "v2/student/logbook/car/abc", nullptr, true},  // 405
      {"PUT", "v2/student/question/17/save", "save", true},
      {"PUT", "v2/student/question//save", nullptr, false},
      {"PUT", "v2/student/question/17/save/more", nullptr, false},
      {"PUT", "employee/student/s1/l2/training-card/t3", "card", true},
      {"GET", "v2/unknown", nullptr, false},
  };
  for (const auto& c : cases) {
    const RouteMatch m = t.find(c.method, c.path);
    // A missing route is written as "-" on both sides, so that a null pointer and a route name can
    // be compared as strings and a mismatch prints readably.
    EXPECT_EQ(m.route ? m.route->name : std::string("-"), c.route ? c.route : "-") << c.method << " " << c.path;
    EXPECT_EQ(m.pathKnown, c.pathKnown) << c.method << " " << c.path;
  }
  // Several parameters in one pattern are each stored under their own name, also when a literal
  // segment stands between them.
  const RouteMatch card = t.find("PUT", "employee/student/s1/l2/training-card/t3");
  EXPECT_EQ(card.params.at("studentId"), "s1");
  EXPECT_EQ(card.params.at("lessonId"), "l2");
  EXPECT_EQ(card.params.at("topicId"), "t3");
}

TEST(PlatformServerRoutes, parametersArePercentDecodedWithinTheirSegment) {
  const RouteTable t = sampleTable();
  // The path must be split at slashes before it is decoded. Here a%2Fb%20c stays one segment and
  // becomes "a/b c"; decoding first would make two segments, and the pattern with a single {carId}
  // would no longer fit.
  const RouteMatch m = t.find("PATCH", "v2/student/logbook/car/a%2Fb%20c");
  ASSERT_NE(m.route, nullptr);
  EXPECT_EQ(m.params.at("carId"), "a/b c");
  // Route names are unique within a table: adding a second "save" throws although its method and
  // path differ from the first.
  EXPECT_THROW(
      {
        RouteTable twice = sampleTable();
        twice.add({"save", "GET", "x", Access::Open, "", [](Exchange&) { return Reply::none(); }});
      },
      std::logic_error);
}

TEST(PlatformServerJson, realsStayRealsAndTextIsEscaped) {
  struct Case {
    json::value value;
    const char* text;
  } cases[] = {
      {json::value(2.0), "2.0"},
      {json::value(0.1), "0.1"},
      {json::value(-0.0), "-0.0"},
      {json::value(1e21), "1e+21"},
      {json::value(std::int64_t(2)), "2"},
      {json::value(std::nan("")), "null"},
      {json::value("a\"b\\c\n\x01"), "\"a\\\"b\\\\c\\n\\u0001\""},
      {json::value("Grüß dich"), "\"Grüß dich\""},
      {json::object{{"b", 1}, {"a", json::array{true, nullptr}}}, "{\"b\":1,\"a\":[true,null]}"},
  };
  for (const auto& c : cases) EXPECT_EQ(writeJson(c.value), c.text);
  // This is the double right next to 0.3, so a parser that rounds carelessly would return a
  // different value. Exact equality is intended.
  EXPECT_EQ(parseJson("0.30000000000000004").as_double(), 0.30000000000000004);
  EXPECT_THROW(parseJson("{\"a\":"), JsonError);
  // The brackets are balanced, so the text is valid JSON and the nesting depth, one above the
  // limit, is what must raise the error.
  EXPECT_THROW(parseJson(std::string(kMaxJsonDepth + 1, '[') + std::string(kMaxJsonDepth + 1, ']')), JsonError);
}

TEST(PlatformServerJson, dateTimesFollowTheClientsGrammar) {
  // Seconds, fraction, offset and even the time may be left out, and a space may replace the T.
  for (const char* good : {"2026-12-15T08:00:00.000Z", "2026-12-15T08:00:00Z", "2026-12-15T08:00Z", "2026-12-15",
                           "2026-12-15T08:00:00.123456+01:00", "2026-12-15 08:00:00"})
    EXPECT_TRUE(isDateTime(good)) << good;
  // Near misses of the accepted forms: month 13, hour 25, a fraction point without digits and an
  // offset without its colon.
  for (const char* bad : {"", "15.12.2026", "2026-13-01", "2026-12-15T25:00:00Z", "2026-12-15T08:00:00.Z",
                          "2026-12-15T08:00:00+0100", "2026-12-15Tnoon", "yesterday"})
    EXPECT_FALSE(isDateTime(bad)) << bad;
}

TEST(PlatformServerOptions, readsTheArgumentsAndRefusesBadOnes) {
  // Values may follow as the next argument or after an equals sign; both spellings are mixed here.
  const Options o = parseOptions({"--port", "8080", "--seed=/s", "--state", "/tmp/x.json", "--synthetic-questions", "20000",
                                  "--synthetic-answers=1000000"});
  EXPECT_EQ(o.port, 8080u);
  EXPECT_EQ(o.seedDir, "/s");
  EXPECT_EQ(o.stateFile, std::optional<std::string>("/tmp/x.json"));
  EXPECT_EQ(o.syntheticQuestions, 20000u);
  EXPECT_EQ(o.syntheticAnswers, 1000000u);
  // Without arguments the port is 0, which asks the system for a free one.
  EXPECT_EQ(parseOptions({}).port, 0u);
  // Covers a missing or empty value, a port above 65535, a sign, trailing letters, an unknown
  // option and a bare word. Synthetic answers need synthetic questions to refer to, so that option
  // is refused on its own.
  const std::vector<std::vector<std::string>> bad = {{"--port"},
                                                     {"--port", "70000"},
                                                     {"--port", "-1"},
                                                     {"--port", "12ab"},
                                                     {"--seed", ""},
                                                     {"--state="},
                                                     {"--verbose"},
                                                     {"--synthetic-answers", "5"},
                                                     {"--synthetic-questions", "0"},
                                                     {"8080"}};
  for (const auto& args : bad) EXPECT_THROW(parseOptions(args), OptionsError) << (args.empty() ? "" : args[0]);
}

TEST(PlatformServerFaults, switchesAreCheckedAndCountedDown) {
  // A fault must name a route, choose exactly one kind of change and use known keys with values of
  // the right type and range. Each row breaks one of these rules while the text stays valid JSON,
  // so the refusal comes from parseFault and not from the parser.
  const std::vector<std::string> refused = {
      R"({"status": 500})",                              // no route
      R"({"route": "x", "status": 500, "drop": true})",  // two kinds
      R"({"route": "x", "status": 99})",
      R"({"route": "x", "delayMs": -1})",
      R"({"route": "x", "drop": "yes"})",
      R"({"route": "x", "body": "text"})",  // body without status
      R"({"route": "x", "oversizeBytes": 4})",
      R"({"route": "x"})",                                  // changes nothing
      R"({"route": "x", "status": 500, "colour": "red"})",  // unknown key
  };
  for (const auto& fields : refused)
    EXPECT_THROW(parseFault(parseJson(fields).as_object()), std::invalid_argument) << fields;

  // The html kind fills in status 500 by itself and answers without running the route's handler.
  const Fault html = parseFault(parseJson(R"({"route": "x", "html": true})").as_object());
  EXPECT_EQ(html.breakage, Breakage::Html);
  EXPECT_EQ(html.status, 500u);
  EXPECT_FALSE(html.runsHandler());
  const Fault text = parseFault(parseJson(R"({"route": "x", "status": 503, "body": "busy"})").as_object());
  EXPECT_EQ(text.contentType, "text/plain; charset=utf-8");
  EXPECT_EQ(text.body, "busy");
  // Truncating still runs the handler, and "apply" makes a dropped request run it too.
  EXPECT_TRUE(parseFault(parseJson(R"({"route": "x", "truncate": true})").as_object()).runsHandler());
  EXPECT_TRUE(parseFault(parseJson(R"({"route": "x", "drop": true, "apply": true})").as_object()).runsHandler());

  // The fault for "a" is good for two takes. The third take of "a" falls through to the "*" entry,
  // which has no "times" and therefore stays until it is cleared.
  FaultBoard board;
  board.set(parseFault(parseJson(R"({"route": "a", "status": 500, "times": 2})").as_object()));
  board.set(parseFault(parseJson(R"({"route": "*", "drop": true})").as_object()));
  EXPECT_EQ(board.take("a")->breakage, Breakage::Status);
  EXPECT_EQ(board.take("a")->breakage, Breakage::Status);
  EXPECT_EQ(board.take("a")->breakage, Breakage::Drop);  // its own ran out; the one for every route remains
  EXPECT_EQ(board.take("b")->breakage, Breakage::Drop);
  board.clear("*");
  EXPECT_FALSE(board.take("b"));
}

TEST(PlatformServerDocuments, pdfIsWellFormedWithTrueOffsets) {
  // Parentheses and backslashes delimit or escape text in a PDF string, so the title must appear
  // with its brackets escaped.
  const std::string pdf = makePdf("Fahrtenbuch (Graz)", {"Straße über Gratwein \\ zurück", "zweite Zeile"});
  ASSERT_EQ(pdf.rfind("%PDF-1.4", 0), 0u);
  EXPECT_NE(pdf.find("%%EOF"), std::string::npos);
  EXPECT_NE(pdf.find("(Fahrtenbuch \\(Graz\\))"), std::string::npos);
  // The literal is split because a hex escape takes every hex digit that follows: written
  // together, the e would be read as part of \xdf.
  EXPECT_NE(pdf.find("Stra\xdf"
                     "e"),
            std::string::npos);  // Latin-1 for the standard font
  // The last "startxref" line is followed by the byte offset of the table; 10 is the length of
  // that word with its newline.
  const std::size_t xref = std::stoul(pdf.substr(pdf.rfind("startxref\n") + 10));
  ASSERT_EQ(pdf.compare(xref, 4, "xref"), 0);
  // Every object's offset in the table points at that object.
  for (int object = 1; object <= 5; ++object) {
    // The 9 skips the lines "xref" and "0 6" with their newlines. Entries are 20 bytes long and
    // start with a ten-digit offset; entry 0 is the free-list head, so object 1 is found at xref +
    // 29.
    const std::size_t offset = std::stoul(pdf.substr(xref + 9 + 20 * object, 10));
    EXPECT_EQ(pdf.compare(offset, std::to_string(object).size() + 6, std::to_string(object) + " 0 obj"), 0) << object;
  }
}

TEST(PlatformServerDocuments, wavAndPngHeadersAreRight) {
  const std::string wav = makeSilentWav(500);
  EXPECT_EQ(wav.substr(0, 4), "RIFF");
  EXPECT_EQ(wav.substr(8, 8), "WAVEfmt ");
  // A header of 44 bytes, then 8 bytes of sound per unit of the argument: 500 gives 4000.
  EXPECT_EQ(wav.size(), 44u + 4000u);
  int w = 0, h = 0;
  // The s suffix keeps the literal's full length; a plain conversion would stop at the first zero
  // byte. Width and height are big-endian at offsets 16 and 20: 00 00 01 00 is 256 and 00 00 00 e0
  // is 224.
  const std::string png = "\x89PNG\r\n\x1a\n\x00\x00\x00\x0dIHDR\x00\x00\x01\x00\x00\x00\x00\xe0"s;
  EXPECT_TRUE(pngSize(png, w, h));
  EXPECT_EQ(w, 256);
  EXPECT_EQ(h, 224);
  EXPECT_FALSE(pngSize("GIF89a", w, h));
  // Twenty bytes end right after the width, so the height is missing and the size must not be
  // reported.
  EXPECT_FALSE(pngSize(png.substr(0, 20), w, h));
}

TEST(PlatformServerSynthetic, catalogueAndHistoryAreDeterministicAndComplete) {
  // Builds a fresh seed on each call, so that comparing two results shows the generator depends on
  // nothing but its arguments.
  auto make = [] {
    json::object seed{{"catalogs", json::array{}}, {"progress", json::object{{"question_answers", json::array{}}}}};
    addSyntheticCatalog(seed, 1234, 5000);
    return seed;
  };
  const json::object a = make();
  EXPECT_EQ(writeJson(a), writeJson(make()));
  const auto& catalog = a.at("catalogs").as_array().at(0).as_object();
  EXPECT_EQ(catalog.at("id").as_int64(), kSyntheticCatalogId);
  std::size_t questions = 0, linked = 0;
  std::set<std::int64_t> ids;
  for (const auto& model : catalog.at("exam_models").as_array()) {
    // An exam model states its question count twice, per part and per difficulty. Both sums must
    // agree, or an exam could not be filled to satisfy both.
    std::int64_t partDemand = 0, difficultyDemand = 0;
    for (const auto& part : model.at("exam_model_parts").as_array()) {
      partDemand += part.at("count").as_int64();
      for (const auto& topic : part.at("topics").as_array())
        for (const auto& q : topic.at("questions").as_array()) {
          ++questions;
          ids.insert(q.at("id").as_int64());
          if (!q.at("additional_question_id").is_null()) ++linked;
        }
    }
    for (const auto& [difficulty, count] : model.at("difficulty_question_count").as_object())
      difficultyDemand += count.as_int64();
    EXPECT_EQ(partDemand, difficultyDemand);
  }
  EXPECT_EQ(questions, 1234u);
  // As many distinct ids as questions means that no id occurs twice.
  EXPECT_EQ(ids.size(), 1234u);
  EXPECT_GT(linked, 100u);
  const auto& answers = a.at("progress").at("question_answers").as_array();
  ASSERT_EQ(answers.size(), 5000u);
  // Each answer must point at a question of the generated catalogue.
  for (const auto& answer : answers) ASSERT_TRUE(ids.count(answer.at("questionID").as_int64()));
  EXPECT_TRUE(isDateTime(std::string(answers.front().at("date").as_string())));
  // Timestamps of this fixed form sort as text in time order, so comparing strings is enough to
  // see that the history does not end before it begins.
  EXPECT_LE(std::string(answers.front().at("date").as_string()), std::string(answers.back().at("date").as_string()));
  EXPECT_EQ(isoUtc(0), "1970-01-01T00:00:00.000Z");
}

}  // namespace
