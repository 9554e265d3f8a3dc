/*
 * Builds multipart/form-data bodies in memory as one string. logbookForm collects the signatures
 * that are present, and multipartForm frames fields and files with a shared boundary.
 */
#include "provider/api/logbook_forms.h"

#include "provider/api/api_provider.h"

namespace provider {

network::Multipart multipartForm(const std::vector<std::pair<std::string, std::string>>& fields,
                                 const std::vector<std::pair<std::string, std::string>>& files) {
  // The receiver splits the body by this text, so the content type and every part must carry the
  // same one.
  const std::string boundary = "----tavik-" + newClientId();
  network::Multipart form;
  form.contentType = "multipart/form-data; boundary=" + boundary;
  for (const auto& [name, value] : fields) {
    // The blank line ends the part's headers, and the line break after the value belongs to the
    // next boundary.
    form.body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" + value + "\r\n";
  }
  for (const auto& [name, bytes] : files) {
    form.body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + name +
                 "\"; filename=\"image.png\"\r\nContent-Type: application/octet-stream\r\n\r\n" + bytes + "\r\n";
  }
  form.body += "--" + boundary + "--\r\n";
  return form;
}

network::Multipart logbookForm(const std::string& bodyJson,
                               const std::vector<std::pair<std::string, std::optional<std::string>>>& signatures) {
  std::vector<std::pair<std::string, std::string>> files;
  for (const auto& [name, bytes] : signatures)
    if (bytes) files.emplace_back(name, multipartFilePngFromBytes(*bytes));
  return multipartForm({{"body", bodyJson}}, files);
}

}  // namespace provider
