// Sign-in with a ticket code and the checks of the token on the routes.

#include <gtest/gtest.h>

#include "json_text.h"
#include "server_process.h"

namespace {

using namespace server_test;

// Talks to a running server and checks how a ticket code becomes a token and which routes that
// token then opens. A code goes through ticketBody to the auth-token route, and the token read
// from the answer is sent with the requests that follow. Each test starts its own ServerProcess,
// so a ticket used up or an account deleted in one test does not reach another. Within a test the
// order counts, because an exchange activates the ticket and a second exchange of it is then
// refused.
std::string ticketBody(const std::string& code) { return platform_server::writeJson(boost::json::object{{"ticket", code}}); }

TEST(PlatformServerSignIn, ticketLookupNamesTheHolderAndUnknownCodesFailAsThePlatformDoes) {
  ServerProcess server;
  struct Case {
    const char* code;
    unsigned status;
    const char* firstname;
  } cases[] = {{kFreshTicket, 200, "Anna"},
               {kActivatedTicket, 200, "Lukas"},
               {kExpiredTicket, 200, "sophie"},
               {kEmployeeTicket, 200, "Maria"},
               {"AAAA-BBBB-CCCC-DDDD", 500, nullptr}};
  for (const auto& c : cases) {
    const Response r = server.get(std::string("v2/auth/ticket/") + c.code);
    EXPECT_EQ(r.status, c.status) << c.code;
    // The unknown code has a null firstname, so its 500 is checked by status alone and its body is
    // not parsed.
    if (c.firstname) {
      EXPECT_EQ(r.json().at("firstname").as_string(), c.firstname) << c.code;
    }
  }
}

TEST(PlatformServerSignIn, freshTicketGivesATokenOnceAndActivatedOrUnknownOnesAreRefused) {
  ServerProcess server;
  const Response first = server.post("v2/auth/auth-token", ticketBody(kFreshTicket));
  // ASSERT and not EXPECT, because the token is read out of this body next.
  ASSERT_EQ(first.status, 200u) << first.body;
  const std::string token(first.json().at("token").as_string());
  EXPECT_FALSE(token.empty());
  const Response student = server.get("v2/student", token);
  ASSERT_EQ(student.status, 200u);
  EXPECT_EQ(student.json().at("firstname").as_string(), "Anna");
  EXPECT_TRUE(student.json().at("ticket").at("activated").as_bool());

  // The exchange above has activated this ticket, so it now gets the same 409 as one that was
  // seeded as activated.
  EXPECT_EQ(server.post("v2/auth/auth-token", ticketBody(kFreshTicket)).status, 409u);
  EXPECT_EQ(server.post("v2/auth/auth-token", ticketBody(kActivatedTicket)).status, 409u);
  // An unknown code is a 404 here, while the lookup route answers 500 for the same code.
  EXPECT_EQ(server.post("v2/auth/auth-token", ticketBody("AAAA-BBBB-CCCC-DDDD")).status, 404u);
  // This body is valid JSON with a number where the code belongs, the next one is cut off; both
  // count as bad input, not as an unknown ticket.
  EXPECT_EQ(server.post("v2/auth/auth-token", "{\"ticket\": 4711}").status, 400u);
  EXPECT_EQ(server.post("v2/auth/auth-token", "{\"ticket\": ").status, 400u);
}

// An instructor's account has no student: its ticket gives a token all the same, with which the
// user is an employee and every student route is refused.
TEST(PlatformServerSignIn, anEmployeesTicketGivesATokenOfAnAccountWithoutAStudent) {
  ServerProcess server;
  const Response exchanged = server.post("v2/auth/auth-token", ticketBody(kEmployeeTicket));
  ASSERT_EQ(exchanged.status, 200u) << exchanged.body;
  const std::string token(exchanged.json().at("token").as_string());
  const Response user = server.get("user", token);
  ASSERT_EQ(user.status, 200u);
  EXPECT_EQ(user.json().at("edges").at("employee").at("id").as_string(), "emp-maria");
  EXPECT_EQ(server.get("employee/colleagues", token).status, 200u);
  for (const char* path : {"v2/student", "v2/student/question/catalogs", "v2/student/notifications", "v2/chats"})
    EXPECT_EQ(server.get(path, token).status, 403u) << path;
  EXPECT_EQ(server.post("v2/auth/auth-token", ticketBody(kEmployeeTicket)).status, 409u);
}

TEST(PlatformServerSignIn, expiredTicketSignsInButTheStudentsRoutesAnswerGoneWithTheDate) {
  ServerProcess server;
  const Response exchanged = server.post("v2/auth/auth-token", ticketBody(kExpiredTicket));
  ASSERT_EQ(exchanged.status, 200u);
  // Runs once with the token just issued and once with the seeded one, so the 410 is shown to hang
  // on the account and not on how the token was obtained.
  for (const std::string& token : {std::string(exchanged.json().at("token").as_string()), std::string(kSophieToken)}) {
    const Response r = server.get("v2/student", token);
    EXPECT_EQ(r.status, 410u);
    EXPECT_EQ(r.json().at("date").as_string(), "31.10.2026");
    EXPECT_EQ(server.get("v2/student/question/progress", token).status, 410u);
    EXPECT_EQ(server.get("user", token).status, 200u);  // the account itself is still there
  }
}

TEST(PlatformServerSignIn, routesCheckTheTokenAndTheKindOfAccount) {
  ServerProcess server;
  struct Case {
    std::string path;
    // Sent the way the client sends it. The row that puts a valid token into an Authorization
    // header instead expects 401, so that header does not sign anyone in.
    std::optional<std::string> token;
    std::map<std::string, std::string> headers;
    unsigned status;
  } cases[] = {
      {"v2/student", std::nullopt, {}, 401},
      {"v2/student", std::string("not-a-token"), {}, 401},
      {"v2/student", std::nullopt, {{"Authorization", std::string("Bearer ") + kLukasToken}}, 401},
      {"v2/student", std::string(kEmployeeToken), {}, 403},
      {"employee/colleagues", std::string(kLukasToken), {}, 403},
      {"employee/colleagues", std::string(kEmployeeToken), {}, 200},
      {"user", std::string(kEmployeeToken), {}, 200},
      {"app/settings", std::nullopt, {}, 200},
      {"v2/languages", std::nullopt, {}, 200},
      {"v2/exam-computer", std::nullopt, {}, 401},
      {"v2/exam-computer?examComputerToken=wrong", std::nullopt, {}, 401},
      {std::string("v2/exam-computer?examComputerToken=") + kExamComputerToken, std::nullopt, {}, 200},
      {"v2/nothing-here", std::string(kLukasToken), {}, 404},
  };
  for (const auto& c : cases) {
    Request r;
    r.path = c.path;
    r.token = c.token;
    r.headers = c.headers;
    const Response answer = server.send(r);
    EXPECT_EQ(answer.status, c.status) << c.path;
    // Every refusal in the table must also carry a JSON object with an error member, whichever
    // check refused it.
    if (c.status >= 400) {
      EXPECT_TRUE(answer.json().as_object().contains("error")) << c.path;
    }
  }
  // The path exists but not for DELETE, which gives 405; a path that does not exist gives 404 in
  // the table above.
  Request wrongMethod;
  wrongMethod.method = "DELETE";
  wrongMethod.path = "v2/student";
  wrongMethod.token = std::string(kLukasToken);
  EXPECT_EQ(server.send(wrongMethod).status, 405u);
}

TEST(PlatformServerSignIn, examComputerConnectsWithItsCodeAndADeletedAccountLosesItsToken) {
  ServerProcess server;
  // The connection code travels in the query and the body stays empty. A code the server does not
  // know is a 404, a missing one a 400.
  const Response token = server.post("v2/exam-computer/token?connectionCode=PC-4711-GRAZ", "");
  ASSERT_EQ(token.status, 200u);
  EXPECT_EQ(token.json().at("token").as_string(), kExamComputerToken);
  EXPECT_EQ(server.post("v2/exam-computer/token?connectionCode=PC-0000", "").status, 404u);
  EXPECT_EQ(server.post("v2/exam-computer/token", "").status, 400u);

  Request deletion;
  deletion.method = "DELETE";
  deletion.path = "user";
  deletion.token = std::string(kLukasToken);
  EXPECT_EQ(server.send(deletion).status, 204u);
  // With the account gone its token is as good as none, and its ticket is looked up like an
  // unknown code, hence 500.
  EXPECT_EQ(server.get("v2/student", std::string(kLukasToken)).status, 401u);
  EXPECT_EQ(server.get(std::string("v2/auth/ticket/") + kActivatedTicket).status, 500u);
  // A reset brings the seeded account back, and the same token works again without a new exchange.
  server.reset();
  EXPECT_EQ(server.get("v2/student", std::string(kLukasToken)).status, 200u);
}

}  // namespace
