/*
 * Supplies the hooks through which the Markdown view shows program content and opens things.
 * markdownHooks binds them to the provider and the help notifier, and installHelpServices makes
 * them the default and sets up the loading of the help centre. Pictures find their navigator from
 * the clicked widget, while videos and link notices go through the root navigator, which may not
 * exist yet. Each of these looks up its navigator at the moment it is needed and does nothing if
 * there is none.
 */
#include "screens/homepage/markdown_services.h"

#include <gio/gio.h>
#include <gtkmm/button.h>
#include <gtkmm/cssprovider.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "frame/routes.h"
#include "frame/tavik_app.h"
#include "intl/intl_localizations.h"
#include "platform/toolkit/accessibility.h"
#include "provider/api/api_provider.h"
#include "provider/help/help_notifier.h"
#include "screens/homepage/home_services.h"
#include "screens/homepage/settings_tab/help_screens.h"
#include "widgets/tavik/mail_actions.h"
#include "ui/image/image_codec.h"
#include "ui/log/logger.h"
#include "ui/widgets/external_links.h"
#include "ui/widgets/page_routes.h"
#include "ui/widgets/simple_network_image.h"
#include "utils/assets/asset_bundle.h"
#include "widgets/home/grade_cards.h"
#include "widgets/home/learning_algo_time.h"
#include "widgets/home/video_screen.h"
#include "widgets/tavik/image_views.h"
#include "widgets/tavik/tavik_snack_bar.h"

namespace homepage {

namespace {

// Turns the exception thrown without a root view into null, so that callers need one plain check.
toolkit::Navigator* rootNavigator() {
  try {
    return &frame::AppNavigator::navigator();
  } catch (const std::logic_error&) {
    return nullptr;  // no root view (yet)
  }
}

// The key is taken by value because the coroutine still needs it after its first wait, for the
// error text. A picture that decodes to null becomes an exception, so a caller never receives a
// null picture.
async::Task<Glib::RefPtr<Gdk::Pixbuf>> loadAssetPicture(std::string key) {
  auto bytes = co_await assets::rootBundle().loadBytes(key);
  auto picture = co_await ui::decodeImageFromData(std::move(bytes));
  if (!picture) throw std::runtime_error("Unable to decode asset: \"" + key + "\"");
  co_return picture;
}

Gtk::Widget* pictureView(const ui::MarkdownPicture& picture) {
  ui::SimpleNetworkImageOptions options;
  options.fadeDuration = std::chrono::milliseconds(400);
  if (picture.width) options.width = static_cast<int>(*picture.width);
  if (picture.height) options.height = static_cast<int>(*picture.height);
  if (picture.fromAssets) options.imageProviderFactory = &loadAssetPicture;
  auto* image = Gtk::manage(new ui::SimpleNetworkImage(picture.address, options));
  // A missing side is requested as -1, which leaves it to GTK: a picture with only a width of 320
  // asks for 320 by -1.
  if (picture.width || picture.height)
    image->set_size_request(picture.width ? static_cast<int>(*picture.width) : -1,
                            picture.height ? static_cast<int>(*picture.height) : -1);
  if (!picture.clickable) return image;

  auto* button = Gtk::manage(new Gtk::Button());
  button->set_relief(Gtk::RELIEF_NONE);
  // A provider added to one widget's style context applies to that widget alone, so other buttons
  // keep their padding.
  auto style = Gtk::CssProvider::create();
  style->load_from_data("button { padding: 0; border-radius: 8px; }");
  button->get_style_context()->add_provider(style, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  button->add(*image);
  toolkit::setAccessible(*button, intl::intl("Bild vergrößern"), ATK_ROLE_PUSH_BUTTON);
  // The picture is captured by value, since the reference passed in need not last until a click.
  // The navigator is looked up on the click because the button stands in no window while it is
  // being built.
  button->signal_clicked().connect([button, picture] {
    auto* navigator = toolkit::Navigator::of(*button);
    if (!navigator) return;
    tavik::DesktopFullscreenImageOptions full;
    full.url = picture.address;
    full.heroTag = picture.heroTag;
    if (picture.width) full.width = static_cast<int>(*picture.width);
    if (picture.height) full.height = static_cast<int>(*picture.height);
    if (picture.fromAssets) full.assetSource = &loadAssetPicture;
    // The route gets a builder with its own copy of the options, so the full view does not depend
    // on the button's handler.
    navigator->push(std::make_unique<ui::FadePageRoute>(
        [full]() -> Gtk::Widget* { return Gtk::manage(new tavik::DesktopFullscreenImageView(full)); }));
  });
  return button;
}

void playVideo(const std::string& title, const std::string& address) {
  auto* navigator = rootNavigator();
  if (!navigator) return;
  // As the learning resources give no more about it: full HD, no duration, no size.
  auto video = std::make_shared<models::V2Video>();
  video->id = "0";
  video->url = address;
  video->width = 1920;
  video->height = 1080;
  video->durationSeconds = 0.0;
  video->size = 0;
  // The builder shares ownership of the video, which therefore lasts as long as the route keeps
  // the builder.
  navigator->push(std::make_unique<ui::FadePageRoute>(
      [title, video]() -> Gtk::Widget* { return Gtk::manage(new home::VideoScreen(title, video)); }));
}

void openLink(const std::string& link) {
  auto failed = [](const std::string& message) {
    // Looked up when the message arrives, not when the link is opened, as the root view may have
    // changed by then.
    if (auto* navigator = rootNavigator()) tavik::showTavikSnackbar(*navigator, message);
  };
  ui::launchExternalUrl(link, failed, [](const std::string& target) {
    if (auto* navigator = rootNavigator()) tavik::copyLinkWithNotice(*navigator, target);
  });
}

}  // namespace

// The lambdas capture the objects behind the two reference parameters, so the hooks stay usable
// after this call returns, as long as those objects live.
ui::MarkdownHooks markdownHooks(provider::ApiProvider& provider, provider::HelpNotifier& help) {
  ui::MarkdownHooks hooks;
  // An unknown name gives nullopt, not an empty text, which lets the view tell the two apart. The
  // name learning_algo_time is also an embed below: here it yields text, there a widget.
  hooks.placeholder = [&provider](std::string_view name) -> std::optional<std::string> {
    if (name == "learning_algo_time") return home::learningAlgoTimeText(provider);
    return std::nullopt;
  };
  // The links are made anew for each embedded card, and the arguments written in the article are
  // ignored.
  hooks.embeds["grade_card"] = [&provider](const std::vector<std::string>&) -> Gtk::Widget* {
    home::GradeCardsOptions options;
    options.links = learningTabLinks(provider);
    return Gtk::manage(new home::GradeCards(provider, options));
  };
  hooks.embeds["learning_algo_time"] = [&provider](const std::vector<std::string>&) -> Gtk::Widget* {
    return Gtk::manage(new home::LearningAlgoTime(provider));
  };
  hooks.picture = [](const ui::MarkdownPicture& picture, const std::string&) { return pictureView(picture); };
  hooks.playVideo = &playVideo;
  hooks.article = [&provider, &help](const std::string& id) {
    return settings_tab::helpArticleLinkCard(id, provider, help);
  };
  hooks.openLink = &openLink;
  return hooks;
}

void installHelpServices(frame::FirstBuildServices& services, provider::ApiProvider& provider) {
  ui::setDefaultMarkdownHooks(markdownHooks(provider, provider::helpProvider()));
  // Nothing is loaded here; the load starts when the service is called and runs on its own,
  // without the caller waiting. It uses the same notifier that the hooks above were given.
  services.loadHelpConfig = [] { async::spawn(provider::helpProvider().loadConfig(provider::HelpNotifier::kLanguage)); };
}

}  // namespace homepage
