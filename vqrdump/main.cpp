// vqrdump: prints a VQR data file's description, or its samples as CSV.
// Exit status: 0 done, 1 error (one line on standard error), 2 wrong usage.
#include <iostream>
#include <string>

#include "datafile/vqr.h"
#include "vqrdump/csv.h"
#include "vqrdump/describe.h"
#include "vqrdump/options.h"

int main(int argc, char** argv) {
  vqrdump::Options options;
  std::string problem;
  if (!vqrdump::parse(argc, argv, options, problem)) {
    if (!problem.empty()) std::cerr << "vqrdump: " << problem << '\n';
    std::cerr << vqrdump::usage;
    return 2;
  }
  if (options.help) {
    std::cout << vqrdump::usage << std::flush;
    return std::cout ? 0 : 1;
  }

  ivqr file(options.file);
  if (file.Status() != vqr_status::ok) {
    std::cerr << "Can't read file : " << file.File() << '\n';
    return 1;
  }
  std::string error;
  if (options.csv)
    error = vqrdump::writeCsv(file, options.from, options.count, std::cout);
  else
    vqrdump::describe(file, std::cout);
  std::cout.flush();
  if (error.empty() && !std::cout) error = "Error writing standard output";
  if (!error.empty()) {
    std::cerr << error << '\n';
    return 1;
  }
  return 0;
}
