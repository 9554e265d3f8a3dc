// Files the answers point to: the seed's pictures, uploads, invoices and spoken texts. They are
// fetched without a token, as from a content server.

#include <glib.h>

#include <cstdio>

#include "documents.h"
#include "endpoints.h"
#include "endpoints_support.h"

namespace platform_server {

namespace {

std::string contentTypeOf(const std::string& name) {
  static const std::pair<const char*, const char*> types[] = {{".svg", "image/svg+xml"},
                                                              {".png", "image/png"},
                                                              {".webp", "image/webp"},
                                                              {".jpg", "image/jpeg"},
                                                              {".pdf", "application/pdf"},
                                                              {".wav", "audio/wav"},
                                                              {".md", "text/markdown; charset=utf-8"}};
  // The comparison is case-sensitive, so "a.png" is an image but "a.PNG" falls through to plain
  // bytes.
  for (const auto& [suffix, type] : types)
    if (g_str_has_suffix(name.c_str(), suffix)) return type;
  return "application/octet-stream";
}

Reply seedFile(Exchange& ex) {
  const std::string& name = ex.param("name");
  // Names come from the path: one segment, so ".." and "/" cannot leave the folder.
  if (name == "." || name == ".." || name.find('/') != std::string::npos) throw HttpError(404, "file not found");
  const std::string path = ex.world.filesDir() + "/" + name;
  gchar* data = nullptr;
  gsize length = 0;
  // The folder is tested first: with an empty one the path would be "/" and the name, at the root
  // of the file system. GLib sets `data` only on success, so there is nothing to free when this
  // fails.
  if (ex.world.filesDir().empty() || !g_file_get_contents(path.c_str(), &data, &length, nullptr))
    throw HttpError(404, "file not found");
  // The length is passed along because pictures may contain zero bytes, at which a plain C string
  // would end.
  std::string bytes(data, length);
  g_free(data);
  return Reply::bytes(contentTypeOf(name), std::move(bytes));
}

Reply uploadedFile(Exchange& ex) {
  std::string type, bytes;
  // The type comes from the stored upload and not from the name's ending, unlike in seedFile.
  if (!ex.world.upload(ex.param("name"), type, bytes)) throw HttpError(404, "file not found");
  return Reply::bytes(std::move(type), std::move(bytes));
}

std::string euro(double amount) {
  char text[32];
  // 1234.5 is printed as "1234.50 EUR", and the loop then turns the point into a comma: "1234,50
  // EUR". Thousands are not separated.
  std::snprintf(text, sizeof text, "%.2f EUR", amount);
  std::string s(text);
  for (char& c : s)
    if (c == '.') c = ',';
  return s;
}

Reply invoice(Exchange& ex) {
  std::string number = ex.param("name");
  if (!g_str_has_suffix(number.c_str(), ".pdf")) throw HttpError(404, "file not found");
  // Cuts the four characters of ".pdf", so "R-1.pdf" looks for the invoice "R-1".
  number.resize(number.size() - 4);
  const json::object* found = findBy(ex.world.doc("invoices").as_array(), "number", json::value(number));
  if (!found) throw HttpError(404, "invoice not found");
  std::vector<std::string> lines{"Rechnungsnummer: " + number,
                                 "Rechnungsdatum: " + std::string(found->at("date").as_string()),
                                 std::string(found->at("recipient").as_string()), ""};
  // The total is added up from the positions as they are read, so it always matches the lines
  // above it.
  double total = 0;
  for (const auto& p : found->at("positions").as_array()) {
    // to_number takes whole numbers as well as decimals, where as_double would refuse a 50 written
    // without a fraction.
    const double amount = p.at("amount").to_number<double>();
    total += amount;
    lines.push_back(std::string(p.at("text").as_string()) + "  " + euro(amount));
  }
  lines.push_back("");
  lines.push_back("Summe inkl. USt.: " + euro(total));
  return Reply::bytes("application/pdf", makePdf("Rechnung " + number, lines));
}

Reply speech(Exchange& ex) {
  // Only the ending is checked. The rest of the name is not looked up, so every .wav name gets the
  // same silent recording.
  if (!g_str_has_suffix(ex.param("name").c_str(), ".wav")) throw HttpError(404, "file not found");
  return Reply::bytes("audio/wav", makeSilentWav(600));
}

}  // namespace

void addFileRoutes(RouteTable& t) {
  using A = Access;
  // This route is for a single name directly under files/, while the other three have a fixed
  // folder in front of the name.
  t.add({"getFile", "GET", "files/{name}", A::Open, "bytes", seedFile});
  t.add({"getUploadedFile", "GET", "files/uploads/{name}", A::Open, "bytes", uploadedFile});
  t.add({"getInvoicePdf", "GET", "files/invoices/{name}", A::Open, "bytes", invoice});
  t.add({"getSpokenText", "GET", "files/speech/{name}", A::Open, "bytes", speech});
}

// Gathers the routes of all areas in one table. A new area has to be added here, or its routes are
// not in the table.
RouteTable endpointTable() {
  RouteTable table;
  addAccountRoutes(table);
  addLearningRoutes(table);
  addSchoolRoutes(table);
  addLogbookRoutes(table);
  addEmployeeRoutes(table);
  addExamComputerRoutes(table);
  addVotingRoutes(table);
  addFileRoutes(table);
  addMapTileRoutes(table);
  return table;
}

}  // namespace platform_server
