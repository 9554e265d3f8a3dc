// The loader of question pictures for the network picture view: a plain GET of the picture's web
// address (no credentials go with it), decoded on a worker.
#pragma once

#include <gdkmm/pixbuf.h>

#include <functional>
#include <string>

#include "platform/async/task.h"

namespace provider {

// Fails for an address that is not http(s), a failed request or bytes that do not decode.
// (The picture view's source type.)
using PictureLoader = std::function<async::Task<Glib::RefPtr<Gdk::Pixbuf>>(std::string address)>;
PictureLoader questionPictureSource();
// The same through the shared image file cache: a picture seen once shows again without a
// connection. The program's network pictures use this one.
PictureLoader cachedPictureSource();

}  // namespace provider
