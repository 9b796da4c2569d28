#include "datafile/internal/output_name.h"

namespace {

// Control characters of the C locale, whatever locale is set; the white space other than
// the blank (tab, line ends, vertical tab, form feed) is among them.
bool isControl(unsigned char c) { return c < 0x20 || c == 0x7f; }

}  // namespace

std::string outputDir(const std::string& base) {
  const std::size_t slash = base.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? std::string("/") : base.substr(0, slash);
}

std::string outputFileName(const std::string& base) {
  const std::size_t slash = base.rfind('/');
  return slash == std::string::npos ? base : base.substr(slash + 1);
}

bool readableOutputName(const std::string& base) {
  if (base.empty() || base.back() == '/') return false;
  for (const char c : base)
    if (isControl(static_cast<unsigned char>(c))) return false;
  const std::string name = outputFileName(base);
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (name[i] != ' ') continue;
    const bool inner = i > 0 && i + 1 < name.size();
    if (!inner || name[i + 1] == ' ') return false;
  }
  return true;
}
