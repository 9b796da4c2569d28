// Sample codes: the code tables and the conversion between values and stored samples.
//
// A stored sample is 2, 3 or 4 little-endian bytes. Integer codes hold an unsigned value
// centred on wBase (all ones is the undefined marker); the float code holds the scaled
// value itself. Conversions run over byte buffers of bounded size, so that a read or
// write of n samples costs a few large system calls and no per-sample work on the file.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <type_traits>

#if defined(__x86_64__) || defined(_M_X64)
#include <emmintrin.h>
#endif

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

// On a little-endian host a 2- or 4-byte sample is its stored bytes as they stand: one
// plain load, which lets the compiler decode whole vectors of samples at a time. The
// bytes assembled one by one give the same value on every host.
constexpr bool littleEndianHost = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;

template <int Size>
inline std::uint32_t load(const unsigned char* p) {
  if constexpr (littleEndianHost && Size == 2) {
    std::uint16_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
  } else if constexpr (littleEndianHost && Size == 4) {
    std::uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
  } else {
    std::uint32_t v = std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8;
    if constexpr (Size > 2) v |= std::uint32_t(p[2]) << 16;
    if constexpr (Size > 3) v |= std::uint32_t(p[3]) << 24;
    return v;
  }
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

// The stored integer as a double. Below 2^31 it goes through a signed int, whose
// conversion the vector units have; the value is the same.
template <int Size>
inline double valueOf(std::uint32_t r) {
  if constexpr (Size < 4)
    return static_cast<double>(static_cast<std::int32_t>(r));
  else
    return static_cast<double>(r);
}

// The decoding loops compute every sample's value and then choose it or the undefined
// value (what UNDEF::getValid does to a value past maxValid), without a branch, so that
// they vectorise; the result is that of testing first.
template <class T, int Size>
void decodeInts(const unsigned char* bytes, int n, T* out, const calibration& c,
                std::uint32_t marker) {
  const double undefined = static_cast<double>(UNDEF::Undef);
  for (int i = 0; i < n; ++i) {
    const std::uint32_t r = load<Size>(bytes + std::size_t(i) * Size);
    const double y = (valueOf<Size>(r) - c.rBase) * c.gain + c.base;
    const bool kept = (r < marker) & (y <= static_cast<double>(UNDEF::maxValid));
    out[i] = static_cast<T>(kept ? y : undefined);
  }
}

template <class T>
void decodeFloats(const unsigned char* bytes, int n, T* out, const calibration& c) {
  const double undefined = static_cast<double>(UNDEF::Undef);
  for (int i = 0; i < n; ++i) {
    const float r = floatOf(load<4>(bytes + std::size_t(i) * 4));
    const double y = (static_cast<double>(r) - c.rBase) * c.gain + c.base;
    const bool kept = (r < UNDEF::tUndef) & (y <= static_cast<double>(UNDEF::maxValid));
    out[i] = static_cast<T>(kept ? y : undefined);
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

// The scaled value of x, (x - base) / gain + wBase. Plain is the calibration of most
// float channels and of every converted output (gain 1, base 0, wBase 0): x - 0 and
// x / 1 are x itself, bit for bit, so only the addition of 0 is left, which still turns
// -0 into +0 as the full form does.
template <bool Plain>
inline double scaled(double x, const calibration& c) {
  if constexpr (Plain)
    return x + 0.0;
  else
    return (x - c.base) / c.gain + c.wBase;
}

template <bool Plain>
inline std::uint32_t storedFloatBits(double x, const calibration& c) {
  return bitsOf(UNDEF::isValid(x) ? storedFloat(scaled<Plain>(x, c)) : UNDEF::Undef);
}

#if defined(__x86_64__) || defined(_M_X64)
// Two values to two stored floats, lane by lane what storedFloatBits gives, as a mask
// (all ones where the value is kept) and the converted values: the packed operations
// follow the same IEEE rules as the scalar ones, and an ordered comparison is false for
// NaN. The compiler cannot turn the scalar loop's conditions into such selects itself.
template <bool Plain>
inline __m128d keptPair(__m128d x, __m128d& y, const calibration& c) {
  if constexpr (Plain) {
    // y equals x in value, and maxValid lies below tUndef: one comparison decides.
    y = _mm_add_pd(x, _mm_setzero_pd());
    return _mm_cmple_pd(x, _mm_set1_pd(UNDEF::maxValid));
  } else {
    y = _mm_add_pd(_mm_div_pd(_mm_sub_pd(x, _mm_set1_pd(c.base)), _mm_set1_pd(c.gain)),
                   _mm_set1_pd(c.wBase));
    return _mm_and_pd(_mm_cmplt_pd(x, _mm_set1_pd(UNDEF::tUndef)),
                      _mm_cmple_pd(y, _mm_set1_pd(UNDEF::maxValid)));
  }
}

// Stores four samples per step (x86 is little-endian, the stored byte order); returns
// how many it did.
template <bool Plain>
int encodeFloatsPacked(const double* values, int n, unsigned char* bytes, const calibration& c) {
  const __m128 undefined = _mm_set1_ps(UNDEF::Undef);
  int i = 0;
  for (; i + 4 <= n; i += 4) {
    __m128d low, high;
    const __m128d keepLow = keptPair<Plain>(_mm_loadu_pd(values + i), low, c);
    const __m128d keepHigh = keptPair<Plain>(_mm_loadu_pd(values + i + 2), high, c);
    // Each 64-bit mask is all ones or all zeros: its low halves are the 32-bit masks.
    const __m128 keep =
        _mm_shuffle_ps(_mm_castpd_ps(keepLow), _mm_castpd_ps(keepHigh), _MM_SHUFFLE(2, 0, 2, 0));
    const __m128 converted = _mm_movelh_ps(_mm_cvtpd_ps(low), _mm_cvtpd_ps(high));
    const __m128 stored = _mm_or_ps(_mm_and_ps(keep, converted), _mm_andnot_ps(keep, undefined));
    _mm_storeu_ps(reinterpret_cast<float*>(bytes + std::size_t(i) * 4), stored);
  }
  return i;
}
#endif

template <bool Plain, class T>
void encodeFloats(const T* values, int n, unsigned char* bytes, const calibration& c) {
  int i = 0;
#if defined(__x86_64__) || defined(_M_X64)
  if constexpr (std::is_same_v<T, double>) i = encodeFloatsPacked<Plain>(values, n, bytes, c);
#endif
  for (; i < n; ++i)
    store<4>(bytes + std::size_t(i) * 4, storedFloatBits<Plain>(static_cast<double>(values[i]), c));
}

template <class T>
void encodeFloats(const T* values, int n, unsigned char* bytes, const calibration& c) {
  if (c.gain == 1.0 && c.base == 0.0 && c.wBase == 0.0)
    encodeFloats<true, T>(values, n, bytes, c);
  else
    encodeFloats<false, T>(values, n, bytes, c);
}

// A buffer for up to n samples of size bytes, at most chunkBytes long. It is left
// uninitialised: every byte is written, or read into, before it is used, and clearing
// it on each call would cost a pass over as many bytes as the samples themselves.
class ByteChunk {
 public:
  ByteChunk(int n, int size)
      : bytes(std::min(std::size_t(n) * std::size_t(size), chunkBytes)),
        buffer(new unsigned char[bytes]) {}
  unsigned char* data() { return buffer.get(); }
  std::size_t size() const { return bytes; }

 private:
  std::size_t bytes;
  std::unique_ptr<unsigned char[]> buffer;
};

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

bool chan::decode(int n, const unsigned char* bytes, double* values) const {
  if (!vqr_code::stored(code)) return false;
  const calibration c{scale * sensitivity, base, wBase[code], rBase[code]};
  if (code == vqr_code::f4) {
    decodeFloats(bytes, n, values, c);
  } else {
    const std::uint32_t marker = testValid<unsigned int>();
    if (code == vqr_code::u2) decodeInts<double, 2>(bytes, n, values, c, marker);
    if (code == vqr_code::u3) decodeInts<double, 3>(bytes, n, values, c, marker);
    if (code == vqr_code::u4) decodeInts<double, 4>(bytes, n, values, c, marker);
  }
  return true;
}

// Reads n stored samples from the byte position at and decodes them; readFailed on a short
// or failed read.
template <class T, class S>
int chan::Rea(int n, T* buffer) {
  static_assert(std::is_same_v<T, double>, "values are doubles, as decode gives them");
  const int size = lSize[code];
  ByteChunk bytes(n, size);
  const int perChunk = static_cast<int>(bytes.size() / static_cast<std::size_t>(size));
  for (int done = 0; done < n; done += perChunk) {
    const int k = std::min(perChunk, n - done);
    const std::size_t wanted = static_cast<std::size_t>(k) * static_cast<std::size_t>(size);
    const std::size_t read = sample.readAt(bytes.data(), wanted, at);
    at += static_cast<std::int64_t>(read);
    // Samples read in full before a failure are still handed out.
    decode(static_cast<int>(read / static_cast<std::size_t>(size)), bytes.data(), buffer + done);
    if (read < wanted) return status = vqr_status::readFailed;
  }
  return status = vqr_status::ok;
}

bool chan::encode(int n, const double* values, unsigned char* bytes) const {
  if (!vqr_code::stored(code)) return false;
  const calibration c{scale * sensitivity, base, wBase[code], rBase[code]};
  if (code == vqr_code::f4) {
    encodeFloats(values, n, bytes, c);
  } else {
    const std::uint32_t marker = undef<unsigned int>();
    if (code == vqr_code::u2) encodeInts<double, 2>(values, n, bytes, c, marker);
    if (code == vqr_code::u3) encodeInts<double, 3>(values, n, bytes, c, marker);
    if (code == vqr_code::u4) encodeInts<double, 4>(values, n, bytes, c, marker);
  }
  return true;
}

// Writes n values at the byte position at; writeFailed when a write fails.
template <class T, class S>
int chan::Wri(int n, const T* values) {
  static_assert(std::is_same_v<T, double>, "values are doubles, as encode takes them");
  const int size = lSize[code];
  ByteChunk bytes(n, size);
  const int perChunk = static_cast<int>(bytes.size() / static_cast<std::size_t>(size));
  for (int done = 0; done < n; done += perChunk) {
    const int k = std::min(perChunk, n - done);
    encode(k, values + done, bytes.data());
    const std::size_t put = static_cast<std::size_t>(k) * static_cast<std::size_t>(size);
    if (!sample.writeAt(bytes.data(), put, at)) return status = vqr_status::writeFailed;
    at += static_cast<std::int64_t>(put);
  }
  return status = vqr_status::ok;
}

template int chan::Rea<double, unsigned int>(int, double*);
template int chan::Rea<double, float>(int, double*);
template int chan::Wri<double, unsigned int>(int, const double*);
template int chan::Wri<double, float>(int, const double*);

// n undefined markers at wpos.
int chan::wri(int n) {
  if (!vqr_code::stored(code)) return status = vqr_status::noStoredForm;
  if (n <= 0) return status;
  const int size = lSize[code];
  const std::uint32_t marker =
      code == vqr_code::f4 ? bitsOf(undef<float>()) : undef<unsigned int>();
  ByteChunk bytes(n, size);
  const int perChunk = static_cast<int>(bytes.size() / static_cast<std::size_t>(size));
  for (int i = 0; i < perChunk; ++i) {
    unsigned char* p = bytes.data() + std::size_t(i) * static_cast<std::size_t>(size);
    if (size == 2) store<2>(p, marker);
    if (size == 3) store<3>(p, marker);
    if (size == 4) store<4>(p, marker);
  }
  at = byteOf(wpos);
  for (int done = 0; done < n; done += perChunk) {
    const int k = std::min(perChunk, n - done);
    const std::size_t put = static_cast<std::size_t>(k) * static_cast<std::size_t>(size);
    if (!sample.writeAt(bytes.data(), put, at)) return status = vqr_status::writeFailed;
    at += static_cast<std::int64_t>(put);
  }
  return status = vqr_status::ok;
}
