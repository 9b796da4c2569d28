// The data-file library: VQR data files opened for reading (ivqr) and for writing (vqr).
// A data file is a header NAME.vqr and one sample file per channel; its samples lie on
// one time grid, index k at Date() + k * Sampling(). Failures are status values
// (datafile/codes.h), never exceptions.
//
// Reading a channel:
//
//   ivqr in("rec");                       // rec.vqr, or "rec.vqr" itself
//   if (in.Status() != vqr_status::ok) return;
//   std::vector<double> values(in.Length());
//   in.read(in.Chan(0)->Channel(), in.Length(), values.data(), 0);
//   // undefined samples read as UNDEF::Undef: test them with UNDEF::isValid
//
// Creating a file and writing it:
//
//   vqr out;
//   out.create("out");                    // out.vqr, samples in out.1, out.2, ...
//   out.Date(DT::date("1 jan 2020 0:0:0")).Sampling(DT::time(DT::usPerSecond)).Length(3);
//   out.add(1, vqr_code::f4, 0)->Name("X").Unit("V");
//   const double samples[] = {1.5, 2.5, 3.5};
//   out.write(1, 3, samples);
//   if (!out.close(vqr_header::text)) { /* the header was not written */ }
#ifndef VQR_DATAFILE_VQR_H
#define VQR_DATAFILE_VQR_H

#include <iosfwd>
#include <string>

#include "datafile/chan.h"
#include "datafile/codes.h"
#include "datafile/grid.h"
#include "datafile/header_keys.h"
#include "datafile/ivqr.h"
#include "datafile/paths.h"
#include "datafile/undef.h"
#include "datetime/datetime.h"

// A data file opened for writing. Sample files are written as samples arrive; the
// header is written when the file is closed (close or the destructor).
//
// Threads: as ivqr. The library calls the system through one table
// (datafile/internal/system_calls.h), which a test may swap only while no file object is
// in use.
class vqr : public ivqr {
 public:
  vqr();
  ~vqr();

  // An empty data file under base name (header base.vqr, samples base.N); always true.
  bool create(const std::string& base);
  // A new file with source's header fields, and empty copies of its channels if asked.
  bool create(const std::string& base, const ivqr& source, bool withChannels);
  bool create(const std::string& base, const std::string& sourceName, bool withChannels);
  // Opens an existing data file for update.
  bool open(const std::string& name);
  // Writes the header (type vqr_header::text) and closes; true when the status is closed.
  bool close(int type);

  chan* add(int number, int code, int offset);
  chan* add(const chan* source, int number);  // number < 0: source's number
  bool remove(int number);
  int write(int number, int n, const double* values);
  int rewrite(int number, int n, const double* values, int pos);

  using ivqr::Comment;
  using ivqr::Date;
  using ivqr::Height;
  using ivqr::Latitude;
  using ivqr::Length;
  using ivqr::Longitude;
  using ivqr::Sampling;
  using ivqr::Site;
  // clang-format off
  vqr& Comment(const std::string& text) { comment = text; return *this; }
  vqr& Site(const std::string& text) { site = text; return *this; }
  vqr& Latitude(const std::string& text) { latitude = text; return *this; }
  vqr& Longitude(const std::string& text) { longitude = text; return *this; }
  vqr& Height(const std::string& text) { height = text; return *this; }
  vqr& Date(const DT::date& value) { date = value; return *this; }
  vqr& Sampling(const DT::time& value) { sampling = value; return *this; }
  vqr& Length(int value) { length = value; return *this; }
  // clang-format on

  // The header writer; type is a vqr_header type.
  void wrs(std::ostream& out, int type) const;

 private:
  // Closes the current file with a text header and drops the channels of a file that could not
  // be closed; true when the file ended closed (status closed) by the close itself.
  bool closeCurrent();
};

#endif  // VQR_DATAFILE_VQR_H
