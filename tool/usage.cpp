#include "tool/usage.h"

#include <cstdio>

namespace {

constexpr const char* version = "1.0.0";
constexpr const char* owner = "(c) 2023 the vqr2sec authors";
constexpr const char* author = "the vqr2sec authors";
constexpr const char* modified = "2023-11-21";
// Written as one block; the blank before the first line end is part of the screen.
constexpr char usage[] =
    "Usage: vqr2sec indir outdir \n"
    "  invqr - input vqr (sampling > 1sec)\n"
    "  outvqr - output VQR (1 second)\n";
static_assert(sizeof(usage) - 1 == 100, "the usage block is 100 bytes");

}  // namespace

void printUsage() {
  std::fprintf(stderr, "vqr2sec, V%s %s\n", version, owner);
  std::fprintf(stderr, "Author: %s\n", author);
  std::fprintf(stderr, "Last modification: %s\n\n", modified);
  std::fwrite(usage, 1, sizeof(usage) - 1, stderr);
}
