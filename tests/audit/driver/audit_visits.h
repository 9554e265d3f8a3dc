// The table of visits: each screen and state of the program the audit looks at, with the road
// to it from where the visit before it left the program. A new screen adds a row.
#pragma once

#include <functional>
#include <vector>

#include "audit_driver.h"

namespace audit {

struct Visit {
  const char* name;     // names the screenshots: <name>-<width>x<height>.png
  const char* reached;  // what should show when the road has arrived (for the report)
  std::function<bool(const Driver&)> enter;
  std::function<void(const Driver&)> leave;  // back to where the next road starts; may be empty
};

const std::vector<Visit>& visits();

}  // namespace audit
