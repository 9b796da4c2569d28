// The recording of the vqrdump tests, and the header texts they write.
#include "vqrdump/dump_fixture.h"

namespace dump_test {

// Builds the small recording of the vqrdump tests as literal text: header, sample files and the
// CSV expected from them. header() turns a list of Channel into header sections, and
// writeRecording() writes that header beside the two sample files. recordingCsv() cuts the
// expected rows out of recordingRows. The rows are typed by hand, so a changed sample, offset or
// scale in writeRecording() needs the matching change here.
const std::vector<std::string> recordingRows = {
    "2000-01-01T00:00:00,12.5,,",
    "2000-01-01T00:00:10,13,21.75,",
    "2000-01-01T00:00:20,,-3.5,",
};

std::string u2(const std::vector<std::uint16_t>& raw) {
  return data_files::stored(std::vector<std::uint32_t>(raw.begin(), raw.end()), 2);
}

std::string header(const std::string& base, const std::string& date, const std::string& sampling,
                   const std::vector<Channel>& channels) {
  using data_files::key;
  std::vector<std::string> sections;
  for (const Channel& c : channels) {
    sections.push_back(key("offset", c.offset) + key("length", c.length) +
                       key("channel", c.number) + key("name", c.name) + key("unit", c.unit) +
                       key("code", c.code) + c.extra +
                       key("file", base + "." + std::to_string(c.number)));
  }
  return data_files::header(key("date", date) + key("sampling", sampling) + key("file", base),
                            sections);
}

void writeRecording(const testing_support::TempDir& dir, const std::string& base) {
  using testing_support::writeFile;
  writeFile(dir / (base + ".vqr"), header(base, "01.01.2000 00:00:00", "10s",
                                          {{1, "u2", 0, 3, "X", "nT", " scale{0.5}\n"},
                                           {2, "f4", 1, 2, "T", "degC"},
                                           {3, "f4", 0, 0, "", ""}}));
  // Raw 32767 stands for zero in this code: 25 above it times the scale 0.5 is the 12.5 of row 0,
  // and 26 gives 13. 0xFFFF is the marker that leaves row 2 empty.
  writeFile(dir / (base + ".1"), u2({32767 + 25, 32767 + 26, 0xFFFF}));
  writeFile(dir / (base + ".2"), f4({21.75f, -3.5f}));
}

std::string recordingCsv(int first, int end) {
  std::string text = "time,X,T,3\n";
  for (int i = first; i < end; ++i) text += recordingRows[static_cast<std::size_t>(i)] + "\n";
  return text;
}

}  // namespace dump_test
