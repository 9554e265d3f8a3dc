// What the exam computer's screens share: their style sheet, labels and buttons with their
// accessible names, the dialogs' place and navigations on a later turn.
#pragma once

#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include <functional>
#include <string>

namespace exam_computer::controls {

// The dialogs of the exam computer's screens open over the program's navigator.
Gtk::Widget& dialogContext();
// Navigations run on a later turn, so that the page that asks for one is never destroyed
// inside its own handler.
void later(std::function<void()> work);
// The screens' style sheet on the default screen, once.
void installStyle();
Gtk::Label* label(const std::string& text, const char* style = nullptr);
Gtk::Button* textButton(const std::string& text, std::function<void()> action, const char* style = nullptr);
Gtk::Button* iconButton(const std::string& icon, const std::string& tooltip, std::function<void()> action);

}  // namespace exam_computer::controls
