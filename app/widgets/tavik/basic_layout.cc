#include "widgets/tavik/basic_layout.h"

#include <glibmm/main.h>

#include "frame/data_provider.h"
#include "frame/theme.h"

namespace tavik {

namespace {

std::vector<DeviceOrientation>& orientationsTaken() {
  static std::vector<DeviceOrientation> taken{DeviceOrientation::portraitUp};
  return taken;
}

// Marks a widget that already carries a layout's sheet, so a walk over the sub-tree adds it once.
const char* const kScopedKey = "tavik-basic-layout-theme";

}  // namespace

SystemUiOverlayStyle layoutOverlayStyle(const SystemUiOverlayStyle& style, frame::Brightness brightness) {
  SystemUiOverlayStyle out = style;
  out.systemNavigationBarIconBrightness = brightness == frame::Brightness::dark ? frame::Brightness::light
                                                                                : frame::Brightness::dark;
  out.systemNavigationBarColor = toolkit::Color(0);
  out.systemNavigationBarDividerColor = toolkit::Color(0);
  out.statusBarColor = toolkit::Color(0);
  out.systemNavigationBarContrastEnforced = false;
  return out;
}

void setPreferredOrientations(std::vector<DeviceOrientation> orientations, std::function<void()> done) {
  orientationsTaken() = std::move(orientations);
  if (done) done();
}

const std::vector<DeviceOrientation>& preferredOrientations() { return orientationsTaken(); }

BasicLayout::BasicLayout(Gtk::Widget* child, BasicLayoutOptions options, provider::ApiProvider& provider,
                         frame::ThemeUseWhitelabelPreferenceNotifier& preference)
    : _options(std::move(options)), _provider(provider), _preference(preference) {
  if (_options.overlayStyle) {
    const frame::Brightness brightness = _options.brightness.value_or(frame::isLightMode() ? frame::Brightness::light
                                                                                           : frame::Brightness::dark);
    _region = layoutOverlayStyle(*_options.overlayStyle, brightness);
  }
  get_style_context()->add_class("basic-layout");
  if (child) pack_start(*child, true, true);
  if (_options.themeMode && *_options.themeMode != ThemeMode::system) {
    _providerChanges = _provider.addListener([this] { _applyTheme(); });
    _preferenceChanges = _preference.addListener([this] { _applyTheme(); });
    _applyTheme();
  }
}

BasicLayout::~BasicLayout() = default;

void BasicLayout::_applyTheme() {
  const bool whitelabel = _preference.state();
  const frame::ThemeData theme = *_options.themeMode == ThemeMode::dark
                                     ? frame::darkTheme(_provider, std::nullopt, false, whitelabel)
                                     : frame::lightTheme(_provider, std::nullopt, whitelabel);
  // The layout's own box paints the page of its theme, and its text colour is what the
  // sub-tree inherits.
  const std::string css = frame::themeCss(theme) +
                          ".basic-layout { background-color: @tavik_page_background; color: @tk_on_surface; }\n";
  if (_scoped && css == _scopedCss) return;
  _scopedCss = css;
  // A fresh provider, so the widgets that carry the old one can be told apart and moved over.
  _scoped = Gtk::CssProvider::create();
  _scoped->load_from_data(css);
  _scope(*this);
}

void BasicLayout::_scope(Gtk::Widget& widget) {
  // A provider added to a style context reaches that widget only, so every widget of the
  // sub-tree (internal children too) carries it, and widgets that arrive later get it at the
  // next allocation.
  auto* old = static_cast<GtkCssProvider*>(g_object_get_data(G_OBJECT(widget.gobj()), kScopedKey));
  if (old != _scoped->gobj()) {
    auto context = widget.get_style_context();
    if (old) gtk_style_context_remove_provider(context->gobj(), GTK_STYLE_PROVIDER(old));
    // Above the window's sheet, below the per-widget rules of single controls.
    context->add_provider(_scoped, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
    g_object_set_data_full(G_OBJECT(widget.gobj()), kScopedKey, g_object_ref(_scoped->gobj()), g_object_unref);
  }
  if (auto* container = GTK_IS_CONTAINER(widget.gobj()) ? GTK_CONTAINER(widget.gobj()) : nullptr)
    gtk_container_forall(
        container, [](GtkWidget* child, gpointer self) { static_cast<BasicLayout*>(self)->_scope(*Glib::wrap(child)); },
        this);
}

void BasicLayout::on_size_allocate(Gtk::Allocation& allocation) {
  Gtk::Box::on_size_allocate(allocation);
  if (_scoped) _scope(*this);
}

void BasicLayout::on_map() {
  Gtk::Box::on_map();
  if (_orientationsSent) return;
  _orientationsSent = true;
  // Once per mounted layout, after its first build.
  setPreferredOrientations(_options.orientations.value_or(std::vector<DeviceOrientation>{DeviceOrientation::portraitUp}));
}

}  // namespace tavik
