#include "shell/suite.h"

int main() { return 0; }
