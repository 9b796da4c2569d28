// vqrcp: copies, renames or cuts a recording under a new name, or recordings into a
// directory.
// Exit status: 0 done, 1 an error, 2 wrong usage.
#include "cli/program_main.h"
#include "vqrcp/options.h"
#include "vqrcp/targets.h"

int main(int argc, char** argv) {
  return cli::programMain<vqrcp::Options>("vqrcp", argc, argv, vqrcp::parse, vqrcp::usage,
                                          vqrcp::copyEach);
}
