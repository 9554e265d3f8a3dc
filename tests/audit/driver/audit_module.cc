// The screen audit as a GTK module: the test starts the real program with GTK_MODULES naming
// this library and TAVIK_SCREEN_AUDIT naming the report file. Once the program's window shows,
// the module walks the visits of the table, audits each at every window size and ends the
// program. Without TAVIK_SCREEN_AUDIT it does nothing.
//
// TAVIK_SCREEN_AUDIT_ROAD: the table of visits to walk ("student", "instructor", "exam-computer").
// TAVIK_SCREEN_AUDIT_SHOTS: the folder of the screenshots (and the control lists beside them).
// TAVIK_SCREEN_AUDIT_SIZES: the window sizes, "1024x600,1280x720" (default: the four sizes).
// TAVIK_SCREEN_AUDIT_ONLY: audit only the visits whose names contain this text (the road to
// them is still walked).
#include <gmodule.h>
#include <gtk/gtk.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "audit_checks.h"
#include "audit_driver.h"
#include "audit_visits.h"

namespace {

struct Size {
  int width, height;
  std::string text() const { return std::to_string(width) + "x" + std::to_string(height); }
};

std::vector<Size> sizes() {
  const char* given = g_getenv("TAVIK_SCREEN_AUDIT_SIZES");
  std::string text = given && *given ? given : "1024x600,1280x720,1920x1080,800x1280";
  std::vector<Size> out;
  std::stringstream list(text);
  std::string item;
  while (std::getline(list, item, ',')) {
    Size size{};
    if (std::sscanf(item.c_str(), "%dx%d", &size.width, &size.height) == 2) out.push_back(size);
  }
  return out;
}

void run(GtkWidget* window) {
  audit::Report report(g_getenv("TAVIK_SCREEN_AUDIT"));
  const char* shots = g_getenv("TAVIK_SCREEN_AUDIT_SHOTS");
  const std::string folder = shots && *shots ? shots : ".";
  g_mkdir_with_parents(folder.c_str(), 0755);
  const char* only = g_getenv("TAVIK_SCREEN_AUDIT_ONLY");
  const audit::Driver driver(window);
  const Size start{1280, 720};
  driver.resize(start.width, start.height);
  const char* road = g_getenv("TAVIK_SCREEN_AUDIT_ROAD");
  for (const audit::Visit& visit : audit::visits(road ? road : "")) {
    if (!visit.enter(driver)) {
      report.line("unreachable", visit.name, start.text(), "", "", visit.reached);
      audit::saveTree(window, folder + "/" + visit.name + "-unreachable.txt");
      audit::savePicture(window, folder + "/" + visit.name + "-unreachable.png");
      continue;
    }
    if (!only || std::string(visit.name).find(only) != std::string::npos) {
      for (const Size& size : sizes()) {
        if (!driver.resize(size.width, size.height))
          report.line("finding", visit.name, size.text(), "size", "<window>", "the window did not take this size");
        audit::auditScreen(driver, visit.name, size.text(), folder, report);
      }
    }
    driver.resize(start.width, start.height);
    if (visit.leave) visit.leave(driver);
  }
  report.line("done", "", "", "", "", "");
}

}  // namespace

extern "C" G_MODULE_EXPORT void gtk_module_init(gint*, gchar***) {
  if (!g_getenv("TAVIK_SCREEN_AUDIT")) return;
  g_timeout_add(
      100,
      [](gpointer) -> gboolean {
        GtkWidget* window = audit::programWindow();
        if (!window) return G_SOURCE_CONTINUE;
        run(window);
        // The report is complete; the program's own teardown is not part of the audit.
        std::_Exit(0);
      },
      nullptr);
}
