// The library's self-test: the undefined-state tests and the arithmetic on undefined dates.
#include <iostream>
#include <string>

#include "datetime/datetime.h"

void date_test() {
  std::string const empty;
  DT::time const zero1, zero2;
  DT::date a, b;
  DT::date const fromEmpty(empty);

  std::cout << (!a ? "-ta\n" : "+ta\n");
  std::cout << (!a ? "-ta\n" : "+ta\n");
  std::cout << (fromEmpty.good() ? "+tc\n" : "-tc\n");
  std::cout << (!fromEmpty ? "-tc\n" : "+tc\n");

  a += 0LL;
  a += 1;
  a += 3;
  a += zero1;
  a = b + 0LL;
  a = b + 1;
  a = b + 3;
  a = b + zero2;

  // Both sizes are single digits, so no locale can change how they are written.
  std::cout << static_cast<char>('0' + sizeof(DT::date)) << ' '
            << static_cast<char>('0' + sizeof(DT::time)) << '\n';
}
