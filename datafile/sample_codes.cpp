// Sample codes: the code tables and the conversion between values and stored samples.
//
// A stored sample is 2, 3 or 4 little-endian bytes. Integer codes hold an unsigned value
// centred on wBase (all ones is the undefined marker); the float code holds the scaled
// value itself. Conversions run over byte buffers of bounded size, so that a read or
// write of n samples costs a few large stream calls and no per-sample stream work.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

#include "datafile/chan.h"
#include "datafile/undef.h"

const char* const chan::cod[chan::codes] = {"u2", "u3", "u4", "f4", "txt"};
const int chan::lSize[4] = {2, 3, 4, 4};
// The .5 makes the truncation of a non-negative y round half up.
const double chan::wBase[4] = {32767.5, 8388607.5, 2147483647.5, 0.0};
const double chan::rBase[4] = {32767.0, 8388607.0, 2147483647.0, 0.0};
const unsigned int chan::tValid[3] = {0xFFFFu, 0xFFFFFFu, 0xFFFFFFFFu};
const std::ios_base::openmode chan::opm[3] = {
    std::ios_base::binary | std::ios_base::in,
    std::ios_base::binary | std::ios_base::in | std::ios_base::out,
    std::ios_base::binary | std::ios_base::in | std::ios_base::out | std::ios_base::trunc};

namespace {

static_assert(sizeof(float) == 4 && sizeof(unsigned int) == 4, "stored forms are 32-bit");

// Upper bound of one conversion buffer; a multiple of 2, 3 and 4 bytes.
constexpr std::size_t chunkBytes = 3 * 4 * 21846;  // 262152 bytes, about 256 KiB

template <int Size>
inline std::uint32_t load(const unsigned char* p) {
  std::uint32_t v = std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8;
  if constexpr (Size > 2) v |= std::uint32_t(p[2]) << 16;
  if constexpr (Size > 3) v |= std::uint32_t(p[3]) << 24;
  return v;
}

template <int Size>
inline void store(unsigned char* p, std::uint32_t v) {
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
  if constexpr (Size > 2) p[2] = static_cast<unsigned char>(v >> 16);
  if constexpr (Size > 3) p[3] = static_cast<unsigned char>(v >> 24);
}

inline std::uint32_t bitsOf(float f) {
  std::uint32_t v;
  std::memcpy(&v, &f, sizeof v);
  return v;
}

inline float floatOf(std::uint32_t v) {
  float f;
  std::memcpy(&f, &v, sizeof f);
  return f;
}

// The stored integer of a scaled value y: in range, y truncated; else the marker.
inline std::uint32_t storedInt(double y, std::uint32_t marker) {
  return 0.0 <= y && y < static_cast<double>(marker) ? static_cast<std::uint32_t>(y) : marker;
}

// The stored float of a scaled value y: up to maxValid, y rounded; else (NaN too) Undef.
inline float storedFloat(double y) {
  return y <= UNDEF::maxValid ? static_cast<float>(y) : UNDEF::Undef;
}

// Calibration of one channel: value = (stored - rBase) * gain + base, and back.
struct calibration {
  double gain;
  double base;
  double wBase;
  double rBase;
};

template <class T, int Size>
void decodeInts(const unsigned char* bytes, int n, T* out, const calibration& c,
                std::uint32_t marker) {
  const T undefined = static_cast<T>(static_cast<double>(UNDEF::Undef));
  for (int i = 0; i < n; ++i) {
    const std::uint32_t r = load<Size>(bytes + std::size_t(i) * Size);
    out[i] =
        r < marker ? static_cast<T>(UNDEF::getValid((r - c.rBase) * c.gain + c.base)) : undefined;
  }
}

template <class T>
void decodeFloats(const unsigned char* bytes, int n, T* out, const calibration& c) {
  const T undefined = static_cast<T>(static_cast<double>(UNDEF::Undef));
  for (int i = 0; i < n; ++i) {
    const float r = floatOf(load<4>(bytes + std::size_t(i) * 4));
    out[i] = r < UNDEF::tUndef ? static_cast<T>(UNDEF::getValid((r - c.rBase) * c.gain + c.base))
                               : undefined;
  }
}

template <class T, int Size>
void encodeInts(const T* values, int n, unsigned char* bytes, const calibration& c,
                std::uint32_t marker) {
  for (int i = 0; i < n; ++i) {
    const double x = static_cast<double>(values[i]);
    const std::uint32_t r =
        UNDEF::isValid(x) ? storedInt((x - c.base) / c.gain + c.wBase, marker) : marker;
    store<Size>(bytes + std::size_t(i) * Size, r);
  }
}

template <class T>
void encodeFloats(const T* values, int n, unsigned char* bytes, const calibration& c) {
  for (int i = 0; i < n; ++i) {
    const double x = static_cast<double>(values[i]);
    const float r = UNDEF::isValid(x) ? storedFloat((x - c.base) / c.gain + c.wBase) : UNDEF::Undef;
    store<4>(bytes + std::size_t(i) * 4, bitsOf(r));
  }
}

// A buffer for up to n samples of size bytes, at most chunkBytes long.
std::vector<unsigned char> chunkFor(int n, int size) {
  const std::size_t wanted = std::size_t(n) * std::size_t(size);
  return std::vector<unsigned char>(std::min(wanted, chunkBytes));
}

}  // namespace

template <class S>
S chan::undef() const {
  if constexpr (std::is_same_v<S, float>)
    return UNDEF::Undef;
  else
    return tValid[code];
}

template <class S>
S chan::testValid() const {
  if constexpr (std::is_same_v<S, float>)
    return UNDEF::tUndef;
  else
    return tValid[code];
}

template <class S>
S chan::getValid(const double& scaled) const {
  if constexpr (std::is_same_v<S, float>)
    return storedFloat(scaled);
  else
    return storedInt(scaled, tValid[code]);
}

template unsigned int chan::undef<unsigned int>() const;
template float chan::undef<float>() const;
template unsigned int chan::testValid<unsigned int>() const;
template float chan::testValid<float>() const;
template unsigned int chan::getValid<unsigned int>(const double&) const;
template float chan::getValid<float>(const double&) const;

// Reads n stored samples from the stream's position; 12 on a short or failed read.
template <class T, class S>
int chan::Rea(int n, T* buffer) {
  const int size = lSize[code];
  const calibration c{scale * sensitivity, base, wBase[code], rBase[code]};
  std::vector<unsigned char> bytes = chunkFor(n, size);
  const int perChunk = static_cast<int>(bytes.size() / size);
  for (int done = 0; done < n; done += perChunk) {
    const int k = std::min(perChunk, n - done);
    stream.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(k) * size);
    // Samples read in full before a failure are still handed out.
    const int got = static_cast<int>(stream.gcount() / size);
    if constexpr (std::is_same_v<S, float>) {
      decodeFloats(bytes.data(), got, buffer + done, c);
    } else {
      const std::uint32_t marker = testValid<unsigned int>();
      if (size == 2) decodeInts<T, 2>(bytes.data(), got, buffer + done, c, marker);
      if (size == 3) decodeInts<T, 3>(bytes.data(), got, buffer + done, c, marker);
      if (size == 4) decodeInts<T, 4>(bytes.data(), got, buffer + done, c, marker);
    }
    if (!stream) return status = 12;
  }
  return status = 0;
}

// Writes n values at the stream's position; 14 when the stream fails.
template <class T, class S>
int chan::Wri(int n, const T* values) {
  const int size = lSize[code];
  const calibration c{scale * sensitivity, base, wBase[code], rBase[code]};
  std::vector<unsigned char> bytes = chunkFor(n, size);
  const int perChunk = static_cast<int>(bytes.size() / size);
  for (int done = 0; done < n && stream; done += perChunk) {
    const int k = std::min(perChunk, n - done);
    if constexpr (std::is_same_v<S, float>) {
      encodeFloats(values + done, k, bytes.data(), c);
    } else {
      const std::uint32_t marker = undef<unsigned int>();
      if (size == 2) encodeInts<T, 2>(values + done, k, bytes.data(), c, marker);
      if (size == 3) encodeInts<T, 3>(values + done, k, bytes.data(), c, marker);
      if (size == 4) encodeInts<T, 4>(values + done, k, bytes.data(), c, marker);
    }
    stream.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(k) * size);
  }
  return status = stream ? 0 : 14;
}

template int chan::Rea<double, unsigned int>(int, double*);
template int chan::Rea<double, float>(int, double*);
template int chan::Wri<double, unsigned int>(int, const double*);
template int chan::Wri<double, float>(int, const double*);

// n undefined markers at wpos.
int chan::wri(int n) {
  if (code < 0 || code > 3) return status = 11;
  if (n <= 0) return status;
  const int size = lSize[code];
  const std::uint32_t marker = code == 3 ? bitsOf(undef<float>()) : undef<unsigned int>();
  std::vector<unsigned char> bytes = chunkFor(n, size);
  const int perChunk = static_cast<int>(bytes.size() / size);
  for (int i = 0; i < perChunk; ++i) {
    unsigned char* p = bytes.data() + std::size_t(i) * size;
    if (size == 2) store<2>(p, marker);
    if (size == 3) store<3>(p, marker);
    if (size == 4) store<4>(p, marker);
  }
  stream.seekp(byteOf(wpos));
  for (int done = 0; done < n && stream; done += perChunk) {
    const int k = std::min(perChunk, n - done);
    stream.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(k) * size);
  }
  stream.flush();
  return status = stream ? 0 : 14;
}
