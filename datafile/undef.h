// The undefined-sample value and its tests.
//
//   if (UNDEF::isValid(value)) sum += value;  // skips the undefined samples a read gives
//   values[k] = UNDEF::undef();               // writes an undefined sample
#ifndef VQR_DATAFILE_UNDEF_H
#define VQR_DATAFILE_UNDEF_H

// Every reader hands an undefined sample to its caller as Undef converted to double;
// every writer stores a value at or above tUndef as the code's marker.
class UNDEF {
 public:
  static constexpr float Undef = 2e38f;     // bits 0x7F167699
  static constexpr float tUndef = 1.5e38f;  // bits 0x7EE1B1E6: defined only below this
  static constexpr float maxValid = 1e38f;  // bits 0x7E967699: largest value handed out

  static float undef() { return Undef; }
  // False for NaN; there is no lower bound.
  static bool isValid(const double& value) { return value < tUndef; }
  // The value itself up to maxValid, else (NaN included) the undefined value.
  static double getValid(const double& value) { return value <= maxValid ? value : Undef; }
};

#endif  // VQR_DATAFILE_UNDEF_H
