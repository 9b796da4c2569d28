// What the library's own writer and reader make of some doubles, for the Python tests to
// compare the module with: writes the doubles of INPUT (native float64) as the one channel
// of the data file BASE with the given code and calibration, reads that channel back and
// writes what the reader gives to OUTPUT (undefined samples as the library's value).
//
//   library_roundtrip CODE SCALE SENSITIVITY BASE_VALUE BASE INPUT OUTPUT
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "datafile/vqr.h"

int main(int argc, char** argv) {
  if (argc != 8) {
    std::cerr << "usage: library_roundtrip CODE SCALE SENSITIVITY BASE_VALUE BASE INPUT OUTPUT\n";
    return 2;
  }
  int code = -1;
  for (int i = vqr_code::u2; i <= vqr_code::f4; ++i)
    if (std::string(argv[1]) == chan::cod[i]) code = i;
  std::ifstream in(argv[6], std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::vector<double> values(bytes.size() / sizeof(double));
  bytes.copy(reinterpret_cast<char*>(values.data()), values.size() * sizeof(double));
  const int n = static_cast<int>(values.size());

  {
    vqr out;
    out.create(argv[5]);
    out.Date(DT::date("1 jan 2000 0:0:0")).Sampling(DT::time(DT::usPerSecond)).Length(n);
    chan* c = out.add(1, code, 0);
    if (c == nullptr) return 1;
    c->Scale(std::strtod(argv[2], nullptr))
        .Sensitivity(std::strtod(argv[3], nullptr))
        .Base(std::strtod(argv[4], nullptr));
    if (out.write(1, n, values.data()) > 0 || !out.close(vqr_header::text)) return 1;
  }
  ivqr file(argv[5]);
  std::vector<double> back(values.size());
  if (file.Status() != vqr_status::ok || (n > 0 && file.read<double>(1, n, back.data(), 0) > 0))
    return 1;
  std::ofstream out(argv[7], std::ios::binary);
  out.write(reinterpret_cast<const char*>(back.data()),
            static_cast<std::streamsize>(back.size() * sizeof(double)));
  return out ? 0 : 1;
}
