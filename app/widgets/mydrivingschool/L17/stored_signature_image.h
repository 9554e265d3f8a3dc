// A signature picture by its URL, shown without a connection where the offline database holds
// it: the bytes come from the signature image store (downloaded and stored on a miss); without
// them, or when they do not decode, the network picture of the URL shows instead. The bytes are
// decoded by the capped decoder on a worker, so a stored file that announces a huge picture is
// refused from its header and never holds the main loop.
#pragma once

#include <gdkmm/pixbuf.h>
#include <gtkmm/box.h>
#include <gtkmm/drawingarea.h>

#include <functional>
#include <optional>
#include <string>

#include "platform/async/main_context.h"
#include "platform/async/task.h"

namespace ui {
class SimpleNetworkImage;
}

namespace mydrivingschool {

struct StoredSignatureImageOptions {
  // The stored bytes of a URL (none when they cannot be had); by default the signature image
  // store, which downloads on a miss.
  std::function<async::Task<std::optional<std::string>>(std::string url)> load;
  // The height the picture is fitted into (its width follows the aspect ratio).
  int height = 120;
};

class StoredSignatureImage : public Gtk::Box {
 public:
  explicit StoredSignatureImage(std::string url, StoredSignatureImageOptions options = {});

  // Shows another URL; the running load stays while the URL is the same, and the picture on
  // screen stays while the next one decodes.
  void setUrl(std::string url);

  enum class Showing { nothing, storedPicture, networkPicture };
  Showing showing() const { return _showing; }
  // Whether the load and decode for the current URL have ended.
  bool settled() const { return _settled; }

 private:
  async::Task<void> _load(std::string url, async::LivenessGuard alive);
  void _showNetworkPicture();

  class Fitted : public Gtk::DrawingArea {
   public:
    void setPicture(Glib::RefPtr<Gdk::Pixbuf> picture, int height);

   protected:
    void get_preferred_width_vfunc(int& minimum, int& natural) const override;
    void get_preferred_height_vfunc(int& minimum, int& natural) const override;
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

   private:
    Glib::RefPtr<Gdk::Pixbuf> _picture;
    int _height = 0;
  };

  std::string _url;
  StoredSignatureImageOptions _options;
  Fitted _stored;
  ui::SimpleNetworkImage* _network = nullptr;
  Showing _showing = Showing::nothing;
  bool _settled = false;
  unsigned _generation = 0;
  async::Liveness _liveness;
};

}  // namespace mydrivingschool
