/*
 * Builds the GTK widgets of a chat row from ready models, colours and callbacks. chatColorsOf
 * turns a theme into a palette, and applyChatLinkColours puts its link colours into a screen-wide
 * style sheet that text labels match by class. Bubbles and pictures are drawn by RoundedBox and
 * held to a width by WidthCap, which can remember measured widths in a shared BubbleWidthCache.
 * Confirming a lesson runs as a coroutine that checks the widget still exists before it uses its
 * members again.
 */
#include "widgets/mydrivingschool/chat/chat_bubble.h"

#include <glibmm/markup.h>
#include <gtkmm/button.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/label.h>
#include <gtkmm/spinner.h>

#include <cmath>
#include <cstdio>

#include "frame/theme.h"
#include "intl/intl_localizations.h"
#include "platform/toolkit/accessibility.h"
#include "platform/toolkit/curves.h"
#include "platform/toolkit/hero.h"
#include "platform/toolkit/navigator.h"
#include "provider/api/api_provider.h"
#include "widgets/mydrivingschool/lesson_record_rules.h"
#include "widgets/tavik/mail_actions.h"
#include "ui/widgets/avatar_rules.h"
#include "ui/widgets/simple_network_image.h"
#include "widgets/tavik/material_icons.h"
#include "widgets/tavik/tavik_snack_bar.h"

namespace mydrivingschool {

namespace {

using toolkit::Color;

// Drops the alpha byte: argb 0xFF1A2B3C becomes #1A2B3C. The buffer holds exactly the hash, six
// digits and the terminator, so the mask also keeps the text from being cut.
std::string hexOf(Color color) {
  char text[8];
  std::snprintf(text, sizeof text, "#%06X", static_cast<unsigned>(color.argb & 0xFFFFFF));
  return text;
}

// The address is copied even when the row has left the screen; only the snack bar needs a mapped
// widget.
void copyLink(Gtk::Widget& context, const std::string& target) {
  tavik::copyToClipboard(context, target);
  if (context.get_mapped()) tavik::showTavikSnackbar(context, intl::intl("Link kopiert"));
}

// A flat button around `content`: keyboard focus, a visible focus ring and the push-button role.
Gtk::Button* flatButton(Gtk::Widget* content, const std::string& name, std::function<void()> onPressed) {
  auto* button = Gtk::manage(new Gtk::Button());
  button->set_relief(Gtk::RELIEF_NONE);
  button->get_style_context()->add_class("tavik-chat-flat");
  button->add(*content);
  toolkit::setAccessible(*button, name, ATK_ROLE_PUSH_BUTTON);
  button->signal_clicked().connect(std::move(onPressed));
  return button;
}

}  // namespace

// The text is escaped, so < and & show as typed. The attributes are inserted as they are, right
// behind the colour's closing quote, so they must start with a space and be valid Pango.
Gtk::Label* chatLabel(const std::string& text, Color color, const std::string& attributes) {
  auto* out = Gtk::manage(new Gtk::Label());
  out->set_markup("<span foreground=\"" + hexOf(color) + "\"" + attributes + ">" + Glib::Markup::escape_text(text) +
                  "</span>");
  return out;
}

// The order of the assignments matters: footerSurface and the accents are computed from card, and
// accentOnCard also from footerSurface.
ChatColors chatColorsOf(const frame::ThemeData& theme) {
  ChatColors c;
  c.dark = theme.brightness == toolkit::Brightness::dark;
  c.card = theme.cardColor;
  c.primary = theme.scheme.primary;
  c.onPrimary = theme.scheme.onPrimary;
  c.onSurface = theme.scheme.onSurface;
  c.muted = theme.scheme.onSurfaceVariant;
  c.error = theme.scheme.error;
  c.footerSurface = toolkit::lerpColor(theme.cardColor, theme.scheme.primary, 0.08);
  c.scaffold = theme.scaffoldBackground;
  // The footer's surface is the card tinted a little: what reads on it reads on the card too.
  c.accentOnCard = readableTint(readableTint(theme.textButtonForeground, c.card), c.footerSurface);
  c.accentOnScaffold = readableTint(theme.textButtonForeground, c.scaffold);
  c.textOnPrimary = frame::readableOn(c.primary, c.onPrimary, theme.scheme.surface);
  return c;
}

Color readableTint(Color color, Color background) { return frame::readableTint(color, background); }

// The provider is registered with the screen at the first call and stays there; later calls swap
// its content. Chats on that screen therefore share their link colours, and the last caller's
// theme wins.
void applyChatLinkColours(const ChatColors& colors) {
  static const Glib::RefPtr<Gtk::CssProvider> links = [] {
    auto css = Gtk::CssProvider::create();
    Gtk::StyleContext::add_provider_for_screen(Gdk::Screen::get_default(), css, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    return css;
  }();
  // A sheet of the screen that changes restyles every widget of the window: only new colours
  // load it again, not every chat that opens.
  static std::string loaded;
  // The first rule is for text on the card, the second for own messages on the primary colour.
  // ChatBubble picks one by its label's class, and both need an ancestor of class tavik-chat.
  std::string css = ".tavik-chat label.tavik-chat-text link { color: " + hexOf(colors.accentOnCard) +
                    "; }\n.tavik-chat label.tavik-chat-text-on-primary link { color: " + hexOf(colors.textOnPrimary) +
                    "; }\n";
  if (css == loaded) return;
  // If loading throws, loaded keeps its old value and the next call with the same colours tries
  // again.
  links->load_from_data(css);
  loaded = std::move(css);
}

// linkTapFor decides from the address alone. When the opener reports failure, the case falls
// through to the copy, so the user still gets the address.
void openChatLink(Gtk::Widget& context, const std::string& target) {
  switch (linkTapFor(target)) {
    case LinkTap::nothing: return;
    case LinkTap::open:
      if (tavik::linkOpener()(target)) return;
      [[fallthrough]];
    case LinkTap::copy: copyLink(context, target);
  }
}

void openChatFile(Gtk::Widget& context, const std::string& url) {
  if (fileTapFor(url) == LinkTap::open) {
    tavik::linkOpener()(url);
    return;
  }
  copyLink(context, url);
}

RoundedBox::RoundedBox(Gtk::Orientation orientation, int spacing, std::optional<Color> fill, toolkit::CornerRadii corners)
    : Gtk::Box(orientation, spacing), _fill(fill), _corners(corners) {}

// The rounded path serves as the children's clip and, through clip_preserve, as the shape to fill.
// The fill must precede Gtk::Box::on_draw or it would cover the children; save and restore keep
// the clip from whatever is drawn next.
bool RoundedBox::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  cr->save();
  toolkit::roundedRectangle(cr, 0, 0, get_allocated_width(), get_allocated_height(), _corners);
  cr->clip_preserve();
  if (_fill) {
    toolkit::setSourceColor(cr, *_fill);
    cr->fill();
  } else {
    // fill() consumes the path. Without a fill it has to be dropped here, or it would still be
    // current when the children start to draw.
    cr->begin_new_path();
  }
  Gtk::Box::on_draw(cr);
  cr->restore();
  return false;
}

// Null on a miss, otherwise a pointer into the map. Storing other keys leaves it valid, since an
// unordered_map does not move its elements when it grows.
const std::pair<int, int>* BubbleWidthCache::find(const std::string& key) const {
  auto it = _widths.find(key);
  return it == _widths.end() ? nullptr : &it->second;
}

// An empty key switches the cache off, or widgets without a key would share one entry. _cache must
// stay declared before _key, as it tests key before the move. The cache is held by plain pointer
// and has to outlive this box.
WidthCap::WidthCap(Gtk::Widget* child, int cap, BubbleWidthCache* cache, std::string key)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), _cap(cap), _cache(key.empty() ? nullptr : cache), _key(std::move(key)) {
  pack_start(*child, true, true);
}

// Cuts the child's request to the cap: with a cap of 300, a minimum of 80 and a natural width of
// 520 become 80 and 300. The cap is not in the key, so boxes sharing a cache must share the cap
// too, as ChatBubble does with kMaxWidth.
void WidthCap::get_preferred_width_vfunc(int& minimum, int& natural) const {
  std::string key;
  if (_cache) {
    auto context = const_cast<WidthCap*>(this)->get_pango_context();
    // Font and scale factor lead the key, for example Sans 10@2, so a change of either misses and
    // measures anew. The old entries stay in the map.
    key = context->get_font_description().to_string() + '@' + std::to_string(get_scale_factor()) + '\n' + _key;
    if (const auto* known = _cache->find(key)) {
      minimum = known->first, natural = known->second;
      return;
    }
  }
  Gtk::Box::get_preferred_width_vfunc(minimum, natural);
  minimum = std::min(minimum, _cap);
  natural = std::min(natural, _cap);
  if (_cache) _cache->store(key, minimum, natural);
}

// The zero radius leaves one corner square as the tail: the third here, the fourth for others'
// messages. ChatBubble uses these shapes only at the end of a run.
const toolkit::CornerRadii& ChatBubble::borderRadiusMine() {
  static const toolkit::CornerRadii shape{kRadius, kRadius, 0, kRadius};
  return shape;
}

const toolkit::CornerRadii& ChatBubble::borderRadiusNotMine() {
  static const toolkit::CornerRadii shape{kRadius, kRadius, kRadius, 0};
  return shape;
}

// Nests from the inside out: name, file row or text, and footer in a column, the column in the
// rounded shape, a file's shape in a button, and the result in a width cap. Callbacks copy what
// they need, since the options end with the constructor.
ChatBubble::ChatBubble(ChatBubbleOptions o) : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0) {
  const ChatColors& c = o.colors;
  // Only own messages in the dark theme stand on the primary colour; in the light theme they share
  // the card colour with the others.
  const bool onPrimary = o.mine && c.dark;
  const Color fill = onPrimary ? c.primary : c.card;
  const Color text = onPrimary ? c.textOnPrimary : c.onSurface;
  static const toolkit::CornerRadii round{kRadius, kRadius, kRadius, kRadius};
  const toolkit::CornerRadii& corners = !o.endOfRun ? round : o.mine ? borderRadiusMine() : borderRadiusNotMine();

  auto* shape = Gtk::manage(new RoundedBox(Gtk::ORIENTATION_VERTICAL, 4, fill, corners));
  shape->get_style_context()->add_class("tavik-chat-bubble");
  auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4));
  column->set_margin_start(12);
  column->set_margin_end(12);
  column->set_margin_top(8);
  column->set_margin_bottom(8);

  if (o.name && !o.mine) {
    // The sender's own colour comes first, then one derived from the name. Either may lack
    // contrast with the fill, hence the tint.
    const Color nameColor = readableTint(o.senderColor ? *o.senderColor : Color(ui::nameToColor(*o.name)), fill);
    auto* name = chatLabel(*o.name, nameColor, " weight=\"600\"");
    name->set_xalign(0);
    name->set_ellipsize(Pango::ELLIPSIZE_END);
    if (o.onNameTap) {
      auto* button = flatButton(name, *o.name, o.onNameTap);
      button->set_halign(Gtk::ALIGN_START);
      column->pack_start(*button, false, false);
    } else {
      column->pack_start(*name, false, false);
    }
  }

  if (o.file) {
    auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    row->pack_start(*Gtk::manage(new Gtk::Label("📄")), false, false);
    auto* texts = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
    auto* name = chatLabel(o.file->name, text);
    name->set_xalign(0);
    name->set_ellipsize(Pango::ELLIPSIZE_END);
    texts->pack_start(*name, false, false);
    auto* size = chatLabel(o.file->sizeText, onPrimary ? c.textOnPrimary : c.muted, " size=\"small\"");
    size->set_xalign(0);
    texts->pack_start(*size, false, false);
    row->pack_start(*texts, true, true);
    column->pack_start(*row, false, false);
  } else {
    // Set only on this branch, so textLabel() is null for a file. The markup goes in unescaped and
    // must already be valid Pango; a missing one gives an empty label.
    _text = Gtk::manage(new Gtk::Label());
    _text->set_markup(o.markup ? *o.markup : std::string());
    _text->override_color(Gdk::RGBA(text.toCss()));
    _text->set_line_wrap(true);
    _text->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
    _text->set_xalign(0);
    _text->set_selectable(true);
    _text->get_style_context()->add_class(onPrimary ? "tavik-chat-text-on-primary" : "tavik-chat-text");
    // Only a text with links is a stop of the Tab order; any text can be selected with the pointer.
    _text->set_can_focus(o.markup && o.markup->find("<a href=") != std::string::npos);
    // A selectable label reached by Tab selects its whole text; a chat read by keys must not
    // light up every message it passes.
    _text->signal_grab_focus().connect([label = _text] { label->select_region(0, 0); }, true);
    // Connected with false to run ahead of GTK's own handler, and true ends the signal; otherwise
    // GTK would open the address as well, past the rules of linkTapFor.
    _text->signal_activate_link().connect(
        [this](const Glib::ustring& uri) {
          openChatLink(*this, uri);
          return true;
        },
        false);
    column->pack_start(*_text, false, false);
  }
  if (o.footer) column->pack_start(*o.footer, false, false);

  shape->pack_start(*column, true, true);
  Gtk::Widget* body = shape;
  if (o.file) {
    const std::string url = o.file->url;
    body = flatButton(shape, o.file->name + ", " + o.file->sizeText, [this, url] { openChatFile(*this, url); });
  }
  // What the width depends on: the texts and which parts show them.
  std::string widthKey;
  // The key does not hold the footer's texts, so bubbles that differ only there would get each
  // other's width. An empty key makes WidthCap measure each time.
  if (o.widths && !o.footer) {
    // The t marks a name wrapped in a button, whose padding can add to the width. Anna's message
    // with a tappable name gets ot, Anna and the markup on separate lines; a file puts its name
    // and size in place of the markup.
    widthKey = std::string(o.mine ? "m" : "o") + (o.onNameTap ? "t" : "") + '\n' + o.name.value_or("") + '\n';
    widthKey += o.file ? "file\n" + o.file->name + '\n' + o.file->sizeText : (o.markup ? *o.markup : std::string());
  }
  // Own messages stand at the right, the others at the left.
  auto* capped = Gtk::manage(new WidthCap(body, kMaxWidth, o.widths, std::move(widthKey)));
  capped->set_halign(o.mine ? Gtk::ALIGN_END : Gtk::ALIGN_START);
  pack_start(*capped, true, true);
}

// The Hero's tag is built from imageIndex, which ChatTimeline counts from the newest message: the
// third picture gets image_2.
Gtk::Widget* makeChatImageItem(const ChatImageModel& image, bool mine, std::function<void()> open) {
  ui::SimpleNetworkImageOptions options;
  options.blurHash = image.blurHash;
  options.fadeDuration = std::chrono::milliseconds(400);
  options.fit = ui::ImageFit::cover;
  // Both sizes must be positive, which rules out a division by zero; otherwise the ratio stays
  // unset. The cast keeps the fraction: 1200 by 800 gives 1.5, not 1.
  if (image.width > 0 && image.height > 0) options.aspectRatio = double(image.width) / image.height;
  options.width = ChatBubble::kMaxWidth;
  auto* picture = Gtk::manage(new ui::SimpleNetworkImage(image.url, options));
  auto* clip = Gtk::manage(
      new RoundedBox(Gtk::ORIENTATION_VERTICAL, 0, std::nullopt,
                     {ChatBubble::kRadius, ChatBubble::kRadius, ChatBubble::kRadius, ChatBubble::kRadius}));
  clip->pack_start(*picture, true, true);
  auto* hero = Gtk::manage(new toolkit::Hero("image_" + std::to_string(image.imageIndex), clip));
  // A button rather than a bare tap area: its focus ring is drawn over the picture.
  auto* button = flatButton(hero, intl::intl("Bild öffnen"), std::move(open));
  auto* capped = Gtk::manage(new WidthCap(button, ChatBubble::kMaxWidth));
  capped->set_halign(mine ? Gtk::ALIGN_END : Gtk::ALIGN_START);
  return capped;
}

SystemChatBubble::SystemChatBubble(const std::optional<std::string>& text, const ChatColors& colors)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0) {
  if (!text) return;
  auto* shape = Gtk::manage(new RoundedBox(Gtk::ORIENTATION_VERTICAL, 0, colors.card, {12, 12, 12, 12}));
  auto* notice = chatLabel(*text, colors.onSurface, " size=\"small\"");
  notice->set_line_wrap(true);
  notice->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  notice->set_justify(Gtk::JUSTIFY_CENTER);
  notice->set_margin_start(12);
  notice->set_margin_end(12);
  notice->set_margin_top(6);
  notice->set_margin_bottom(6);
  shape->pack_start(*notice, true, true);
  // The cap includes the margins: 304 less 12 on either side leaves 280 pixels for the text before
  // it wraps.
  auto* capped = Gtk::manage(new WidthCap(shape, 304));
  set_halign(Gtk::ALIGN_CENTER);
  pack_start(*capped, false, false);
}

ChatReadStatus::ChatReadStatus(schemas::MessageStatus status, const ChatColors& colors)
    : _status(status), _color(status == schemas::MessageStatus::read ? colors.accentOnScaffold : colors.muted) {
  set_size_request(16, 16);
  set_valign(Gtk::ALIGN_CENTER);
}

bool ChatReadStatus::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  toolkit::setSourceColor(cr, _color);
  cr->set_line_width(1.6);
  cr->set_line_cap(Cairo::LINE_CAP_ROUND);
  cr->set_line_join(Cairo::LINE_JOIN_ROUND);
  // A tick spans x from 2 to 11, moved by dx. With 0 and 4 the pair ends at 15, and the round line
  // end adds 0.8, which still fits the 16 pixels of width.
  auto tick = [&](double dx) {
    cr->move_to(2 + dx, 8.5);
    cr->line_to(5 + dx, 11.5);
    cr->line_to(11 + dx, 4.5);
    cr->stroke();
  };
  // Any status but sent gets two ticks; received and read differ only by the colour set in the
  // constructor.
  if (_status == schemas::MessageStatus::sent) {
    tick(1.5);
  } else {
    tick(0);
    tick(4);
  }
  return true;
}

AnimatedMessageItem::AnimatedMessageItem(Gtk::Widget* child, bool animate) {
  add(*child);
  if (!animate) return;  // at its end value: nothing to run or draw differently
  _controller = std::make_unique<toolkit::AnimationController>(std::chrono::milliseconds(300),
                                                               std::make_unique<toolkit::FrameTicker>(*this));
  // The height request depends on the value, so each change needs a new layout. Connected before
  // setValue(0), so that the jump to the start is covered too.
  _controller->signalValue().connect([this] { queue_resize(); });
  _controller->setValue(0);
  _controller->forward();
}

// Scales the child's height by the eased progress: at a factor of 0.5, 41 pixels give 20.5,
// rounded up to 21. Rounding both values alike keeps the minimum from exceeding the natural
// height.
void AnimatedMessageItem::get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const {
  Gtk::EventBox::get_preferred_height_for_width_vfunc(width, minimum, natural);
  if (!_controller) return;
  const double t = toolkit::curves::easeOutCubic().transform(_controller->value());
  minimum = static_cast<int>(std::ceil(minimum * t));
  natural = static_cast<int>(std::ceil(natural * t));
}

// While the animation runs, the child is drawn into a group that is painted with one alpha, so
// overlapping parts fade as a single picture instead of showing through each other.
bool AnimatedMessageItem::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  if (!_controller || _controller->value() >= 1.0) return Gtk::EventBox::on_draw(cr);
  cr->push_group();
  Gtk::EventBox::on_draw(cr);
  cr->pop_group_to_source();
  cr->paint_with_alpha(toolkit::curves::easeOutCubic().transform(_controller->value()));
  return false;
}

// The whole card is one button, so its accessible name gathers what the labels show: description,
// date line and, where given, the confirmation, parted by commas.
ChatDrivingLessonFooter::ChatDrivingLessonFooter(const ChatLessonFooterModel& footer, const ChatColors& colors,
                                                 std::function<void()> open)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0) {
  auto* surface = Gtk::manage(new RoundedBox(Gtk::ORIENTATION_HORIZONTAL, 8, colors.footerSurface, {10, 10, 10, 10}));
  auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
  row->set_margin_start(10);
  row->set_margin_end(6);
  row->set_margin_top(8);
  row->set_margin_bottom(8);
  row->pack_start(*tavik::iconImage("directions_car", 20, colors.accentOnCard), false, false);
  auto* texts = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 2));
  auto* title = chatLabel(footer.description, colors.onSurface, " weight=\"600\"");
  title->set_xalign(0);
  title->set_line_wrap(true);
  title->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  texts->pack_start(*title, false, false);
  auto* date = chatLabel(footer.dateLine, colors.muted, " size=\"small\"");
  date->set_xalign(0);
  date->set_line_wrap(true);
  texts->pack_start(*date, false, false);
  std::string name = footer.description + ", " + footer.dateLine;
  if (footer.confirmedByStudent) {
    auto* confirmed = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 4));
    confirmed->pack_start(*tavik::iconImage("check_circle", 14, colors.muted), false, false);
    const std::string text = intl::intl("Termin bestätigt");
    confirmed->pack_start(*chatLabel(text, colors.muted, " size=\"small\""), false, false);
    texts->pack_start(*confirmed, false, false);
    name += ", " + text;
  }
  row->pack_start(*texts, true, true);
  auto* chevron = tavik::iconImage("chevron_right", 18, colors.muted);
  chevron->set_valign(Gtk::ALIGN_CENTER);
  row->pack_start(*chevron, false, false);
  surface->pack_start(*row, true, true);
  auto* button = flatButton(surface, name, std::move(open));
  button->get_style_context()->add_class("tavik-chat-footer");
  pack_start(*button, false, false);
}

ChatDrivingLessonActions::ChatDrivingLessonActions(ChatLesson lesson, const ChatColors& colors,
                                                   std::function<void()> contact, ConfirmChatLesson confirmLesson)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 4),
      _lesson(std::move(lesson)),
      _colors(colors),
      _contact(std::move(contact)),
      _confirmLesson(std::move(confirmLesson)) {
  set_halign(Gtk::ALIGN_START);
  _show();
}

void ChatDrivingLessonActions::_show() {
  for (auto* child : get_children()) remove(*child), delete child;
  // No lesson, or one that waits for no confirmation, leaves the row empty.
  if (!_lesson || !needsStudentConfirmation(*_lesson)) return;
  const std::string confirmText = intl::intl("Bestätigen");
  auto* confirmButton = Gtk::manage(new Gtk::Button());
  auto* content = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6));
  content->pack_start(*tavik::busyOrIcon(_busy, "check", 18), false, false);
  content->pack_start(*Gtk::manage(new Gtk::Label(confirmText)), false, false);
  confirmButton->add(*content);
  confirmButton->get_style_context()->add_class("suggested-action");
  // confirm() tests _busy as well, because it is public and can be called without the button.
  confirmButton->set_sensitive(!_busy);
  toolkit::setAccessible(*confirmButton, confirmText, ATK_ROLE_PUSH_BUTTON);
  confirmButton->signal_clicked().connect([this] { confirm(); });
  pack_start(*confirmButton, false, false);

  const std::string contactText = intl::intl("Kontaktieren");
  auto* contactRow = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6));
  contactRow->pack_start(*tavik::iconImage("phone", 18, _colors.accentOnScaffold), false, false);
  contactRow->pack_start(*chatLabel(contactText, _colors.accentOnScaffold, " weight=\"500\""), false, false);
  // Calling an empty std::function throws, so without a contact action the tap does nothing.
  auto* contactButton = flatButton(contactRow, contactText, [this] {
    if (_contact) _contact();
  });
  pack_start(*contactButton, false, false);
  // New GTK widgets start hidden, and a rebuild happens after the page was shown.
  show_all();
}

// _busy is set before the task starts, so a second call during the first returns at once.
// _confirm() clears it, also after an error.
void ChatDrivingLessonActions::confirm() {
  if (_busy || !_lesson || !_confirmLesson) return;
  _busy = true;
  _show();
  async::spawn(_confirm(_liveness.guard()));
}

// What the wait needs is copied into the coroutine's frame, as the widget and its members can be
// destroyed meanwhile. One guard is moved into the call; the other stays here and must be tested
// before members are used again.
async::Task<void> ChatDrivingLessonActions::_confirm(async::LivenessGuard alive) {
  async::LivenessGuard guard = alive;
  ChatLesson lesson = _lesson;
  ConfirmChatLesson confirmLesson = _confirmLesson;
  Gtk::Widget& context = *this;
  // The error is caught as a value so that the row can leave its busy state first. It is thrown
  // again at the end, even when the widget is gone.
  const auto failure = (co_await async::tryAwait(confirmLesson(context, std::move(guard), std::move(lesson)))).error;
  if (alive) {
    _busy = false;
    _show();
  }
  if (failure) std::rethrow_exception(failure);
}

EmailReplyBar::EmailReplyBar(std::function<void()> action, const ChatColors& colors)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0) {
  auto* bar = Gtk::manage(new RoundedBox(Gtk::ORIENTATION_HORIZONTAL, 0, colors.card, {}));
  const std::string text = intl::intl("Per E-Mail antworten");
  auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
  row->pack_start(*tavik::iconImage("mail", 20, colors.accentOnCard), false, false);
  row->pack_start(*chatLabel(text, colors.accentOnCard, " weight=\"500\""), false, false);
  auto* button = flatButton(row, text, std::move(action));
  button->set_halign(Gtk::ALIGN_CENTER);
  button->set_margin_top(6);
  button->set_margin_bottom(6);
  // Expand without fill: the bar keeps its full width while the button stays at its own size in
  // the middle.
  bar->pack_start(*button, true, false);
  pack_start(*bar, false, false);
}

}  // namespace mydrivingschool
