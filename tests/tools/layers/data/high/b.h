#pragma once
#include "low/a.h"
#include <gtk/gtk.h>
#include <gtkmm/box.h>
