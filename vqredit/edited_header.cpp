#include "vqredit/edited_header.h"

#include <sys/stat.h>

#include <cstdint>
#include <memory>
#include <sstream>

#include "vqredit/edits.h"

namespace vqredit {

namespace {

bool exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

// Whether path is a regular file (not a symlink) of exactly the bytes that channel's
// stored samples take: the copy's own sample file, not merely one of its name.
bool holdsSamplesOf(const std::string& path, const chan& channel) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
         vqr_code::stored(channel.Code()) &&
         static_cast<std::int64_t>(st.st_size) ==
             static_cast<std::int64_t>(channel.Samples()) * chan::lSize[channel.Code()];
}

// A sample file's name as its "file" key holds it: relative to the header's directory.
std::string keyOf(const std::string& path, const std::string& dir) {
  return path.compare(0, dir.size(), dir) == 0 ? path.substr(dir.size())
                                               : common_errors::strfile(path);
}

}  // namespace

bool EditedHeader::openForEdit(const std::string& name, const std::string& bytes,
                               bool acceptRenamed, bool& renamed) {
  renamed = false;
  std::istringstream text(bytes);
  if (open(name, text)) return true;
  if (!acceptRenamed || status != vqr_status::fileNameMismatch) return false;
  // The reader stopped at its last check: what follows it is what a good header gets.
  renamed = true;
  if (static_cast<long long>(sampling) == 0) {
    status = vqr_status::zeroSampling;
    return false;
  }
  length = 0;
  for (const chan* c : chans)
    if (c->Length() > length) length = c->Length();
  status = vqr_status::ok;
  return true;
}

bool EditedHeader::nameSampleFile(int index, const std::string& path) {
  chan* old = Chan(index);
  if (old == nullptr) return false;
  // The channel is read anew from its own section with one more "file" key, which the
  // reader takes in place of the first: the library's writer and reader keep every
  // other field, and the comparison below proves it.
  const std::string dir = common_errors::strpath(file);
  std::ostringstream text;
  old->wrs(text, dir);
  const std::string marker = "[channel]\n";
  std::string keys = text.str();
  if (keys.compare(0, marker.size(), marker) != 0) return false;
  std::ostringstream fileKey;
  fileKey << " file{" << wrstr(keyOf(path, dir)) << "}\n[]\n";
  std::istringstream section(keys.substr(marker.size()) + fileKey.str());
  auto renamedChan = std::make_unique<chan>(section, dir, mode);
  if (renamedChan->Status() != vqr_status::notOpened || renamedChan->File() != path ||
      channelDifference(*old, *renamedChan, describedChannelFields) != ChannelField::none)
    return false;
  delete old;
  chans[static_cast<std::size_t>(index)] = renamedChan.release();
  indexChans();
  return true;
}

SampleFileRepair repairSampleFiles(EditedHeader& header, bool renamed) {
  SampleFileRepair repair;
  const std::string dir = common_errors::strpath(header.File());
  if (renamed)
    repair.rewritten.push_back("[info] file : " + header.InfoFile() + " -> " +
                               common_errors::strfile(header.File()));
  for (int i = 0; i < header.Channels(); ++i) {
    const chan& c = *header.Chan(i);
    const std::string own = header.File() + "." + std::to_string(c.Channel());
    if (c.Samples() == 0 || c.File() == own) continue;
    const std::string number = std::to_string(c.Channel());
    if (!holdsSamplesOf(own, c)) {
      if (exists(c.File()))
        repair.foreign.push_back("channel " + number +
                                 " still names another recording's sample file " +
                                 keyOf(c.File(), dir) + " (" + keyOf(own, dir) +
                                 " is missing or does not hold its samples)");
      else
        repair.missing.push_back(c.File());
      continue;
    }
    const std::string line =
        "channel " + number + " file : " + keyOf(c.File(), dir) + " -> " + keyOf(own, dir);
    if (!header.nameSampleFile(i, own)) {
      repair.failed = true;
      return repair;
    }
    repair.rewritten.push_back(line);
  }
  return repair;
}

}  // namespace vqredit
