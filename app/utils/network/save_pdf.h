// Lets the user save a downloaded PDF document and then opens the saved file.
#pragma once

#include <string>

#include "platform/async/task.h"

namespace network {

// Offers `name` + ".pdf" in the save dialog, writes the document where the user chose and opens
// it with the desktop's default application. Ends when that is done, cancelled or failed; a
// failure is logged, never thrown.
async::Task<void> downloadAndSavePdf(std::string bytes, std::string name);

}  // namespace network
