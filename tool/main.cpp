#include "tool/convert.h"

int main(int argc, char** argv) { return runVqr2sec(argc, argv); }
