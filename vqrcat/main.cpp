// vqrcat: joins recordings that lie on one time grid into one.
// Exit status: 0 done, 1 an error, 2 wrong usage.
#include "cli/program_main.h"
#include "vqrcat/join.h"
#include "vqrcat/options.h"

int main(int argc, char** argv) {
  return cli::programMain<vqrcat::Options>("vqrcat", argc, argv, vqrcat::parse, vqrcat::usage,
                                           vqrcat::joinRecordings);
}
