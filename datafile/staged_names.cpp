// The names of the staged writer's temporary files and lock.
#include "datafile/internal/staged_names.h"

#include <cstdint>

namespace staged_names {

namespace {

constexpr std::size_t markerSize = sizeof marker - 1;  // ".tmp" and six X
constexpr std::size_t randomSize = 6;
constexpr std::size_t hashSize = 1 + 16;  // "~" and the digits
constexpr char header[] = ".vqr";
constexpr char lockTail[] = ".vqr.lock";

bool isRandomChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

bool allDigits(const std::string& text, std::size_t from) {
  for (std::size_t i = from; i < text.size(); ++i)
    if (text[i] < '0' || text[i] > '9') return false;
  return true;
}

bool startsWith(const std::string& text, const std::string& start) {
  return text.compare(0, start.size(), start) == 0;
}

// baseName + tail, with baseName cut and hashed where the whole would reach room.
std::string shortened(const std::string& baseName, const std::string& tail, std::size_t room) {
  if (room == 0 || baseName.size() + tail.size() < room) return baseName + tail;
  if (room < tail.size() + hashSize + 1) return "";
  const std::size_t kept = room - 1 - tail.size() - hashSize;  // the name stays below room
  return baseName.substr(0, kept) + "~" + hashOf(baseName) + tail;
}

// Earlier versions cut baseName + tail (plus the marker) to exactly the limit.
bool isEarlierCut(const std::string& rest, const std::string& baseName) {
  if (rest.size() < baseName.size()) return startsWith(baseName, rest);
  if (!startsWith(rest, baseName)) return false;
  const std::string tail = rest.substr(baseName.size());
  return tail.empty() || startsWith(header, tail) || (tail[0] == '.' && allDigits(tail, 1));
}

}  // namespace

bool isChannelTail(const std::string& tail) {
  const std::size_t digits = tail.size() > 1 && tail[1] == '-' ? 2 : 1;
  return tail.size() > digits && tail[0] == '.' && allDigits(tail, digits);
}

std::string hashOf(const std::string& text) {
  std::uint64_t hash = 14695981039346656037ull;
  for (const char c : text) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ull;
  }
  static const char digits[] = "0123456789abcdef";
  std::string hex(16, '0');
  for (std::size_t i = hex.size(); i-- > 0; hash >>= 4) hex[i] = digits[hash & 0xf];
  return hex;
}

std::string temporaryPattern(const std::string& baseName, const std::string& tail,
                             std::size_t limit) {
  if (limit > 0 && limit <= markerSize) return "";
  const std::string name = shortened(baseName, tail, limit == 0 ? 0 : limit - markerSize);
  return name.empty() ? name : name + marker;
}

std::string lockName(const std::string& baseName, std::size_t limit) {
  // The lock may use the whole limit: it is never taken for a leftover.
  return shortened(baseName, lockTail, limit == 0 ? 0 : limit + 1);
}

std::string fileLockName(const std::string& fileName, std::size_t limit) {
  return shortened(fileName, ".lock", limit == 0 ? 0 : limit + 1);
}

bool isFileTemporary(const std::string& name, const std::string& fileName, std::size_t limit) {
  const std::string pattern = temporaryPattern(fileName, "", limit);
  if (pattern.empty() || name.size() != pattern.size()) return false;
  const std::size_t fixed = pattern.size() - randomSize;
  if (name.compare(0, fixed, pattern, 0, fixed) != 0) return false;
  for (std::size_t i = fixed; i < name.size(); ++i)
    if (!isRandomChar(name[i])) return false;
  return true;
}

bool isStagedTemporary(const std::string& name, const std::string& baseName, std::size_t limit) {
  if (name.size() <= markerSize) return false;
  const std::size_t stem = name.size() - markerSize;
  if (name.compare(stem, markerSize - randomSize, marker, markerSize - randomSize) != 0)
    return false;
  for (std::size_t i = name.size() - randomSize; i < name.size(); ++i)
    if (!isRandomChar(name[i])) return false;
  const std::string rest = name.substr(0, stem);
  if (limit > 0 && name.size() == limit && isEarlierCut(rest, baseName)) return true;
  // The tail: ".vqr" or "." and digits.
  std::size_t tailStart = rest.rfind('.');
  if (tailStart == std::string::npos) return false;
  const std::string tail = rest.substr(tailStart);
  if (tail != header && !isChannelTail(tail)) return false;
  const std::string own = rest.substr(0, tailStart);
  // This version's name, or the whole name that earlier versions used up to the limit.
  return own == baseName || rest + marker == temporaryPattern(baseName, tail, limit);
}

}  // namespace staged_names
