/*
 * Passes text on to out_, holding each line end back until more text of the same block follows.
 * The caller writes each block after next() and calls finish() once at the end; anyBlock_ and
 * inBlock_ decide which mark is due.
 */
#include "vqrdump/separated_output.h"

#include <cstring>

namespace vqrdump {

// The separator's first line end closes the last line of the block before, whose own was held
// back; the second makes the blank line.
const SeparatedOutput::Marks SeparatedOutput::textBlocks = {"", "\n\n", "\n", "", ""};
const SeparatedOutput::Marks SeparatedOutput::jsonArray = {"[\n", ",\n", "\n]\n", "[]\n", "  "};

SeparatedOutput::SeparatedOutput(std::ostream& out, const Marks& marks)
    : out_(out), marks_(marks), stream_(this) {}

std::ostream& SeparatedOutput::next() {
  inBlock_ = false;
  pendingLine_ = false;
  return stream_;
}

void SeparatedOutput::finish() {
  stream_.flush();
  out_ << (anyBlock_ ? marks_.closing : marks_.empty);
  inBlock_ = false;
  pendingLine_ = false;
}

void SeparatedOutput::beforeText() {
  if (!inBlock_) {
    out_ << (anyBlock_ ? marks_.separator : marks_.opening) << marks_.indent;
    anyBlock_ = inBlock_ = true;
  }
  if (pendingLine_) {
    out_ << '\n' << marks_.indent;
    pendingLine_ = false;
  }
}

void SeparatedOutput::put(char ch) {
  beforeText();
  // A second line end in a row first writes the one held back, so blank lines inside a block
  // survive.
  if (ch == '\n')
    pendingLine_ = true;
  else
    out_.put(ch);
}

SeparatedOutput::int_type SeparatedOutput::overflow(int_type ch) {
  if (traits_type::eq_int_type(ch, traits_type::eof())) return traits_type::not_eof(ch);
  put(traits_type::to_char_type(ch));
  return out_ ? ch : traits_type::eof();
}

std::streamsize SeparatedOutput::xsputn(const char* text, std::streamsize size) {
  // Written a line at a time: a line end is held back, the text between two in one write.
  const char* const end = text + size;
  for (const char* at = text; at < end;) {
    beforeText();
    const void* found = std::memchr(at, '\n', static_cast<std::size_t>(end - at));
    const char* const lineEnd = found != nullptr ? static_cast<const char*>(found) : end;
    out_.write(at, lineEnd - at);
    if (lineEnd == end) break;
    pendingLine_ = true;
    at = lineEnd + 1;
  }
  // When out_ has failed, nothing counts as written, so stream_ goes bad as well.
  return out_ ? size : 0;
}

}  // namespace vqrdump
