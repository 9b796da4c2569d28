// Texts of a channel's values with the digits that its stored samples have.
#ifndef VQR_VQRDUMP_SAMPLE_DIGITS_H
#define VQR_VQRDUMP_SAMPLE_DIGITS_H

#include <cstdint>
#include <string>
#include <vector>

#include "datafile/vqr.h"

namespace vqrdump {

// A calibrated value read from a channel is the image of one stored sample; many doubles
// near it are stored as that same sample again. The text shown is the shortest decimal
// among them: read as a double and stored through the channel's code and calibration it
// gives the same sample. Of several such texts with the fewest digits it is the one
// nearest the value, in plain or exponent notation as the shortest round-trip form of a
// double chooses. A u2 sample calibrated by 0.01 is 7.85, not 7.8500000000000005; a float
// with the plain calibration is the shortest text of the 4-byte float, 3.16.
class SampleDigits {
 public:
  // cacheEntries (a power of two) bounds the texts kept for samples met again; 65536
  // keep every sample of a u2 channel.
  explicit SampleDigits(const chan& c, std::size_t cacheEntries = 2);

  // Appends the text of value, a defined value as reads of the channel give it. Where no
  // decimal stores as its sample (a value the calibration cannot give back, minus
  // infinity), the text is value's own shortest round-trip form, as --exact prints it.
  void append(std::string& text, double value);
  std::string text(double value);

 private:
  // The stored sample of x as an integer (the little-endian bytes of its stored form).
  std::uint32_t stored(double x) const;
  // The value that reads of the channel give for stored sample s.
  double decoded(std::uint32_t s) const;
  // The decimal chosen so far: the shortest text, then the nearest to the value.
  struct Best {
    double x = 0;
    std::size_t size = 0;
    bool found = false;
  };
  // Whether x stores as s; if so, x in best where its text is shorter, or (nearerWins)
  // as short and nearer the value.
  bool consider(double x, double value, std::uint32_t s, Best& best, bool nearerWins) const;
  // Whether a decimal of `digits` significant digits stores as s; the best in best.
  bool withDigits(double value, std::uint32_t s, int digits, Best& best) const;
  // The text found by the search, without the cache.
  void search(std::string& text, double value, std::uint32_t s) const;

  const chan& channel;
  int code;
  double gain, base, rBase;
  std::uint32_t marker;  // the integer codes' undefined marker
  bool plainFloat;       // f4 with gain 1 and base 0: the float's own shortest text

  // Texts found, by stored sample, direct-mapped: recordings repeat their values.
  struct Entry {
    std::uint32_t key = 0;
    std::uint8_t size = 0;  // 0: empty
    char text[27];          // a double's shortest text has 24 characters at most
  };
  std::size_t entries;
  std::vector<Entry> cache;  // allocated at the first value
};

}  // namespace vqrdump

#endif  // VQR_VQRDUMP_SAMPLE_DIGITS_H
