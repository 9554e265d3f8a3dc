// The program's preference migrations, handed to Preference::init by the entry routine.
#pragma once

#include "ui/preferences/preference.h"

namespace ui {

// Version 1 renames the keys of older releases to their snake_case names.
const PreferenceMigrations& localStorageMigrations();

}  // namespace ui
