// What the home page's tabs show and what the learning tab opens: the connections between
// screens that do not know each other.
#pragma once

#include "screens/homepage/home_page_screen.h"

namespace provider {
class ApiProvider;
}

namespace homepage {

// The services the home page is built with in the program.
HomePageServices homePageServices(provider::ApiProvider& provider);

}  // namespace homepage
