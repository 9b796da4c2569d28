// The input and output texts of the vqr2sec tests.
#include "tool/vqr2sec_fixture.h"

namespace vqr2sec_test {

std::string rawSamples(const std::vector<std::uint32_t>& raw, int width) {
  return data_files::stored(raw, width);
}

std::string floatSamples(const std::vector<float>& values) { return data_files::floats(values); }

// The length in the info section is 0 whatever the channels declare, while the channel count comes
// from the vector. Sections keep the order given, which lets a test place a faulty channel after a
// good one. infoExtra and each channel's extra are appended unchanged after the standard keys, so
// they must already be in header form.
std::string inputHeader(const std::string& base, const std::string& date,
                        const std::string& sampling, const std::vector<InChannel>& channels,
                        const std::string& infoExtra) {
  using data_files::key;
  const std::string info =
      key("version", 100) + key("date", date) + key("sampling", sampling) + key("length", 0) +
      key("channels", static_cast<long long>(channels.size())) + key("site", "Somewhere") +
      key("latitude", "52.1") + key("longitude", "21.0") + key("height", "100") +
      key("comment*", "input") + key("file", base) + infoExtra;
  std::vector<std::string> sections;
  for (const InChannel& c : channels) {
    sections.push_back(key("offset", c.offset) + key("length", c.length) +
                       key("channel", c.number) + key("name", c.name) + key("unit", c.unit) +
                       key("code", c.code) + key("file", c.file) + c.extra);
  }
  return data_files::header(info, sections);
}

// Spells out the expected text by hand instead of using the data_files helpers that build the
// input. Channels are renumbered from 1 by position, whatever their input numbers: with base out,
// the second gets channel{2} and file{out.2}. Each one starts at offset 0 and has the full length.
std::string outputHeader(const std::string& base, const std::string& start6, int length,
                         const std::vector<OutChannel>& channels) {
  std::string text =
      "#vqrTXT0\n[info]\n version{100}\n date{" + start6 + "}\n sampling{1s}\n length{" +
      std::to_string(length) + "}\n channels{" + std::to_string(channels.size()) +
      "}\n site{}\n latitude{}\n longitude{}\n height{}\n comment*{}\n file{" + base + "}\n";
  for (std::size_t i = 0; i < channels.size(); ++i) {
    const std::string number = std::to_string(i + 1);
    text += "[channel]\n offset{0}\n length{" + std::to_string(length) + "}\n channel{" + number +
            "}\n name{" + channels[i].name + "}\n unit{" + channels[i].unit +
            "}\n sensitivity{1}\n scale{1}\n base{0}\n rotation{0}\n delay{0s}\n code{f4}\n" +
            " comment*{}\n file{" + base + "." + number + "}\n";
  }
  return text + "[]\n";
}

// The channel count is the size of numbers, and the length appears twice, since the whole file is
// copied from sample 0.
std::string summaryLines(const Summary& s) {
  return "Input VQR file -> " + s.inputArg + "\nSampling : " + s.sampling +
         "\nLength of file : " + std::to_string(s.length) +
         "\nNumber of channels : " + std::to_string(s.numbers.size()) +
         "\nTime of registration : " + s.start3 + " --- " + s.end3 +
         "\nNumber of samples to copy : " + std::to_string(s.length) +
         "\nNumber of first sample to copy : 0\n";
}

// Lines follow the order of the vector. For a run that fails midway, pass only the channels read
// before the failure.
std::string readingLines(const std::vector<int>& numbers) {
  std::string text;
  for (int number : numbers) text += "Reading channel -> " + std::to_string(number) + "\n";
  return text;
}

// Joins the parts in the order a successful run prints them. The progress line is fixed text and
// does not depend on the length or channel count.
std::string fullOutput(const Summary& s) {
  return summaryLines(s) + readingLines(s.numbers) +
         "50% ..........\nDone reading input vqr!\n---------------------------------\n" +
         "Output VQR file -> " + s.outputArg + "\nSampling: 1s\n--- Start time : " + s.start3 +
         "\n--- End time: " + s.end3 + "\n";
}

}  // namespace vqr2sec_test
