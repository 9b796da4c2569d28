// The outputs of several recordings in one stream: blocks apart, or the members of a JSON
// array.
#ifndef VQR_VQRDUMP_SEPARATED_OUTPUT_H
#define VQR_VQRDUMP_SEPARATED_OUTPUT_H

#include <ostream>
#include <streambuf>
#include <string>

namespace vqrdump {

// Each block is written to stream() after next(). A block that writes nothing (a recording
// that failed before its output) leaves no trace; the others stand between the marks, every
// line of theirs after indent. A block's last line end is left to the marks, so that a JSON
// object's comma can follow its closing brace.
class SeparatedOutput : private std::streambuf {
 public:
  struct Marks {
    const char* opening;    // before the first block
    const char* separator;  // between two blocks
    const char* closing;    // after the last block
    const char* empty;      // the whole output when no block writes anything
    const char* indent;     // before each line of a block
  };
  // Blocks one blank line apart, as the text reports of one recording each.
  static const Marks textBlocks;
  // The members of a JSON array, each indented by two blanks.
  static const Marks jsonArray;

  SeparatedOutput(std::ostream& out, const Marks& marks);

  // Ends the block before, if any, and starts the next one.
  std::ostream& next();
  // Ends the last block and writes the closing mark.
  void finish();

 private:
  int_type overflow(int_type ch) override;
  std::streamsize xsputn(const char* text, std::streamsize size) override;
  void put(char ch);
  // The marks that stand before the next character of a block: its opening or separator,
  // and a line end held back.
  void beforeText();

  std::ostream& out_;
  Marks marks_;
  std::ostream stream_;
  bool anyBlock_ = false;     // a block wrote something
  bool inBlock_ = false;      // the current block wrote something
  bool pendingLine_ = false;  // a line end held back
};

}  // namespace vqrdump

#endif  // VQR_VQRDUMP_SEPARATED_OUTPUT_H
