// Recordings for the tests of the programs that copy, join and edit them (vqrcp, vqrcat,
// vqredit): whole data files with every header field set, written through the library,
// and the views the tests compare: every header field as a line, every channel's values
// on the grid, and every file of a directory with its bytes.
#ifndef VQR_TESTS_SUPPORT_RECORDINGS_H
#define VQR_TESTS_SUPPORT_RECORDINGS_H

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "datafile/vqr.h"
#include "support/test_support.h"

namespace recordings {

struct Channel {
  int number = 1;
  int code = vqr_code::f4;
  int offset = 0;
  std::vector<double> values;  // stored from offset on
  std::string name;
  std::string unit;
  double scale = 1;
  double sensitivity = 1;
  double base = 0;
  double rotation = 0;
  long long delayUs = 0;
  std::string comment;

  // Made, copied and destroyed in recordings.cpp, once: with their strings these are
  // long, and every test that takes a channel would compile them again.
  Channel();
  Channel(const Channel&);
  Channel(Channel&&) noexcept;
  Channel& operator=(const Channel&);
  Channel& operator=(Channel&&) noexcept;
  ~Channel();
};

// A channel with the description's other fields at their defaults.
Channel channel(int number, int code, int offset, std::vector<double> values, std::string name = "",
                std::string unit = "");

struct Recording {
  std::string start = "1 jan 2000 0:0:0";
  long long samplingUs = 1000000;
  std::string site = "Mast";
  std::string latitude = "52.1";
  std::string longitude = "21.0";
  std::string height = "110 m";
  std::string comment = "two\nlines ";
  std::vector<Channel> channels;

  // Made, copied and destroyed in recordings.cpp, once: with their strings these are
  // long, and every test that takes a recording would compile them again.
  Recording();
  Recording(const Recording&);
  Recording(Recording&&) noexcept;
  Recording& operator=(const Recording&);
  Recording& operator=(Recording&&) noexcept;
  ~Recording();
};

// Writes recording under base (base.vqr, base.N); true when the header was written.
bool write(const std::string& base, const Recording& recording);

// value with the digits that read back as the same double ("%.17g").
std::string exact(double value);

// Every field of the header of base as read by the library, one "key=value" line each
// ("site=Mast", "channel 1 scale=0.5"); {"status=N"} when it cannot be read.
std::vector<std::string> fields(const std::string& base);

// The lines of fields with the line starting with key + "=" replaced by key=value.
std::vector<std::string> with(std::vector<std::string> lines, const std::string& key,
                              const std::string& value);

// Each channel's values on the whole grid (undefined ones as UNDEF::Undef), in header
// order; empty when the file cannot be read.
std::vector<std::vector<double>> values(const std::string& base);

// Every file of dir (not below) with its bytes.
std::map<std::string, std::string> snapshot(const testing_support::TempDir& dir);

}  // namespace recordings

#endif  // VQR_TESTS_SUPPORT_RECORDINGS_H
