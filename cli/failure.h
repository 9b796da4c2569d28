// How a program reports a failure of its run: one line "PROGRAM: MESSAGE" on its standard
// error, and exit status 1. A message names files and fields whose text a header chose:
// they are shown, never obeyed (cli/shown_text.h).
//
//   const cli::Failure fail("vqrcp", err);
//   if (!input.ok()) return fail(input.File() + ": cannot be read");
#ifndef VQR_CLI_FAILURE_H
#define VQR_CLI_FAILURE_H

#include <ostream>
#include <string>

#include "cli/shown_text.h"

namespace cli {

class Failure {
 public:
  Failure(const char* program, std::ostream& err) : program(program), err(err) {}
  int operator()(const std::string& message) const {
    err << program << ": " << shown(message) << '\n';
    return 1;
  }

 private:
  const char* program;
  std::ostream& err;
};

}  // namespace cli

#endif  // VQR_CLI_FAILURE_H
