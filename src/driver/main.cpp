#include <iostream>

#include "driver/QuarvelDefs.h"

int main() {
  std::cout << quarvel::kBanner << "\n\n";
  return 0;
}
