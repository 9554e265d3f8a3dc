/*
 * Builds the dialog as one column of widgets inside a vertical scroller and answers the toolkit's
 * size requests for it. The constructor fills the column from the options, so the order of its
 * pack_start calls is the order on screen. A picture that does not load is replaced by an icon
 * chosen from its name. Opening a dialog goes through the OverlayHost found from a given widget,
 * and a button without an action of its own closes the dialog through the same lookup.
 */
#include "widgets/tavik/banner_dialog.h"

#include <gtkmm/button.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/gesturelongpress.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include <algorithm>

#include "frame/theme.h"
#include "intl/intl_localizations.h"
#include "platform/toolkit/accessibility.h"
#include "platform/toolkit/overlay_host.h"
#include "widgets/tavik/own_pictures.h"

namespace tavik {

namespace {
void setMargins(Gtk::Widget& widget, int left, int top, int right, int bottom) {
  widget.set_margin_start(left);
  widget.set_margin_top(top);
  widget.set_margin_end(right);
  widget.set_margin_bottom(bottom);
}

// Where a banner names a picture that neither ships nor has a drawing of ours: the banner's
// subject as a large icon on a soft field of the theme's primary container colour.
Gtk::Widget* bannerStandIn(const std::string& picture) {
  // Each word is looked for anywhere in the picture's name, in table order, and the first hit ends
  // the search, so the order of the entries matters. A name containing "no_internet" gets
  // network-offline-symbolic; one with none of the words keeps the default icon.
  static const std::pair<const char*, const char*> kSubjects[] = {
      {"time", "alarm-symbolic"},
      {"stop_police", "process-stop-symbolic"},
      {"no_internet", "network-offline-symbolic"},
      {"server_not_reachable", "network-server-symbolic"},
      {"timeout", "preferences-system-time-symbolic"},
      {"cancelled", "process-stop-symbolic"},
      {"certificate", "security-high-symbolic"},
      {"license", "contact-new-symbolic"},
      {"accident", "dialog-warning-symbolic"},
  };
  const char* icon = "emblem-important-symbolic";
  for (const auto& [word, name] : kSubjects)
    if (picture.find(word) != std::string::npos) {
      icon = name;
      break;
    }
  auto* field = Gtk::manage(new Gtk::Box());
  field->get_style_context()->add_class("banner-stand-in");
  field->set_size_request(-1, 144);
  auto* image = Gtk::manage(new Gtk::Image());
  image->set_from_icon_name(icon, Gtk::ICON_SIZE_DIALOG);
  image->set_pixel_size(80);
  image->set_hexpand(true);
  field->pack_start(*image, true, true);
  auto css = Gtk::CssProvider::create();
  css->load_from_data(
      ".banner-stand-in { background-color: @tk_primary_container; border-radius: 16px; }\n"
      ".banner-stand-in image { color: @tk_on_primary_container; }");
  // A provider added to a style context reaches that widget only, so the field needs it for its
  // background and the image needs it again for its colour.
  field->get_style_context()->add_provider(css, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  image->get_style_context()->add_provider(css, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  return field;
}

Gtk::Box* gap(int height) {
  auto* box = Gtk::manage(new Gtk::Box());
  box->set_size_request(-1, height);
  return box;
}

// A button of the dialog: its action (else the default handler) on press, its long-press action,
// and neither when disabled.
Gtk::Button* makeButton(const BannerDialogButton& spec, const char* cssClass) {
  auto* button = Gtk::manage(new Gtk::Button(spec.label));
  button->get_style_context()->add_class(cssClass);
  button->get_style_context()->add_class("banner-dialog-button");
  // Compares the text: cssClass is a plain pointer, and == between two such pointers would compare
  // addresses.
  if (std::string_view(cssClass) == "tavik-filled") {
    auto bold = Gtk::CssProvider::create();
    bold->load_from_data("label { font-weight: 700; }");
    if (auto* label = button->get_child())
      label->get_style_context()->add_provider(bold, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 2);
  }
  toolkit::setAccessible(*button, spec.label, ATK_ROLE_PUSH_BUTTON);
  // Returns before any signal is connected, so a disabled button has no handler at all, not just a
  // greyed look.
  if (spec.disabled) {
    button->set_sensitive(false);
    return button;
  }
  // A copy, because `spec` refers to an object of the constructor that is gone by the time the
  // button is pressed.
  auto action = spec.action;
  button->signal_clicked().connect([button, action] {
    if (action) action();
    else BannerDialog::defaultHandler(*button);
  });
  // Connected only when there is an action: calling an empty std::function throws.
  if (spec.onLongPress) {
    auto gesture = Gtk::GestureLongPress::create(*button);
    gesture->signal_pressed().connect([action = spec.onLongPress](double, double) { action(); });
    // The gesture lives as long as the button.
    button->set_data("banner-long-press", new Glib::RefPtr<Gtk::GestureLongPress>(gesture),
                     [](void* data) { delete static_cast<Glib::RefPtr<Gtk::GestureLongPress>*>(data); });
  }
  return button;
}
}  // namespace

BannerDialog::BannerDialog(const std::string& title, BannerDialogOptions options) : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0) {
  get_style_context()->add_class("banner-dialog");
  if (options.backgroundColor) {
    _style = Gtk::CssProvider::create();
    // The sheet is attached to the dialog's own box alone, so in spite of the `*` it does not
    // repaint the widgets inside.
    _style->load_from_data("* { background-color: " + options.backgroundColor->toCss() + "; }");
    get_style_context()->add_provider(_style, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 2);
  }
  toolkit::setAccessible(*this, title, ATK_ROLE_DIALOG);

  auto* heading = Gtk::manage(new Gtk::Label(title));
  heading->get_style_context()->add_class("tavik-headline-small");
  heading->get_style_context()->add_class("banner-dialog-title");
  heading->set_justify(Gtk::JUSTIFY_CENTER);
  heading->set_line_wrap(true);
  heading->set_max_width_chars(1);  // wrap at the dialog's width, not the text's
  setMargins(*heading, 24, 24, 24, 16);
  toolkit::setAccessible(*heading, title, ATK_ROLE_HEADING);
  // Black on a light scheme, white on a dark one.
  _textStyle = Gtk::CssProvider::create();
  // The mode is read once, here; a dialog that is already open keeps its heading colour when the
  // theme changes.
  _textStyle->load_from_data(std::string("label { color: ") + (frame::isLightMode() ? "#000000" : "#FFFFFF") + "; }");
  heading->get_style_context()->add_provider(_textStyle, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 2);
  _column.pack_start(*heading, false, false);

  if (options.animation) {
    setMargins(*options.animation, 16, 0, 16, 0);
    _column.pack_start(*options.animation, false, false);
  } else if (options.image) {
    Gtk::Widget* picture = nullptr;
    if (auto pixbuf = loadPicture(*options.image, kMaxWidth - 32)) picture = Gtk::manage(new Gtk::Image(pixbuf));
    else picture = bannerStandIn(*options.image);
    // Decoration only: assistive technology reads the title and the message.
    if (auto* accessible = gtk_widget_get_accessible(GTK_WIDGET(picture->gobj())))
      atk_object_set_role(accessible, ATK_ROLE_REDUNDANT_OBJECT);
    setMargins(*picture, 16, 0, 16, 0);
    _column.pack_start(*picture, false, false);
  }
  if (options.message) {
    auto* message = Gtk::manage(new Gtk::Label(*options.message));
    message->get_style_context()->add_class("banner-dialog-message");
    auto size = Gtk::CssProvider::create();
    size->load_from_data("label { font-size: 13px; }");
    message->get_style_context()->add_provider(size, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 2);
    message->set_justify(Gtk::JUSTIFY_CENTER);
    message->set_line_wrap(true);
    message->set_max_width_chars(1);
    setMargins(*message, 40, 16, 40, 0);
    _column.pack_start(*message, false, false);
  }
  _column.pack_start(*gap(8), false, false);
  if (options.extraContent) _column.pack_start(*options.extraContent, false, false);

  std::optional<BannerDialogButton> primary = options.primaryButton;
  // Extra content may bring its own controls, so only a dialog without it gets the default button.
  // A secondary button alone does not prevent the default: both are shown then.
  if (!primary && !options.extraContent) primary = BannerDialogButton{intl::intl("Weiter"), {}, {}, false};
  _hasPrimary = primary.has_value();
  // With extra content and neither button this whole part is skipped, and _bottomSpacing stays 0.
  if (primary || options.secondaryButton) {
    _column.pack_start(*gap(8), false, false);
    if (primary) {
      auto* button = makeButton(*primary, "tavik-filled");
      button->set_halign(Gtk::ALIGN_CENTER);
      _column.pack_start(*button, false, false);
    }
    if (options.secondaryButton) {
      auto* button = makeButton(*options.secondaryButton, "tavik-text");
      button->set_relief(Gtk::RELIEF_NONE);
      button->set_halign(Gtk::ALIGN_CENTER);
      _column.pack_start(*button, false, false);
    } else {
      _column.pack_start(*gap(16), false, false);
      // _bottomSpacing has to follow the gaps packed below the last button: 16 here and 16 after
      // it make 32 without a secondary button, and only the later 16 counts with one. The 8 above
      // the buttons is not included.
      _bottomSpacing += 16;
    }
    _column.pack_start(*gap(16), false, false);
    _bottomSpacing += 16;
  }

  auto* scroller = Gtk::manage(new Gtk::ScrolledWindow());
  // No horizontal scrolling, so the column has to fit the dialog's width and its labels wrap; only
  // the height may overflow.
  scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroller->set_propagate_natural_height(true);
  scroller->add(_column);
  pack_start(*scroller, true, true);
  _scroller = scroller;
  show_all_children();
}

// Asked for a height without a width, the dialog first works out its natural width and then
// answers with the height at that width, so both requests follow the same rule.
void BannerDialog::get_preferred_height_vfunc(int& minimum, int& natural) const {
  int width = 0, widest = 0;
  get_preferred_width_vfunc(width, widest);
  get_preferred_height_for_width_vfunc(widest, minimum, natural);
}

void BannerDialog::get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const {
  int columnMinimum = 0;
  // The natural height comes from the column itself at the real width. Its minimum is dropped on
  // purpose: used as the dialog's minimum, it would keep the dialog from shrinking below its
  // content, and nothing would scroll.
  _column.get_preferred_height_for_width(width, columnMinimum, natural);
  // A window lower than the content scrolls it.
  int scrollerMinimum = 0, scrollerNatural = 0;
  _scroller->get_preferred_height(scrollerMinimum, scrollerNatural);
  // The toolkit expects a minimum no larger than the natural size, which a very short column could
  // otherwise break.
  minimum = std::min(scrollerMinimum, natural);
}

void BannerDialog::get_preferred_width_vfunc(int& minimum, int& natural) const {
  Gtk::Box::get_preferred_width_vfunc(minimum, natural);
  // Natural is taken from the minimum before that is capped, so these two lines cannot be swapped.
  // A content minimum of 200 gives 200 and 316; one of 400 gives 316 and 400.
  natural = std::max(minimum, kMaxWidth);
  minimum = std::min(minimum, kMaxWidth);
}

void BannerDialog::defaultHandler(Gtk::Widget& widget) {
  // Does nothing when the widget stands in no host.
  if (auto* host = toolkit::OverlayHost::of(widget)) host->closeDialog();
}

void showBannerDialog(Gtk::Widget& context, const std::string& title, std::optional<std::string> message,
                      std::optional<std::string> image, std::optional<BannerDialogButton> confirmButton,
                      std::optional<BannerDialogButton> cancelButton) {
  auto* host = toolkit::OverlayHost::of(context);
  // Without a host nothing is shown, and the caller is not told.
  if (!host) return;
  BannerDialogOptions options;
  options.message = std::move(message);
  options.image = std::move(image);
  // When left empty, the constructor puts in its default button, as no extra content is ever set
  // here.
  options.primaryButton = std::move(confirmButton);
  options.secondaryButton = std::move(cancelButton);
  host->showDialog(Gtk::manage(new BannerDialog(title, std::move(options))),
                   {.barrierDismissible = true, .accessibleName = title});
}

}  // namespace tavik
