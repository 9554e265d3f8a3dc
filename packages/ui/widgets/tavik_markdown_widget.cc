/*
 * Turns markdown into a column of GTK widgets. The constructor prepares the text, swaps each embed
 * for a one-character mark and hands the result to a Renderer, whose md4c callbacks collect Pango
 * markup in _markup. flush() turns what has been collected into a label; block changes, images and
 * embeds call it before they add their own widget, which keeps everything in document order. The
 * finished column then goes into a scroller or a width clamp.
 */
#include "ui/widgets/tavik_markdown_widget.h"

#include <glib.h>
#include <gtkmm/button.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/separator.h>
#include <gtkmm/stylecontext.h>
#include <handy.h>
#include <md4c.h>

#include "intl/intl_localizations.h"
#include "platform/toolkit/accessibility.h"
#include "ui/platform/platform.h"

namespace ui {
namespace {

// Embeds are cut out before parsing (md4c would read them as inline HTML) and stand in the
// text as one private-use character each.
constexpr gunichar kEmbedMark = 0xF0000;

// Document text ends up inside Pango markup, so characters such as < and & must be escaped or the
// label would reject or misread the string.
std::string escaped(std::string_view text) {
  g_autofree char* out = g_markup_escape_text(text.data(), static_cast<gssize>(text.size()));
  return out;
}

void addCss(Gtk::Widget& widget, const std::string& css) {
  auto provider = Gtk::CssProvider::create();
  provider->load_from_data("* { " + css + " }");
  widget.get_style_context()->add_provider(provider, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

// Links are limited to four schemes, compared without regard to case. An address without a scheme,
// such as a relative path, is refused too; its text is then shown without a link.
bool isLinkAddress(const std::string& href) {
  g_autofree char* scheme = g_uri_parse_scheme(href.c_str());
  if (!scheme) return false;
  for (const char* allowed : {"http", "https", "mailto", "tel"})
    if (g_ascii_strcasecmp(scheme, allowed) == 0) return true;
  return false;
}

// md4c gives a pointer and a size with no terminating zero, so the size must be used.
std::string attribute(const MD_ATTRIBUTE& a) { return a.text ? std::string(a.text, a.size) : std::string(); }

// Lives only while the constructor of the widget runs and holds `out` and `hooks` by reference.
// Signal handlers outlive it, so they must capture copies of the hooks, never `this` or `_hooks`
// by reference.
class Renderer {
 public:
  Renderer(Gtk::Box& out, const MarkdownHooks& hooks, std::vector<MarkdownEmbed> embeds)
      : _out(out), _hooks(hooks), _embeds(std::move(embeds)) {}

  void render(const std::string& text) {
    MD_PARSER parser{};
    parser.flags = MD_DIALECT_GITHUB | MD_FLAG_NOHTML;
    // md4c takes plain C function pointers, so these lambdas capture nothing and get the renderer
    // back from the user pointer. The methods return 0 because another value would abort the
    // parse.
    parser.enter_block = [](MD_BLOCKTYPE t, void* d, void* u) { return static_cast<Renderer*>(u)->enterBlock(t, d); };
    parser.leave_block = [](MD_BLOCKTYPE t, void* d, void* u) { return static_cast<Renderer*>(u)->leaveBlock(t, d); };
    parser.enter_span = [](MD_SPANTYPE t, void* d, void* u) { return static_cast<Renderer*>(u)->enterSpan(t, d); };
    parser.leave_span = [](MD_SPANTYPE t, void* d, void* u) { return static_cast<Renderer*>(u)->leaveSpan(t, d); };
    parser.text = [](MD_TEXTTYPE t, const MD_CHAR* s, MD_SIZE n, void* u) {
      return static_cast<Renderer*>(u)->onText(t, std::string_view(s, n));
    };
    md_parse(text.data(), static_cast<MD_SIZE>(text.size()), &parser, this);
    // Some blocks, tables among them, do not flush when they close, so their text may still be
    // waiting at the end.
    flush();
  }

 private:
  int enterBlock(MD_BLOCKTYPE type, void* detail) {
    switch (type) {
      case MD_BLOCK_H:
        // Text collected so far must become a label before _heading changes, since flush() styles
        // it by the current state.
        flush();
        _heading = static_cast<MD_BLOCK_H_DETAIL*>(detail)->level;
        break;
      // 0 marks a bullet list; a positive entry is the next number of an ordered list.
      case MD_BLOCK_UL: _lists.push_back(0); break;
      case MD_BLOCK_OL: _lists.push_back(static_cast<int>(static_cast<MD_BLOCK_OL_DETAIL*>(detail)->start)); break;
      case MD_BLOCK_LI:
        flush();
        // Two spaces for each level below the first. md4c reports items only inside a list, so the
        // size is at least 1 here. An ordered list starting at 3 writes "3. " and leaves 4 for the
        // next item.
        _markup += std::string(2 * (_lists.size() - 1), ' ');
        if (!_lists.empty() && _lists.back() > 0) {
          _markup += std::to_string(_lists.back()++) + ". ";
        } else {
          _markup += "• ";
        }
        break;
      case MD_BLOCK_QUOTE:
        flush();
        ++_quote;
        break;
      case MD_BLOCK_CODE:
        flush();
        _markup += "<tt>";
        ++_code;
        break;
      case MD_BLOCK_HR:
        flush();
        {
          auto* rule = Gtk::manage(new Gtk::Separator());
          rule->set_margin_top(8);
          rule->set_margin_bottom(8);
          _out.pack_start(*rule, false, false);
        }
        break;
      case MD_BLOCK_P:
      case MD_BLOCK_TABLE:
      case MD_BLOCK_THEAD:
      case MD_BLOCK_TBODY:
      case MD_BLOCK_TR:
      case MD_BLOCK_TH:
      case MD_BLOCK_TD:
      case MD_BLOCK_DOC:
      case MD_BLOCK_HTML: break;
    }
    return 0;
  }

  int leaveBlock(MD_BLOCKTYPE type, void*) {
    switch (type) {
      case MD_BLOCK_H:
        flush();
        _heading = 0;
        break;
      case MD_BLOCK_UL:
      case MD_BLOCK_OL:
        // Flushed before the pop, so the last item still gets the narrow list margin.
        flush();
        _lists.pop_back();
        break;
      case MD_BLOCK_QUOTE:
        flush();
        --_quote;
        break;
      case MD_BLOCK_CODE:
        // The tag must close before the flush, because each label needs balanced markup of its
        // own.
        _markup += "</tt>";
        --_code;
        flush();
        break;
      case MD_BLOCK_TD:
      // Tables are plain text: a tab ends a cell and a newline ends a row.
      case MD_BLOCK_TH: _markup += "\t"; break;
      case MD_BLOCK_TR: _markup += "\n"; break;
      case MD_BLOCK_P:
        // List items hold their paragraphs on one line each.
        if (_lists.empty()) flush();
        break;
      default: break;
    }
    return 0;
  }

  int enterSpan(MD_SPANTYPE type, void* detail) {
    if (_image) return 0;  // inside an image only the alternative text counts
    switch (type) {
      case MD_SPAN_EM: _markup += "<i>"; break;
      case MD_SPAN_STRONG: _markup += "<b>"; break;
      case MD_SPAN_DEL: _markup += "<s>"; break;
      case MD_SPAN_U: _markup += "<u>"; break;
      case MD_SPAN_CODE: _markup += "<tt>"; break;
      case MD_SPAN_A: {
        const std::string href = attribute(static_cast<MD_SPAN_A_DETAIL*>(detail)->href);
        // Remembers for each open link whether a tag was written, so leaveSpan() closes only those
        // that were.
        _linkOpen.push_back(isLinkAddress(href));
        if (_linkOpen.back()) _markup += "<a href=\"" + escaped(href) + "\">";
        break;
      }
      case MD_SPAN_IMG: {
        auto* img = static_cast<MD_SPAN_IMG_DETAIL*>(detail);
        _image = Image{attribute(img->src), {}, attribute(img->title)};
        break;
      }
      default: break;
    }
    return 0;
  }

  int leaveSpan(MD_SPANTYPE type, void*) {
    if (_image && type != MD_SPAN_IMG) return 0;
    switch (type) {
      case MD_SPAN_EM: _markup += "</i>"; break;
      case MD_SPAN_STRONG: _markup += "</b>"; break;
      case MD_SPAN_DEL: _markup += "</s>"; break;
      case MD_SPAN_U: _markup += "</u>"; break;
      case MD_SPAN_CODE: _markup += "</tt>"; break;
      case MD_SPAN_A:
        if (!_linkOpen.empty() && _linkOpen.back()) _markup += "</a>";
        if (!_linkOpen.empty()) _linkOpen.pop_back();
        break;
      case MD_SPAN_IMG: {
        // The image is taken out and _image reset first, which ends the collecting of alternative
        // text. The flush then puts the text before the image above it; a null widget leaves the
        // image out.
        Image image = std::move(*_image);
        _image.reset();
        flush();
        if (Gtk::Widget* widget = imageWidget(image)) _out.pack_start(*widget, false, false);
        break;
      }
      default: break;
    }
    return 0;
  }

  int onText(MD_TEXTTYPE type, std::string_view text) {
    if (_image) {
      _image->alt += text;
      return 0;
    }
    switch (type) {
      case MD_TEXT_BR: _markup += "\n"; return 0;
      // A line break in the source is only a space in running text, but within a code block it has
      // to stay a line break.
      case MD_TEXT_SOFTBR: _markup += _code ? "\n" : " "; return 0;
      case MD_TEXT_NULLCHAR: _markup += "\xEF\xBF\xBD"; return 0;
      default: break;
    }
    // Embeds split the text where they stand.
    std::size_t start = 0;
    // Walks by character, or by one byte where the UTF-8 is malformed. For "a", mark 0, " b" it
    // flushes "a", packs embed 0, skips the space and goes on at "b". A mark whose index has no
    // embed stays ordinary text.
    for (std::size_t i = 0; i < text.size();) {
      const gunichar c = g_utf8_get_char_validated(text.data() + i, static_cast<gssize>(text.size() - i));
      const std::size_t length = (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2))
                                     ? 1
                                     : static_cast<std::size_t>(g_utf8_next_char(text.data() + i) - (text.data() + i));
      if (c >= kEmbedMark && c < kEmbedMark + 0xFFFE && c - kEmbedMark < _embeds.size()) {
        _markup += escaped(text.substr(start, i - start));
        flush();
        embed(_embeds[c - kEmbedMark]);
        start = i + length;
        while (start < text.size() && text[start] == ' ') ++start;
        i = start;
        continue;
      }
      i += length;
    }
    _markup += escaped(text.substr(start));
    return 0;
  }

  struct Image {
    std::string src;
    std::string alt;
    std::string title;
  };

  // A missing hook and a hook that returns null end the same way, with a label naming the
  // unsupported type, so the content does not vanish silently.
  void embed(const MarkdownEmbed& item) {
    auto found = _hooks.embeds.find(item.name);
    Gtk::Widget* widget = found != _hooks.embeds.end() ? found->second(item.items) : nullptr;
    if (!widget) {
      // Shown as written: the name comes from the content.
      auto* label = Gtk::manage(new Gtk::Label("Unsupported content type: " + item.name));
      label->set_halign(Gtk::ALIGN_CENTER);
      widget = label;
    }
    _out.pack_start(*widget, false, false);
  }

  // Null means that nothing is shown for the image; leaveSpan() checks for it.
  Gtk::Widget* imageWidget(const Image& image) {
    switch (imageKindOf(image.src)) {
      case MarkdownImageKind::articleLink: return _hooks.article ? _hooks.article(articleIdOf(image.src)) : nullptr;
      case MarkdownImageKind::video: {
        auto* tile = Gtk::manage(new Gtk::Button());
        auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
        row->pack_start(*Gtk::manage(new Gtk::Image("camera-video-symbolic", Gtk::ICON_SIZE_BUTTON)), false, false);
        row->pack_start(*Gtk::manage(new Gtk::Label(image.alt)), false, false);
        tile->add(*row);
        addCss(*tile, "border-radius: 8px; background-image: none; background-color: @theme_base_color; margin: 0;");
        toolkit::setAccessible(*tile, image.alt, ATK_ROLE_PUSH_BUTTON);
        const auto playable = playableVideoAddress(image.src);
        // Anything but a web address never reaches the player: the tile shows, inert.
        tile->set_sensitive(playable.has_value());
        // Clicks come after construction, when the hooks passed to the renderer may be gone, so
        // the handler keeps its own copies.
        tile->signal_clicked().connect([hooks = _hooks, title = image.alt, playable] {
          if (playable && hooks.playVideo) hooks.playVideo(title, *playable);
        });
        return tile;
      }
      case MarkdownImageKind::picture: {
        const auto picture = pictureOf(image.src);
        if (!picture || !_hooks.picture) return nullptr;
        Gtk::Widget* widget = _hooks.picture(*picture, image.alt);
        if (!widget) return nullptr;
        widget->set_margin_top(16);
        widget->set_margin_bottom(16);
        // Anything other than left or right is centred.
        widget->set_halign(picture->align == ImageAlign::left    ? Gtk::ALIGN_START
                           : picture->align == ImageAlign::right ? Gtk::ALIGN_END
                                                                 : Gtk::ALIGN_CENTER);
        return widget;
      }
    }
    return nullptr;
  }

  void flush() {
    // A moved-from string has an unspecified value, hence the explicit clear. Trailing spaces and
    // newlines are dropped, while leading ones stay, as they indent nested list items. If nothing
    // is left no label is made, so extra calls do no harm.
    std::string markup = std::move(_markup);
    _markup.clear();
    while (!markup.empty() && (markup.back() == ' ' || markup.back() == '\n')) markup.pop_back();
    if (markup.empty()) return;
    auto* label = Gtk::manage(new Gtk::Label());
    label->set_line_wrap(true);
    label->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
    label->set_xalign(0);
    label->set_halign(Gtk::ALIGN_FILL);
    label->set_selectable(false);
    // Span sizes are in 1024ths of a point, so 25 * PANGO_SCALE is 25 points. `markup` goes in as
    // it is, since its text was escaped on the way in.
    if (_heading == 1) {
      label->set_markup("<span size=\"" + std::to_string(25 * PANGO_SCALE) + "\" weight=\"700\">" + markup + "</span>");
      addCss(*label, "color: @tk_primary;");
      label->set_margin_top(10);
      label->set_margin_bottom(5);
    } else if (_heading == 2) {
      label->set_markup("<span size=\"" + std::to_string(22 * PANGO_SCALE) + "\">" + markup + "</span>");
      label->set_margin_top(10);
    } else if (_heading >= 3) {
      label->set_markup("<span size=\"" + std::to_string(20 * PANGO_SCALE) + "\">" + markup + "</span>");
      label->set_margin_top(10);
    } else {
      label->set_markup("<span size=\"" + std::to_string(15 * PANGO_SCALE) + "\">" + markup + "</span>");
      // List items are labels of their own, so a smaller gap holds them together.
      label->set_margin_bottom(_lists.empty() ? 8 : 2);
    }
    if (_quote > 0) {
      label->get_style_context()->add_class("tavik-markdown-quote");
      addCss(*label, "background-color: @theme_base_color; border-radius: 8px; padding: 8px;");
    }
    // Runs before GTK's default handler and returns true, so GTK never opens the address itself.
    // Without an openLink hook a click does nothing.
    label->signal_activate_link().connect(
        [open = _hooks.openLink](const Glib::ustring& uri) {
          if (open) open(uri);
          return true;
        },
        false);
    _out.pack_start(*label, false, false);
  }

  Gtk::Box& _out;
  const MarkdownHooks& _hooks;
  std::vector<MarkdownEmbed> _embeds;
  std::string _markup;
  int _heading = 0;
  int _quote = 0;
  int _code = 0;
  // One entry for each open list, the innermost last; flush() and leaveBlock() also use it to tell
  // whether they are inside a list.
  std::vector<int> _lists;
  std::vector<bool> _linkOpen;
  std::optional<Image> _image;
};

// Allocated once and never freed, so the hooks stay valid even while other static objects are
// destroyed at exit.
MarkdownHooks& installedHooks() {
  static MarkdownHooks* hooks = new MarkdownHooks();
  return *hooks;
}

}  // namespace

// Affects widgets built afterwards; those that exist were given copies of the earlier hooks.
void setDefaultMarkdownHooks(MarkdownHooks hooks) { installedHooks() = std::move(hooks); }
const MarkdownHooks& defaultMarkdownHooks() { return installedHooks(); }

TavikMarkdownWidget::TavikMarkdownWidget(const std::string& markdown, bool scrolls)
    : TavikMarkdownWidget(markdown, scrolls, installedHooks()) {}

TavikMarkdownWidget::TavikMarkdownWidget(const std::string& markdown, bool scrolls, MarkdownHooks hooks)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0) {
  std::string text = dropToDoLines(markdown);
  // Placeholders are filled in before the embeds are split off, so an embed that comes from a
  // replacement is found as well.
  if (hooks.placeholder) text = replacePlaceholders(text, hooks.placeholder);
  std::vector<MarkdownEmbed> embeds;
  std::string prepared;
  for (const MarkdownPiece& piece : splitEmbeds(text)) {
    if (!piece.embed) {
      prepared += piece.text;
      continue;
    }
    // g_unichar_to_utf8 writes no terminator; the zeroed buffer supplies it after the 4 bytes of
    // the mark.
    char mark[8] = {};
    // The size before the push is the index the embed is about to get: the first mark is 0xF0000
    // and stands for embeds[0], the next 0xF0001 for embeds[1]. Renderer::onText() subtracts the
    // base to find it again.
    g_unichar_to_utf8(kEmbedMark + static_cast<gunichar>(embeds.size()), mark);
    prepared += mark;
    embeds.push_back(*piece.embed);
  }
  _document.set_margin_start(16);
  _document.set_margin_end(16);
  _document.set_margin_top(16);
  _document.set_margin_bottom(16);
  Renderer(_document, hooks, std::move(embeds)).render(prepared);
  if (scrolls) {
    // Wide content wraps instead of scrolling sideways, and the vertical bar stays in view beside
    // the text.
    _scroller.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_ALWAYS);
    _scroller.set_overlay_scrolling(false);
    _scroller.add(_document);
    pack_start(_scroller, true, true);
  } else {
    // At most the content column's width, centred.
    GtkWidget* clamp = hdy_clamp_new();
    hdy_clamp_set_maximum_size(HDY_CLAMP(clamp), static_cast<int>(optimalMaxScreenWidth()));
    // With the threshold equal to the maximum, the column takes the full width up to the limit:
    // for a limit of 800, a width of 700 gives 700 and 1000 gives 800.
    hdy_clamp_set_tightening_threshold(HDY_CLAMP(clamp), static_cast<int>(optimalMaxScreenWidth()));
    gtk_container_add(GTK_CONTAINER(clamp), GTK_WIDGET(_document.gobj()));
    pack_start(*Gtk::manage(Glib::wrap(clamp)), false, false);
  }
}

}  // namespace ui
