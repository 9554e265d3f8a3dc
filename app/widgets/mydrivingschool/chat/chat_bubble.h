// The pieces of a chat row: the bubble of a text or file message, the picture of an image
// message, the notice of a system message, the read mark, the appearance wrapper, the footer that
// links a message to a driving lesson, the actions that confirm that lesson, and the bar for
// answering by e-mail. They show what they are given; what a row holds is the chat screen's.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/eventbox.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

#include "platform/async/main_context.h"
#include "platform/async/task.h"
#include "platform/toolkit/animation_controller.h"
#include "platform/toolkit/cairo_shapes.h"
#include "platform/toolkit/color.h"
#include "widgets/mydrivingschool/chat/chat_rules.h"

namespace frame {
struct ThemeData;
}
namespace Gtk {
class Label;
}
namespace provider {
class ApiProvider;
}

namespace mydrivingschool {

// The theme's colours the chat draws with. Accents that stand for text are the theme's own,
// tinted where needed to read at 4.5:1 on what they stand on.
struct ChatColors {
  bool dark = false;
  toolkit::Color card, primary, onPrimary, onSurface, muted, error, footerSurface, scaffold;
  toolkit::Color accentOnCard;      // links, the mail bar's text, the car icon
  toolkit::Color accentOnScaffold;  // the contact action, the read mark
  toolkit::Color textOnPrimary;     // the student's own bubbles in the dark theme
};
ChatColors chatColorsOf(const frame::ThemeData& theme);

// `color` darkened (on a light background) or lightened (on a dark one) until it reads at 4.5:1,
// so a sender's own colour or a light accent never makes a text unreadable.
toolkit::Color readableTint(toolkit::Color color, toolkit::Color background);

// The link colours of every chat's texts, for `colors`' theme.
void applyChatLinkColours(const ChatColors& colors);

// A label of `text` in `color` with Pango span attributes such as " weight=\"bold\"" (managed).
Gtk::Label* chatLabel(const std::string& text, toolkit::Color color, const std::string& attributes = {});

// A tapped link or file by the rules of linkTapFor and fileTapFor: opened through the desktop's
// handler, or copied with the snack bar "Link kopiert" (also when opening fails) while `context`
// is shown.
void openChatLink(Gtk::Widget& context, const std::string& target);
void openChatFile(Gtk::Widget& context, const std::string& url);

// A box that fills its own rounded shape and clips its children to it.
class RoundedBox : public Gtk::Box {
 public:
  RoundedBox(Gtk::Orientation orientation, int spacing, std::optional<toolkit::Color> fill, toolkit::CornerRadii corners);

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  std::optional<toolkit::Color> _fill;
  toolkit::CornerRadii _corners;
};

// The widths bubbles asked for, by what they show and the font they show it in: a bubble built
// again (scrolled back to, or after a change of the data) shapes its text once, for its height.
class BubbleWidthCache {
 public:
  const std::pair<int, int>* find(const std::string& key) const;
  void store(const std::string& key, int minimum, int natural) { _widths[key] = {minimum, natural}; }
  std::size_t size() const { return _widths.size(); }

 private:
  std::unordered_map<std::string, std::pair<int, int>> _widths;
};

// A box that asks for no more than `cap` pixels of width, so wrapping text inside it takes its
// own width up to the cap. With a cache and a key (what the child shows), the width is measured
// once per key and font.
class WidthCap : public Gtk::Box {
 public:
  WidthCap(Gtk::Widget* child, int cap, BubbleWidthCache* cache = nullptr, std::string key = {});

 protected:
  void get_preferred_width_vfunc(int& minimum, int& natural) const override;

 private:
  int _cap;
  BubbleWidthCache* _cache;
  std::string _key;
};

struct ChatBubbleOptions {
  bool mine = false;
  std::shared_ptr<const std::string> markup;  // without a file
  bool endOfRun = false;
  std::optional<std::string> name;
  std::optional<toolkit::Color> senderColor;
  std::optional<ChatFileModel> file;
  Gtk::Widget* footer = nullptr;  // managed
  std::function<void()> onNameTap;
  ChatColors colors;
  // Where the bubble's width is kept (null: measured each time); a bubble with a footer is
  // always measured.
  BubbleWidthCache* widths = nullptr;
};

class ChatBubble : public Gtk::Box {
 public:
  static constexpr int kMaxWidth = 300;
  static constexpr double kRadius = 16;

  explicit ChatBubble(ChatBubbleOptions options);

  // The rendered text's label, none for a file.
  Gtk::Label* textLabel() const { return _text; }
  // The tail shapes, made once.
  static const toolkit::CornerRadii& borderRadiusMine();
  static const toolkit::CornerRadii& borderRadiusNotMine();

 private:
  Gtk::Label* _text = nullptr;
};

// The picture of an image message: its BlurHash placeholder until it arrives, then a fade;
// a tap (or Enter) runs `open`.
Gtk::Widget* makeChatImageItem(const ChatImageModel& image, bool mine, std::function<void()> open);

// The text of a group's creation or of someone joining, small and centred; nothing otherwise.
class SystemChatBubble : public Gtk::Box {
 public:
  SystemChatBubble(const std::optional<std::string>& text, const ChatColors& colors);
};

// One check mark (sent), two (received), two in the primary colour (read); 16 × 16.
class ChatReadStatus : public Gtk::DrawingArea {
 public:
  ChatReadStatus(schemas::MessageStatus status, const ChatColors& colors);
  schemas::MessageStatus status() const { return _status; }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  schemas::MessageStatus _status;
  toolkit::Color _color;
};

// Shows its child through a fade and a size transition from the top; the controller starts at
// its end, so with the animation off (as the chat builds it) the child shows at once. It has a
// window of its own: when rows come in above it, it moves and what it holds is not laid out again.
class AnimatedMessageItem : public Gtk::EventBox {
 public:
  AnimatedMessageItem(Gtk::Widget* child, bool animate);
  double value() const { return _controller ? _controller->value() : 1.0; }

 protected:
  void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override;
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  std::unique_ptr<toolkit::AnimationController> _controller;
};

// The lesson a message of the school is about: description, Vienna date and times, "Termin
// bestätigt" once the student confirmed; a tap opens the lesson's page.
class ChatDrivingLessonFooter : public Gtk::Box {
 public:
  ChatDrivingLessonFooter(const ChatLessonFooterModel& footer, const ChatColors& colors, std::function<void()> open);
};

// The confirmation of a lesson the school waits on, as the lesson pages do it: true only when the
// server confirmed; nothing touches `context` once `contextAlive` says it is gone.
using ConfirmChatLesson =
    std::function<async::Task<bool>(Gtk::Widget& context, async::LivenessGuard contextAlive, ChatLesson lesson)>;

// "Bestätigen" and "Kontaktieren" under a booking message whose lesson waits for the student.
class ChatDrivingLessonActions : public Gtk::Box {
 public:
  ChatDrivingLessonActions(ChatLesson lesson, const ChatColors& colors, std::function<void()> contact,
                           ConfirmChatLesson confirmLesson);
  bool busy() const { return _busy; }
  void confirm();

 private:
  void _show();
  async::Task<void> _confirm(async::LivenessGuard alive);

  ChatLesson _lesson;
  ChatColors _colors;
  std::function<void()> _contact;
  ConfirmChatLesson _confirmLesson;
  bool _busy = false;
  async::Liveness _liveness;
};

// "Per E-Mail antworten" on the card colour under the chat.
class EmailReplyBar : public Gtk::Box {
 public:
  EmailReplyBar(std::function<void()> action, const ChatColors& colors);
};

}  // namespace mydrivingschool
