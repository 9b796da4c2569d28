// The sample bytes, header texts and data files of data_files.h.
#include "support/data_files.h"

namespace data_files {

// Builds test input at three levels: raw sample bytes, header text and whole files. Floats become
// bits and then pass through stored, which emits the low byte first on any host, so 0x010203 at
// size 3 gives 03 02 01. write instead drives the library's writer, from create through the
// channels to close.
std::string stored(const std::vector<std::uint32_t>& values, int size) {
  std::string bytes;
  for (std::uint32_t v : values)
    for (int i = 0; i < size; ++i) bytes += static_cast<char>((v >> (8 * i)) & 0xFF);
  return bytes;
}

std::uint32_t bitsOf(float value) {
  std::uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

std::string floats(const std::vector<float>& values) {
  std::vector<std::uint32_t> raw;
  for (float value : values) raw.push_back(bitsOf(value));
  return stored(raw, 4);
}

std::string key(const std::string& name, const std::string& value) {
  return " " + name + "{" + value + "}\n";
}

std::string key(const std::string& name, long long value) {
  // to_string yields a std::string, which selects the other overload.
  return key(name, std::to_string(value));
}

std::string header(const std::string& info, const std::vector<std::string>& channels) {
  std::string text = "#vqrTXT0\n[info]\n" + info;
  for (const std::string& keys : channels) text += "[channel]\n" + keys;
  return text + "[]\n";
}

bool write(const std::string& base, const std::vector<Channel>& channels, std::vector<int> numbers,
           long long samplingUs, int length) {
  // Fills only the numbers not given: {5} for three channels becomes 5, 2, 3.
  for (std::size_t i = numbers.size(); i < channels.size(); ++i)
    numbers.push_back(static_cast<int>(i) + 1);
  vqr file;
  file.create(base);
  file.Date(DT::date(std::string("1 jan 2000 0:0:0"))).Sampling(DT::time(samplingUs));
  int longest = 0;
  for (std::size_t i = 0; i < channels.size(); ++i) {
    const Channel& c = channels[i];
    chan* target = file.add(numbers[i], c.code, c.offset);
    if (target == nullptr) return false;
    target->Name(c.name).Unit(c.unit);
    const int n = static_cast<int>(c.values.size());
    if (n > 0 && file.write(numbers[i], n, c.values.data()) != vqr_status::ok) return false;
    // Offset 2 with 3 values ends at 5.
    longest = std::max(longest, c.offset + n);
  }
  // Set after the loop, once the longest channel is known, and before close writes the header.
  file.Length(length < 0 ? longest : length);
  return file.close(vqr_header::text);
}

}  // namespace data_files
