#include <string>
#include <gtkmm.h>
#include <gtkmm-plplot.h>
