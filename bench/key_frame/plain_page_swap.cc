// The peer of the key-to-frame benchmark: a plain GTK 3 program that shows a session of question
// pages of the same widgets as the program's (picture, question, number, three answers, the
// solution button, the explanation) and swaps in a newly built page on the second Space, as a
// straightforward GTK program would: the page and its picture are made when the key comes.
// Usage: plain_page_swap <questions file>; each line "question\tanswer\tanswer\tanswer\tpicture
// file or empty".
#include <gtk/gtk.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// One line of the questions file. The loop in main keeps at most three answers, and an empty
// picture makes buildPage show an icon instead.
struct Question {
  std::string text;
  std::vector<std::string> answers;
  std::string picture;
};

// State shared by the key handler and the page builder. The widget pointers hold no references:
// reveal, explanation and answers belong to the current page, and each buildPage call replaces
// them before the old page is destroyed.
struct Session {
  std::vector<Question> questions;
  std::size_t current = 0;
  bool revealed = false;
  GtkWidget* stack = nullptr;
  GtkWidget* page = nullptr;
  GtkWidget* reveal = nullptr;
  GtkWidget* explanation = nullptr;
  std::vector<GtkWidget*> answers;
};

GtkWidget* wrapped(const std::string& text, const char* styleClass) {
  GtkWidget* label = gtk_label_new(text.c_str());
  gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
  gtk_label_set_line_wrap_mode(GTK_LABEL(label), PANGO_WRAP_WORD_CHAR);
  gtk_label_set_xalign(GTK_LABEL(label), 0);
  gtk_style_context_add_class(gtk_widget_get_style_context(label), styleClass);
  return label;
}

// Builds the page for s.current, which must be a valid index, and points the session's reveal,
// explanation and answers at the new widgets. The page comes back without a parent; showPage puts
// it in the stack.
GtkWidget* buildPage(Session& s) {
  const Question& q = s.questions[s.current];
  GtkWidget* page = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  // The page's focus place, named as the program names its own.
  GtkWidget* anchor = gtk_drawing_area_new();
  // A drawing area refuses the focus by default, so without this the grab in showPage would have
  // no effect.
  gtk_widget_set_can_focus(anchor, TRUE);
  gtk_widget_set_size_request(anchor, 1, 1);
  // Counted from one: current 0 of 20 questions gives "Frage 1 von 20". The key-to-frame probe
  // reads both numbers and tells pages apart by this name.
  const std::string name = "Frage " + std::to_string(s.current + 1) + " von " + std::to_string(s.questions.size());
  atk_object_set_name(gtk_widget_get_accessible(anchor), name.c_str());
  gtk_box_pack_start(GTK_BOX(page), anchor, FALSE, FALSE, 0);
  GtkWidget* scroller = gtk_scrolled_window_new(nullptr, nullptr);
  gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scroller), GTK_POLICY_NEVER, GTK_POLICY_AUTOMATIC);
  gtk_widget_set_vexpand(scroller, TRUE);
  GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 16);
  gtk_widget_set_halign(row, GTK_ALIGN_CENTER);
  GtkWidget* frame = gtk_frame_new(nullptr);
  // A minimum size, so a smaller picture or the icon leaves the answers in the same place.
  gtk_widget_set_size_request(frame, 560, 373);
  gtk_widget_set_valign(frame, GTK_ALIGN_START);
  gtk_widget_set_margin_top(frame, 16);
  if (!q.picture.empty()) {
    // Read and scaled synchronously, so for later pages this falls within the handling of the key.
    // The aspect ratio is kept: 1120 × 746 becomes 560 × 373. A failed load gives null and an
    // empty image.
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_file_at_scale(q.picture.c_str(), 560, 373, TRUE, nullptr);
    GtkWidget* image = pixbuf ? gtk_image_new_from_pixbuf(pixbuf) : gtk_image_new();
    // The image holds its own reference.
    if (pixbuf) g_object_unref(pixbuf);
    gtk_container_add(GTK_CONTAINER(frame), image);
  } else {
    gtk_container_add(GTK_CONTAINER(frame), gtk_image_new_from_icon_name("image-missing-symbolic", GTK_ICON_SIZE_DIALOG));
  }
  gtk_box_pack_start(GTK_BOX(row), frame, FALSE, FALSE, 0);
  GtkWidget* body = gtk_box_new(GTK_ORIENTATION_VERTICAL, 4);
  gtk_widget_set_size_request(body, 600, -1);
  gtk_widget_set_margin_top(body, 16);
  gtk_box_pack_start(GTK_BOX(body), wrapped(q.text, "question"), FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(body), wrapped("Frage " + std::to_string(s.current + 1), "number"), FALSE, FALSE, 0);
  s.answers.clear();
  for (const auto& answer : q.answers) {
    GtkWidget* button = gtk_toggle_button_new();
    gtk_container_add(GTK_CONTAINER(button), wrapped(answer, "answer"));
    gtk_box_pack_start(GTK_BOX(body), button, FALSE, FALSE, 2);
    s.answers.push_back(button);
  }
  s.reveal = gtk_button_new_with_label("Lösung anzeigen");
  gtk_widget_set_margin_top(s.reveal, 18);
  gtk_box_pack_start(GTK_BOX(body), s.reveal, FALSE, FALSE, 0);
  s.explanation = wrapped("Erklärung: " + q.text, "explanation");
  // Transparent rather than hidden, so the text already has its space in the layout and the reveal
  // doesn't move anything. The probe also looks for visible widgets with opacity 0.
  gtk_widget_set_opacity(s.explanation, 0);
  gtk_box_pack_start(GTK_BOX(body), s.explanation, FALSE, FALSE, 14);
  gtk_box_pack_start(GTK_BOX(row), body, FALSE, FALSE, 0);
  gtk_container_add(GTK_CONTAINER(scroller), row);
  gtk_box_pack_start(GTK_BOX(page), scroller, TRUE, TRUE, 0);
  // The stack only switches to a child that is visible, so this must come before showPage selects
  // the page.
  gtk_widget_show_all(page);
  g_object_set_data(G_OBJECT(page), "anchor", anchor);
  return page;
}

// Needs s.stack to exist. The old page goes only after the new one is selected and has the focus;
// on the first call there is none.
void showPage(Session& s) {
  GtkWidget* old = s.page;
  s.page = buildPage(s);
  gtk_container_add(GTK_CONTAINER(s.stack), s.page);
  gtk_stack_set_visible_child(GTK_STACK(s.stack), s.page);
  gtk_widget_grab_focus(GTK_WIDGET(g_object_get_data(G_OBJECT(s.page), "anchor")));
  if (old) gtk_widget_destroy(old);
  s.revealed = false;
}

// Runs before the window passes the key to the focused widget. TRUE ends the handling there, so
// Space never also presses a button; other keys go on to GTK.
gboolean onKey(GtkWidget*, GdkEventKey* event, gpointer data) {
  auto& s = *static_cast<Session*>(data);
  if (event->keyval == GDK_KEY_1 && !s.answers.empty()) {
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(s.answers[0]), TRUE);
    return TRUE;
  }
  if (event->keyval != GDK_KEY_space) return FALSE;
  // The first Space reveals, the second moves on. On the last page, with current 19 of 20, 19 + 1
  // < 20 fails and Space is consumed without effect.
  if (!s.revealed) {
    s.revealed = true;
    gtk_button_set_label(GTK_BUTTON(s.reveal), "Weiter");
    gtk_widget_set_opacity(s.explanation, 1);
  } else if (s.current + 1 < s.questions.size()) {
    ++s.current;
    showPage(s);
  }
  return TRUE;
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  if (argc < 2) return 2;
  Session s;
  std::ifstream in(argv[1]);
  std::string line;
  while (std::getline(in, line)) {
    std::vector<std::string> fields;
    std::stringstream parts(line);
    std::string field;
    while (std::getline(parts, field, '\t')) fields.push_back(field);
    if (fields.size() < 2) continue;
    Question q;
    q.text = fields[0];
    // Fields 1 to 3 are answers and field 4 is the picture. A line ending in a tab after its third
    // answer splits into four fields, so its picture stays empty.
    for (std::size_t i = 1; i < fields.size() && i < 4; ++i) q.answers.push_back(fields[i]);
    if (fields.size() > 4) q.picture = fields[4];
    s.questions.push_back(std::move(q));
  }
  // An unreadable file also ends here, as it yields no lines. buildPage indexes the first question
  // unchecked.
  if (s.questions.empty()) return 2;
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1280, 720);
  GtkWidget* column = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  GtkWidget* bar = gtk_label_new("Sitzung");
  gtk_widget_set_size_request(bar, -1, 56);
  gtk_box_pack_start(GTK_BOX(column), bar, FALSE, FALSE, 0);
  s.stack = gtk_stack_new();
  gtk_box_pack_start(GTK_BOX(column), s.stack, TRUE, TRUE, 0);
  gtk_container_add(GTK_CONTAINER(window), column);
  // The handler keeps a pointer to this local session, which outlives the main loop below.
  g_signal_connect(window, "key-press-event", G_CALLBACK(onKey), &s);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  gtk_widget_show_all(window);
  showPage(s);
  gtk_main();
  return 0;
}
