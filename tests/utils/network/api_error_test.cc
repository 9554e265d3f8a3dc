/*
 * Checks how a failed request is turned into the kind of error shown to the user. Transport
 * failures are sorted by failure kind, inner error and error text; answers with an error status go
 * to a list of handlers, the screen's before the defaults, and fall back to a general error. The
 * rest covers the text helpers: the heading of the details, the Apple error code and the masking
 * of secret query values.
 */
#include "utils/network/api_error.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

using http::FailureKind;
using http::InnerError;
using network::ApiErrorKind;

// Leaves the body as raw text, so turning it into JSON, also when it is empty, is part of what the
// classifier is tested for.
http::RequestFailure answered(int status, std::string body) {
  http::Response response;
  response.status = status;
  response.body = std::move(body);
  return http::RequestFailure::badResponse(std::move(response));
}

TEST(ApiErrorClassifier, eachFailureChoosesItsDialog) {
  struct Case {
    const char* name;
    // An exception_ptr can hold unrelated types, so request failures, a standard exception and a
    // localised message fit into one table.
    std::exception_ptr failure;
    ApiErrorKind kind;
  };
  // The message is the same "failed" throughout, so rows differ only in kind, inner error and the
  // low-level text. For kind Unknown that text decides: the Apple domain with -1009 means no
  // internet, with another code an unreachable server, and without a code a general error.
  auto transport = [](FailureKind kind, InnerError inner, std::string text = "") {
    return std::make_exception_ptr(http::RequestFailure(kind, "failed", std::move(text), inner));
  };
  // clang-format off
  const std::vector<Case> cases = {
      {"socket failure", transport(FailureKind::ConnectionError, InnerError::Socket), ApiErrorKind::NoInternet},
      {"other connection error", transport(FailureKind::ConnectionError, InnerError::Other), ApiErrorKind::ServerNotReachable},
      {"name not resolved", transport(FailureKind::Unknown, InnerError::Other, "net::ERR_NAME_NOT_RESOLVED"), ApiErrorKind::NoInternet},
      {"apple offline code", transport(FailureKind::Unknown, InnerError::Other, "NSURLErrorDomain code=-1009"), ApiErrorKind::NoInternet},
      {"apple other code", transport(FailureKind::Unknown, InnerError::Other, "NSURLErrorDomain code=-1004 x"), ApiErrorKind::ServerNotReachable},
      {"apple without code", transport(FailureKind::Unknown, InnerError::Other, "NSURLErrorDomain"), ApiErrorKind::General},
      {"connection time-out", transport(FailureKind::ConnectionTimeout, InnerError::None), ApiErrorKind::ConnectionTimeout},
      {"send time-out", transport(FailureKind::SendTimeout, InnerError::None), ApiErrorKind::SendTimeout},
      {"receive time-out", transport(FailureKind::ReceiveTimeout, InnerError::None), ApiErrorKind::ReceiveTimeout},
      {"cancelled", transport(FailureKind::Cancelled, InnerError::None), ApiErrorKind::Cancelled},
      {"bad certificate", transport(FailureKind::BadCertificate, InnerError::Tls), ApiErrorKind::BadCertificate},
      {"unknown", transport(FailureKind::Unknown, InnerError::Other, "Connection reset"), ApiErrorKind::General},
      {"plain exception", std::make_exception_ptr(std::runtime_error("boom")), ApiErrorKind::General},
      {"localised message", std::make_exception_ptr(network::LocalizedFailure{"Titel", "Text"}), ApiErrorKind::Localized},
  };
  // clang-format on
  for (const auto& each : cases) {
    SCOPED_TRACE(each.name);
    // Both handler lists are empty, so the kind comes from the failure alone.
    EXPECT_EQ(network::classifyApiError(each.failure, {}, {}).kind, each.kind);
  }
}

TEST(ApiErrorClassifier, badResponsesGoToTheScreensHandlerFirstThenTheDefaults) {
  // Each action writes its own number here, which shows which handler was chosen. The screen's 400
  // writes 4000 to tell it from the default 400.
  int ran = 0;
  const std::vector<network::ErrorHandler> defaults = {{403, nullptr, [&](const auto&) { ran = 403; }},
                                                       {400, nullptr, [&](const auto&) { ran = 400; }},
                                                       {500, nullptr, [&](const auto&) { ran = 500; }}};
  const std::vector<network::ErrorHandler> screen = {{409, nullptr, [&](const auto&) { ran = 409; }},
                                                     {400, nullptr, [&](const auto&) { ran = 4000; }}};

  auto conflict = network::classifyApiError(std::make_exception_ptr(answered(409, "{\"x\":1}")), screen, defaults);
  // Must stop the test on a mismatch, since the next line uses the handler.
  ASSERT_EQ(conflict.kind, ApiErrorKind::Handled);
  // Classifying only picks the handler; running its action with the parsed body is left to the
  // caller.
  conflict.handler->action(conflict.body);
  EXPECT_EQ(ran, 409);

  auto invalid = network::classifyApiError(std::make_exception_ptr(answered(400, "")), screen, defaults);
  ASSERT_EQ(invalid.kind, ApiErrorKind::Handled);
  invalid.handler->action(invalid.body);
  EXPECT_EQ(ran, 4000) << "the screen's 400 wins over the default";

  // The screen has no handlers here, so the default for 500 is taken, and the body arrives as
  // parsed JSON.
  auto server = network::classifyApiError(std::make_exception_ptr(answered(500, R"({"error":"db down"})")), {}, defaults);
  ASSERT_EQ(server.kind, ApiErrorKind::Handled);
  EXPECT_EQ(server.body.at("error").as_string(), "db down");

  // 409 was handled above only through the screen's list. Without it no default matches, the error
  // becomes general, and the empty body is shown as an empty object.
  auto unhandled = network::classifyApiError(std::make_exception_ptr(answered(409, "")), {}, defaults);
  EXPECT_EQ(unhandled.kind, ApiErrorKind::General);
  EXPECT_EQ(unhandled.statusText, "Status 409");
  EXPECT_EQ(unhandled.bodyText, "{}");
}

TEST(ApiErrorClassifier, detailsHeadingAndAppleCodesReadTheirTexts) {
  // Blank lines are skipped, and the first line with text is cut at its colon; without a colon the
  // whole line is the heading.
  EXPECT_EQ(network::detailsHeading("\n  \nFormatException: bad input\nmore"), "FormatException");
  EXPECT_EQ(network::detailsHeading("no colon here"), "no colon here");
  EXPECT_EQ(network::detailsHeading(""), "");
  // The code is read with its sign, and only if the domain name is present and a number follows;
  // otherwise the result is empty and not 0, so the caller can tell a missing code from a real
  // one.
  EXPECT_EQ(network::appleUrlErrorCode("NSURLErrorDomain code=-1020"), -1020);
  EXPECT_EQ(network::appleUrlErrorCode("NSURLErrorDomain code=abc"), std::nullopt);
  EXPECT_EQ(network::appleUrlErrorCode("code=-1009"), std::nullopt);
}

}  // namespace

namespace {

// A value is masked only behind a question mark and only if its whole parameter name matches, in
// upper or lower case. The mask ends at the next &, #, quote or space, so what follows survives:
// page=2 and #top stay in the third row. An empty value is masked too.
TEST(ApiErrorDetails, secretQueryValuesAreRedactedAndEverythingElseStays) {
  struct Case {
    const char* text;
    const char* shown;
  };
  // clang-format off
  const std::vector<Case> cases = {
      {"GET http://127.0.0.1:8700/v2/exam-computer?examComputerToken=wl-exam-pc-1-d93b02f4 failed",
       "GET http://127.0.0.1:8700/v2/exam-computer?examComputerToken=*** failed"},
      {"v2/exam-computer/activate?connectionCode=PC-4711-GRAZ&lang=de", "v2/exam-computer/activate?connectionCode=***&lang=de"},
      {"https://x.invalid/a?page=2&auth_token=abc#top", "https://x.invalid/a?page=2&auth_token=***#top"},
      {"\"url\": \"https://x.invalid/a?Token=abc\"", "\"url\": \"https://x.invalid/a?Token=***\""},
      {"a?EXAMCOMPUTERTOKEN=1&examComputerToken=2", "a?EXAMCOMPUTERTOKEN=***&examComputerToken=***"},
      // Names that only contain the word, and texts without a query, stay as they are.
      {"a?tokens=1&tokenized=2&c=PC-4711", "a?tokens=1&tokenized=2&c=PC-4711"},
      {"examComputerToken=wl-exam outside a query", "examComputerToken=wl-exam outside a query"},
      {"a?examComputerToken=", "a?examComputerToken=***"},
      {"", ""},
  };
  // clang-format on
  for (const Case& c : cases) EXPECT_EQ(network::redactSecrets(c.text), c.shown) << c.text;
}

}  // namespace
