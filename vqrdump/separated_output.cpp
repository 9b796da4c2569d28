#include "vqrdump/separated_output.h"

namespace vqrdump {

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

void SeparatedOutput::put(char ch) {
  if (!inBlock_) {
    out_ << (anyBlock_ ? marks_.separator : marks_.opening) << marks_.indent;
    anyBlock_ = inBlock_ = true;
  }
  if (pendingLine_) {
    out_ << '\n' << marks_.indent;
    pendingLine_ = false;
  }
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
  for (std::streamsize i = 0; i < size; ++i) put(text[i]);
  return out_ ? size : 0;
}

}  // namespace vqrdump
