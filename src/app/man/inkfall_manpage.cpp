// Build tool: writes the manual page inkfall(6) to the file named by its argument.
#include <cstdio>
#include <fstream>

#include "app/manpage.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: inkfall-manpage OUTPUT\n");
    return 2;
  }
  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  out << inkapp::manPage(INKFALL_VERSION);
  out.close();
  if (!out) {
    std::fprintf(stderr, "inkfall-manpage: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
