#pragma once

#include <gtk/gtk.h>

G_BEGIN_DECLS

G_DECLARE_FINAL_TYPE(MyApplication, my_application, MY, APPLICATION, GtkApplication)

// A non-unique application: every start is an instance of its own.
MyApplication* my_application_new(void);

G_END_DECLS
