// The tables of visits: each screen and state of the program the audit looks at, with the road
// to it from where the visit before it left the program. A new screen adds a row. A table is one
// road through the program (a student's, an instructor's, an exam computer's), walked by a run
// of its own.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "audit_driver.h"

namespace audit {

struct Visit {
  const char* name;     // names the screenshots: <name>-<width>x<height>.png
  const char* reached;  // what should show when the road has arrived (for the report)
  std::function<bool(const Driver&)> enter;
  std::function<void(const Driver&)> leave;  // back to where the next road starts; may be empty
};

// The visits of a road: "student" (also for an empty or unknown name), "instructor" or
// "exam-computer".
const std::vector<Visit>& visits(const std::string& road);

}  // namespace audit
