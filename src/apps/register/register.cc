#include "apps/suite_apps.h"

namespace korveda {

// Not built yet: returns to the suite menu at once.
void RunRegister(Platform&) {}

}  // namespace korveda
