#include "datafile/internal/output_name.h"

#include "datafile/paths.h"

namespace {

// Control characters of the C locale, whatever locale is set; the white space other than
// the blank (tab, line ends, vertical tab, form feed) is among them.
bool isControl(unsigned char c) { return c < 0x20 || c == 0x7f; }

}  // namespace

bool readableOutputName(const std::string& base) {
  if (base.empty() || base.back() == '/') return false;
  for (const char c : base)
    if (isControl(static_cast<unsigned char>(c))) return false;
  // The "file" keys hold the file-name part by the format's rules: what follows a "\" too.
  const std::string name = common_errors::strfile(base);
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (name[i] != ' ') continue;
    const bool inner = i > 0 && i + 1 < name.size();
    if (!inner || name[i + 1] == ' ') return false;
  }
  return true;
}
