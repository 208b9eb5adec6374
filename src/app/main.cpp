#include <cstdio>

#include "platform/engine.h"

int main(int argc, char** argv) {
  ink::Engine engine({});
  engine.run(1);
  std::puts("inkfall " INKFALL_VERSION);
  return 0;
}
