// Uses both installed libraries, compiled and linked with the flags from pkg-config.
#include <iostream>

#include "datafile/vqr.h"
#include "datetime/datetime.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  DT::date start("1 jan 2000 0:0:0");
  ivqr missing(argv[1]);  // a data file that does not exist: status 3
  std::cout << start.getstr(6) << " status " << missing.Status() << '\n';
  return 0;
}
