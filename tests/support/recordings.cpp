// The helpers of recordings.h.
#include "support/recordings.h"

namespace recordings {

// Builds the data files that tests feed to the programs and reads them back in forms that compare
// with ==. write turns a Recording into files through vqr; fields and values open the result again
// through ivqr, one giving text lines and the other numbers. with edits a list from fields into
// the one expected after a change, while snapshot skips the library and takes the raw bytes.
Channel::Channel() = default;
Channel::Channel(const Channel&) = default;
Channel::Channel(Channel&&) noexcept = default;
Channel& Channel::operator=(const Channel&) = default;
Channel& Channel::operator=(Channel&&) noexcept = default;
Channel::~Channel() = default;

Recording::Recording() = default;
Recording::Recording(const Recording&) = default;
Recording::Recording(Recording&&) noexcept = default;
Recording& Recording::operator=(const Recording&) = default;
Recording& Recording::operator=(Recording&&) noexcept = default;
Recording::~Recording() = default;

Channel channel(int number, int code, int offset, std::vector<double> values, std::string name,
                std::string unit) {
  Channel c;
  c.number = number;
  c.code = code;
  c.offset = offset;
  c.values = std::move(values);
  c.name = std::move(name);
  c.unit = std::move(unit);
  return c;
}

// The header's length is the furthest end of the channels: offset 0 with 5 values and offset 3
// with 4 values give max(5, 7) = 7. An empty channel still counts with its offset.
bool write(const std::string& base, const Recording& recording) {
  vqr file;
  file.create(base);
  file.Date(DT::date(recording.start)).Sampling(DT::time(recording.samplingUs));
  file.Site(recording.site).Latitude(recording.latitude).Longitude(recording.longitude);
  file.Height(recording.height).Comment(recording.comment);
  int length = 0;
  for (const Channel& c : recording.channels) {
    chan* target = file.add(c.number, c.code, c.offset);
    if (target == nullptr) return false;
    target->Name(c.name).Unit(c.unit).Comment(c.comment);
    target->Scale(c.scale).Sensitivity(c.sensitivity).Base(c.base).Rotation(c.rotation);
    target->Delay(DT::time(c.delayUs));
    const int n = static_cast<int>(c.values.size());
    if (n > 0 && file.write(c.number, n, c.values.data()) != vqr_status::ok) return false;
    if (c.offset + n > length) length = c.offset + n;
  }
  // Known only after the loop, and set before close, which writes the header.
  file.Length(length);
  return file.close(vqr_header::text);
}

// The longest result, such as -1.2345678901234567e-308, has 24 characters, so 40 bytes hold any
// double. 0.1 gives 0.10000000000000001.
std::string exact(double value) {
  char text[40];
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

std::vector<std::string> fields(const std::string& base) {
  ivqr file(base);
  if (file.Status() != vqr_status::ok) return {"status=" + std::to_string(file.Status())};
  std::vector<std::string> lines = {
      "version=" + std::to_string(file.Version()),
      "date=" + file.Date().getstr(6),
      "sampling=" + file.Sampling().get(),
      "length=" + std::to_string(file.Length()),
      "site=" + file.Site(),
      "latitude=" + file.Latitude(),
      "longitude=" + file.Longitude(),
      "height=" + file.Height(),
      "comment=" + file.Comment(),
  };
  for (int i = 0; i < file.Channels(); ++i) {
    const chan& c = *file.Chan(i);
    // The label is the channel's own number, not its index i in the header.
    const std::string at = "channel " + std::to_string(c.Channel()) + " ";
    // The braces need one element type, so every entry, the code's name included, is made a
    // std::string.
    for (const std::string& line :
         {"name=" + c.Name(), "unit=" + c.Unit(), "comment=" + c.Comment(),
          "scale=" + exact(c.Scale()), "sensitivity=" + exact(c.Sensitivity()),
          "base=" + exact(c.Base()), "rotation=" + exact(c.Rotation()), "delay=" + c.Delay().get(),
          std::string("code=") + chan::cod[c.Code()], "offset=" + std::to_string(c.Offset()),
          "length=" + std::to_string(c.Samples()), "file=" + common_errors::strfile(c.File())})
      lines.push_back(at + line);
  }
  return lines;
}

std::vector<std::string> with(std::vector<std::string> lines, const std::string& key,
                              const std::string& value) {
  // Comparing the "=" too keeps a key from matching a longer one. The match is at the line's
  // start, so "comment" changes the file's comment only; a channel's needs "channel 1 comment".
  // Without a match the lines come back unchanged.
  for (std::string& line : lines)
    if (line.compare(0, key.size() + 1, key + "=") == 0) line = key + "=" + value;
  return lines;
}

std::vector<std::vector<double>> values(const std::string& base) {
  ivqr file(base);
  std::vector<std::vector<double>> all;
  if (file.Status() != vqr_status::ok) return all;
  for (int i = 0; i < file.Channels(); ++i) {
    std::vector<double> v(static_cast<std::size_t>(file.Length()));
    // One failed read empties the whole result, dropping the channels already read. A file of
    // length 0 skips the read and gives an empty vector per channel.
    if (!v.empty() && file.Chan(i)->read<double>(file.Length(), v.data(), 0) > 0) return {};
    all.push_back(v);
  }
  return all;
}

// The map sorts by name, so the order in which the directory is listed does not matter.
// Subdirectories appear as "<other>", which shows that they come or go but not what changes inside
// them.
std::map<std::string, std::string> snapshot(const testing_support::TempDir& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
    files[entry.path().filename().string()] =
        entry.is_regular_file() ? testing_support::readFile(entry.path().string()) : "<other>";
  return files;
}

}  // namespace recordings
