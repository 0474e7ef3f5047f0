#include "shell/suite.h"

namespace korveda {

int RunSuite(Platform& platform) {
  platform.console.SetWindow(1, 1, 80, 25);
  platform.console.ClearWindow();
  platform.console.WriteLine("KORVEDA   version 1.1");
  platform.console.ReadKeyStroke();
  return 0;
}

}  // namespace korveda
