/*
 * Keeps one content widget in the box and replaces it with a newly built one for each locale the
 * stream delivers.
 */
#include "intl/intl_change_builder.h"

#include "intl/intl_localizations.h"

namespace intl {

IntlChangeBuilder::IntlChangeBuilder(Builder builder) : Gtk::Box(Gtk::ORIENTATION_VERTICAL), _builder(std::move(builder)) {
  build(IntlLocalizations::locale());
  _subscription = IntlLocalizations::stream().listen([this](const Locale& locale) { build(locale); });
}

void IntlChangeBuilder::build(const Locale& locale) {
  if (_content) {
    remove(*_content);
    _content.reset();
  }
  _content = _builder(*this, locale);
  // The builder may return null; the box then stays empty until the next locale.
  if (!_content) return;
  pack_start(*_content, Gtk::PACK_EXPAND_WIDGET);
  _content->show();
}

}  // namespace intl
