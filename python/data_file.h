// A data file opened for reading from Python: a copy of its description, and reads of its
// channels that several threads may ask for at once.
#ifndef VQR_PYTHON_DATA_FILE_H
#define VQR_PYTHON_DATA_FILE_H

#include <pybind11/pybind11.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "datafile/vqr.h"

namespace vqrpy {

// A plain copy of one channel's description.
struct ChannelInfo {
  int index = 0;  // position in the file, from 0
  int number = 0;
  std::string name;
  std::string unit;
  std::string code;  // "u2", "u3", "u4", "f4" or "txt"
  double scale = 1.0;
  double sensitivity = 1.0;
  double base = 0.0;
  double rotation = 0.0;
  long long delay = 0;  // microseconds
  std::string comment;
  int offset = 0;  // first grid index stored
  int length = 0;  // samples stored
  std::string file;
  // Why the sample file cannot give the stored samples, as the library's check found
  // when the file was opened; "" when it can.
  std::string problem;
};

// A copy of the header's description, taken when the file is opened.
struct Description {
  std::string header;  // the header file's path, NAME.vqr
  DT::date start;
  DT::time sampling;
  int length = 0;
  std::string site;
  std::string latitude;
  std::string longitude;
  std::string height;
  std::string comment;
  std::vector<ChannelInfo> channels;
};

// What read leaves where a sample is undefined.
enum class Undefined { nan, marker };

// Every member may be called without the GIL, but the constructor from bytes and the
// destructor of such a file (they hold a Python object). Reads and close take the file's
// lock, so that one thread at a time uses the library's objects, as the library requires.
class DataFile {
 public:
  // Opens NAME or NAME.vqr; FileError when the library refuses it (a header that is not a
  // regular file included).
  explicit DataFile(const std::string& name);
  // A header that arrived as bytes, under name (a URL without its user information or
  // query, which every message shows): its sample files are name's directory followed by
  // the header's file keys, and their samples come from fetch, never from a file here.
  // fetch(index, at, bytes) returns the bytes at .. at + bytes - 1 of channel index's sample
  // file as a bytes-like object of exactly that size, or raises; it is called with the GIL.
  // FileError when the library refuses the header.
  DataFile(const std::string& name, const std::string& header, pybind11::object fetch);
  ~DataFile();
  DataFile(const DataFile&) = delete;
  DataFile& operator=(const DataFile&) = delete;

  // The description; FileError once the file is closed.
  const Description& description() const;
  bool isOpen() const { return open.load(); }
  // The header file's path, NAME.vqr, also once closed.
  const std::string& pathName() const { return about.header; }
  void close();

  // count values of channel index from grid index first into out, calibrated by the
  // library; 0 <= first, first + count <= length. FileError, whatever the window, for a
  // channel that the library's check refuses now (a "txt" channel that stores samples, a
  // sample file missing, short or not a regular file), as the programs refuse it, and for
  // a sample file the library cannot read. The sample file is closed again after the read.
  // For a header from bytes, the stored part of the window is one call of fetch, whose
  // exceptions pass through, decoded by the library; grid positions outside it cost none.
  void read(int index, int first, int count, double* out, Undefined undefined);

  // Refuses every read of channel index from now on: status and reason ("its sample file
  // name ... is refused"), also listed as the channel's problem.
  void refuse(int index, int status, const std::string& reason);

 private:
  void checkOpen() const;
  void describe();
  [[noreturn]] void refused(const chan& c, int status, const std::string& reason) const;
  // read for samples that fetch gives.
  void readFetched(chan& c, int index, int first, int count, double* out, Undefined undefined);

  mutable std::mutex lock;
  ivqr file;
  std::atomic<bool> open{false};
  Description about;
  // Set for a header that arrived as bytes; the object is dropped with the GIL held, as
  // pybind11 destroys its objects.
  pybind11::object fetch;
  std::vector<int> refusedStatus;  // by channel, 0: not refused
};

}  // namespace vqrpy

#endif  // VQR_PYTHON_DATA_FILE_H
