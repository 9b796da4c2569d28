// Shared by the channel tests: channels as a header describes them, and stored samples.
#ifndef VQR_TESTS_DATAFILE_CHAN_FIXTURE_H
#define VQR_TESTS_DATAFILE_CHAN_FIXTURE_H

#include <cstdint>
#include <limits>
#include <locale>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "datafile/chan.h"
#include "datafile/undef.h"
#include "support/data_files.h"

namespace chan_fixture {

// What readers hand out for an undefined sample.
inline const double undefined = static_cast<double>(UNDEF::Undef);

// The [channel] keys that matter to the sample file.
struct description {
  std::string code = "u2";
  int offset = 0;
  int length = 0;
  std::string file = "rec.1";
  double scale = 1.0;
  double sensitivity = 1.0;
  double base = 0.0;

  std::string text() const {
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out.precision(std::numeric_limits<double>::max_digits10);
    out << " offset{" << offset << "}\n length{" << length << "}\n channel{1}\n code{" << code
        << "}\n file{" << file << "}\n scale{" << scale << "}\n sensitivity{" << sensitivity
        << "}\n base{" << base << "}\n[]\n";
    return out.str();
  }
};

// A channel read from a [channel] section, its sample file below dir (which ends in '/').
inline std::unique_ptr<chan> described(const description& d, const std::string& dir, int mode) {
  std::istringstream in(d.text());
  return std::make_unique<chan>(in, dir, mode);
}

// Little-endian bytes of stored values, size bytes each.
using data_files::stored;

}  // namespace chan_fixture

#endif  // VQR_TESTS_DATAFILE_CHAN_FIXTURE_H
