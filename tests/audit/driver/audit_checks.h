// The checks of one visit: every control inside the window and uncut, Tab through every
// control in reading order, text contrast from the rendered pixels, and the accessible names
// (written out for the test, which knows the language tables).
#pragma once

#include <cstdio>
#include <string>

#include "audit_driver.h"

namespace audit {

// One line per fact, fields separated by tabs: kind, visit, size, check, control, detail.
class Report {
 public:
  explicit Report(const std::string& path);
  ~Report();
  void line(const std::string& kind, const std::string& visit, const std::string& size, const std::string& check,
            const std::string& control, const std::string& detail);

 private:
  FILE* _file = nullptr;
};

// Checks what the window shows now, saves its picture as `<folder>/<visit>-<size>.png` and a
// list of its shown controls beside it.
void auditScreen(const Driver& driver, const std::string& visit, const std::string& size, const std::string& folder,
                 Report& report);

// The shown widgets of the window, one a line and indented by depth, with their names and texts.
void saveTree(GtkWidget* window, const std::string& path);
void savePicture(GtkWidget* window, const std::string& path);

}  // namespace audit
