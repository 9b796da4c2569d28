// The one place where the tests build data files: sample bytes in each stored form, and
// whole data files written through the library's own writer. The fixtures of each area
// (expected outputs, header texts written byte by byte, ways to run a program) build on it.
#ifndef VQR_TESTS_SUPPORT_DATA_FILES_H
#define VQR_TESTS_SUPPORT_DATA_FILES_H

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "datafile/vqr.h"

namespace data_files {

// Little-endian bytes of raw stored values, size (2, 3 or 4) bytes each.
std::string stored(const std::vector<std::uint32_t>& values, int size);

// The bits of a float, as the "f4" code stores them.
std::uint32_t bitsOf(float value);

// The bytes of "f4" samples.
std::string floats(const std::vector<float>& values);

// The float code's undefined marker, 0x7F167699, as a float.
inline constexpr std::uint32_t undefinedBits = 0x7F167699u;
inline const float undefinedFloat = [] {
  float value;
  std::memcpy(&value, &undefinedBits, sizeof value);
  return value;
}();

// Header texts written byte by byte, for the tests that need a header the writer would
// not write (any key order, missing keys, faults). One key line: " name{value}\n".
std::string key(const std::string& name, const std::string& value);
std::string key(const std::string& name, long long value);

// A whole text header: the magic, [info] with its key lines, a [channel] section for each
// entry of channels (its key lines), and the end marker.
std::string header(const std::string& info, const std::vector<std::string>& channels);

// One channel of a data file made by the library: its code, the grid index of its first
// stored sample and the values stored from there.
struct Channel {
  int code = vqr_code::f4;
  int offset = 0;
  std::vector<double> values;
  std::string name;
  std::string unit;
};

// Writes the data file base (base.vqr and one sample file per channel), channel i numbered
// numbers[i] (1, 2, 3, ... when numbers is empty), sampled at samplingUs from 1 January
// 2000, the header's length that given (-1: the end of its longest channel); true when
// the header was written.
bool write(const std::string& base, const std::vector<Channel>& channels,
           std::vector<int> numbers = {}, long long samplingUs = 1000000, int length = -1);

}  // namespace data_files

#endif  // VQR_TESTS_SUPPORT_DATA_FILES_H
