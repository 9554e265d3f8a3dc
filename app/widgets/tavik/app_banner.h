// The large brand banner of the sign-in screens: the flavour's logo or banner picture (or the
// product's word mark), 300 wide and painted in one colour where the picture is a vector, and
// under it the slogan or the flavour's subtitle rows.
#pragma once

#include <gtkmm/box.h>

#include <string>
#include <vector>

#include "flavors/flavor.h"
#include "flavors/whitelabel.h"
#include "platform/toolkit/color.h"
#include "platform/toolkit/hero.h"

namespace tavik {

// Which picture the banner shows, by the logo mode first and then the banner mode.
struct BannerPicture {
  std::string asset;
  bool tinted = false;
  bool wordMark = false;
  bool operator==(const BannerPicture&) const = default;
};
BannerPicture bannerPicture(flavors::WhitelabelImageMode logoMode, flavors::WhitelabelImageMode bannerMode);

class AppBanner : public toolkit::Hero {
 public:
  static constexpr int kPictureWidth = 300;

  // Starts decoding the white label's banner picture on a worker thread (a vector picture loads
  // the SVG renderer first), so that the first sign-in screen finds it ready. Called once the
  // white label is known; the first banner built takes the result, waiting for it if need be,
  // and the banners after it share the picture.
  static void prefetchPicture();

  explicit AppBanner(toolkit::Color color = toolkit::Color(0xFFFFFBFF));

  // The flavour's subtitle rows (managed labels); none for a flavour without a subtitle.
  static std::vector<Gtk::Widget*> whitelabelSubtitle(flavors::Flavor flavor, toolkit::Color color);
  // The subtitle texts of a flavour, empty for most.
  static std::vector<std::string> subtitleTexts(flavors::Flavor flavor);
};

}  // namespace tavik
