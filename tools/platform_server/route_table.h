#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "exchange.h"

namespace platform_server {

// Who may call a route.
enum class Access {
  Open,          // anybody: sign-in, app settings, files
  SignedIn,      // any account's token ("Authorization: AuthToken <token>")
  Student,       // an account with a student record; an expired ticket answers 410
  Employee,      // an account with an employee record
  ExamComputer,  // the exam computer's token in the query parameter examComputerToken
};

using Handler = std::function<Reply(Exchange&)>;

// One endpoint. `name` is the client's operation name and names the route on the control path;
// `result` is the record the answer holds: a type name, "[T]" for a list of T, "bytes" for a
// file and "" for none.
struct Route {
  std::string name;
  std::string method;
  std::string pattern;  // relative, e.g. "v2/student/question/{questionId}/save"
  Access access;
  std::string result;
  Handler handler;
  // The body carries a ticket code or a token: the write log on the control path leaves it out.
  bool secretBody = false;
};

struct RouteMatch {
  const Route* route = nullptr;
  std::map<std::string, std::string> params;
  bool pathKnown = false;  // some route has this path, perhaps for another method (405)
};

// The endpoints as a table. A path segment "{name}" matches one non-empty segment, which is
// percent-decoded; where two patterns match, the one with more literal segments wins, so
// "v2/student/logbook/car/pdf" is not taken for a car id.
class RouteTable {
 public:
  void add(Route route);
  RouteMatch find(std::string_view method, std::string_view path) const;
  const Route* named(std::string_view name) const;
  const std::vector<Route>& routes() const { return _routes; }

 private:
  struct Compiled {
    std::vector<std::string> segments;
    std::vector<bool> isParam;
    int literals = 0;
  };
  std::vector<Route> _routes;
  std::vector<Compiled> _compiled;
};

// Splits a path at "/" (no empty segments kept at the ends) and percent-decodes each segment.
std::vector<std::string> splitPath(std::string_view path);

}  // namespace platform_server
