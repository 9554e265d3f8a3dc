// The multipart forms of the logbook's writes, shared by the provider's direct requests and the
// synchronisation service.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "models/models/extensions/logbook.h"
#include "models/models/logbook.h"
#include "utils/network/dio_parser.h"

namespace provider {

// Text fields first, then the files; each file part is named "image.png" with the content type
// "application/octet-stream".
network::Multipart multipartForm(const std::vector<std::pair<std::string, std::string>>& fields,
                                 const std::vector<std::pair<std::string, std::string>>& files);

// "body" = the payload's JSON text, then the given signatures (absent ones left out), each
// encoded again as PNG.
network::Multipart logbookForm(const std::string& bodyJson,
                               const std::vector<std::pair<std::string, std::optional<std::string>>>& signatures);

using models::recalculateLogbookKilometers;

}  // namespace provider
