// One channel of a data file: its description and its sample file. Channels belong to
// their ivqr or vqr, which hands them out through Chan and add:
//
//   const chan* c = in.Chan(0);
//   std::cout << c->Channel() << ' ' << c->Name() << ' ' << chan::cod[c->Code()] << '\n';
//   std::vector<double> values(c->Length());
//   in.Chan(0)->read<double>(c->Length(), values.data(), 0);  // by grid index
#ifndef VQR_DATAFILE_CHAN_H
#define VQR_DATAFILE_CHAN_H

#include <sys/types.h>

#include <cstdint>
#include <ios>
#include <iosfwd>
#include <memory>
#include <string>
#include <utility>

#include "datafile/codes.h"
#include "datafile/internal/sample_file.h"
#include "datetime/datetime.h"

// What a channel's [channel] section says of it, but the name of its sample file: one
// value, reset, copied and compared whole. Its members' header keys are listed in
// datafile/internal/header_key_table.h.
struct channel_description {
  int code = -1;                 // sample code, index into chan::cod; -1: none set
  int offset = 0;                // grid index of the first stored sample
  int length = 0;                // samples in the sample file
  double scale = 1.0;            // calibration factor; the gain is scale x sensitivity
  double sensitivity = 1.0;      // calibration factor
  double base = 0.0;             // calibration offset in engineering units
  DT::time delay = DT::time(0);  // stored, copied and written, never applied
  int channel = -1;              // channel number
  std::string name;
  std::string unit;
  double rotation = 0.0;  // stored, copied and written, never applied
  std::string comment;
};

// A window of the grid against a channel's stored stretch: the first before positions
// and the last after positions lie outside it and read as undefined; the inside positions
// between are the stored samples from byte at of the sample file on, bytes long.
struct stored_window {
  std::int64_t before = 0;
  std::int64_t inside = 0;
  std::int64_t after = 0;
  std::int64_t at = 0;
  std::int64_t bytes = 0;
};

// A sample file is a headerless run of little-endian samples standing for the grid
// positions offset .. offset + length - 1; every other position reads as undefined.
// Failures are kept in status: above 0 is a sticky error, 0 or below lets work go on.
//
// Threads: a chan keeps no state outside itself, so calls on different chan objects may
// run on different threads at once, also when they belong to one data file, as long as
// nothing uses that data file object (ivqr, vqr) meanwhile. One chan is used by one
// thread at a time.
//
// The description is a private base, so that the channel's code names its members as it
// names its own. Which file holds which member:
//   header_reader.cpp, header_writer.cpp  the description, through the key table
//   chan.cpp                              the grid (offset, length, rpos, wpos), status,
//                                         mode, file and dirSize, the file's state
//                                         (closed, stagedFd) and copies of descriptions
//   sample_codes.cpp                      the conversions (code, scale, sensitivity, base)
//                                         and the blocks they move through sample from
//                                         the byte position at, which chan.cpp sets
//   sample_file.cpp                       the sample file itself (vqr_io::SampleFile)
struct stat;

class chan : private channel_description {
 public:
  // Sample codes; code is an index into cod (vqr_code). "txt" has no stored form.
  static constexpr int codes = 5;
  static const char* const cod[codes];          // "u2", "u3", "u4", "f4", "txt"
  static const int lSize[4];                    // bytes per sample
  static const double wBase[4];                 // added before truncating when writing
  static const double rBase[4];                 // subtracted when reading
  static const unsigned int tValid[3];          // undefined markers of the integer codes
  static const std::ios_base::openmode opm[3];  // indexed by vqr_mode (stream terms)

  // A new channel named path + "." + number; status notOpened, no file opened yet.
  chan(const std::string& path, int number, int code, int offset, int mode);
  // A copy of source's description without samples; number < 0 keeps source's number.
  chan(const std::string& path, const chan& source, int mode, int number);
  // Reads one [channel] section; dir prefixes the sample file's name. Check Status().
  chan(std::istream& header, const std::string& dir, int mode);
  ~chan();
  chan(const chan&) = delete;
  chan& operator=(const chan&) = delete;

  // Resets the description to its defaults (status reset); mode and stream untouched.
  void init();
  // Reads one [channel] section: a vqr_key result (badCode for a bad code).
  int init(std::istream& header, const std::string& dir);

  // Opens the sample file in the channel's mode (an update creates a missing one): ok or
  // sampleFileUnopened, openedTwice unless the status is notOpened. Only a regular file
  // is opened (never waiting on a FIFO); anything else is sampleFileUnopened too.
  int open();
  // Closes the sample file of a channel that is done for now, so that a file with many
  // channels needs few open files; the next read or write opens it again where it was,
  // without emptying it, and only while its name still leads to the file that the
  // channel opened first (the same device and inode; else sampleFileUnopened). Buffered samples are
  // written first: writeFailed when that fails, else the status as it was.
  int closeFile();
  // n values at grid positions pos.. (pos < 0: continue at the read position).
  template <class T>
  int read(int n, T* buffer, int pos);
  // Appends n values after the last stored sample.
  template <class T>
  int write(int n, const T* values);
  // Writes n values at grid positions pos.., filling any gap with undefined markers.
  int rewrite(int n, const double* values, int pos);
  // The stored form of n values, with this channel's code and calibration, into bytes
  // (n times lSize[Code()] bytes); nothing is written to the file. False, and nothing
  // stored, for a code without stored form.
  bool encode(int n, const double* values, unsigned char* bytes) const;
  // The values of n stored samples (n times lSize[Code()] bytes, as a sample file holds
  // them) with this channel's code and calibration, undefined ones as UNDEF::Undef: what a
  // read gives for them, for samples that came from elsewhere than the sample file. False,
  // and nothing decoded, for a code without stored form.
  bool decode(int n, const unsigned char* bytes, double* values) const;
  // Where the window of grid positions first .. first + count - 1 meets the stored
  // stretch (see stored_window).
  stored_window storedWindow(int first, int count) const;
  // Appends n samples already in stored form (as encode gives them) after the last
  // stored sample: write without the conversion, for callers that store many copies of
  // a few values.
  int writeEncoded(int n, const unsigned char* bytes);
  // Appends n stored samples of source, a channel of the same code, from its stored
  // index first on (0: the sample at its offset), byte for byte and never decoded, so
  // that every value is kept exactly: copied by the kernel, which shares the blocks on a
  // file system that can, else read and written. Opens source's sample file as a read
  // does. readFailed when source cannot give them, writeFailed when they cannot be
  // written; noStoredForm when the codes differ or have no stored form.
  int copyStored(chan& source, int first, int n);
  // Takes the n samples that the sample file already holds as the stored stretch, without
  // reading or writing them: for a file that the channel's owner put in place itself (a
  // link to a file of another recording, StagedOutput::link). Only for a channel that
  // stores nothing yet and has opened no file; false, and nothing changed, otherwise.
  bool adopt(int n);
  // The permission bits (the 0777 ones) of the sample file, opened as a read opens it
  // where it is not open: those of the file that is read, whatever its name led to
  // before. -1 when it cannot be opened (errno tells why).
  int FilePermissions();
  // Empties the sample file and restarts it at grid index offset.
  int errase(int offset);

  // Writes this channel's [channel] section with the sample file's name part.
  void wrs(std::ostream& out) const;
  // The same, with the sample file's path written relative to headerDir (the header's
  // directory) when it lies below it, so that subdirectories survive a rewrite.
  void wrs(std::ostream& out, const std::string& headerDir) const;

  // The whole description, as the header's [channel] section holds it.
  const channel_description& Description() const { return *this; }
  // Another reader of this channel's samples, for another thread: the same description
  // and stretch, reading through this channel's sample file (opened now if it is not yet),
  // never opening a name. It must not outlive this channel, and nothing may close this
  // channel's file meanwhile. Null when this channel is not read (mode) or its file cannot
  // be opened (Status() says why).
  std::unique_ptr<chan> reader();

  // Per-code constants: S is unsigned int for codes u2 to u4, float for code f4.
  template <class S>
  S undef() const;
  template <class S>
  S testValid() const;
  template <class S>
  S getValid(const double& scaled) const;

  int Status() const { return status; }
  int Channel() const { return channel; }
  // One past the last stored grid index: offset + length.
  int Length() const { return offset + length; }
  const std::string& Name() const { return name; }
  const std::string& Unit() const { return unit; }
  // clang-format off
  chan& Name(const std::string& text) { name = text; return *this; }
  chan& Unit(const std::string& text) { unit = text; return *this; }
  // clang-format on

  const std::string& File() const { return file; }
  // The status (fstat) of the sample file that the channel has open, so that a check
  // looks at the very file that is read; false when none is open.
  bool OpenedFile(struct stat& st) const;
  // The sample file that the channel opened first (its device and inode), the one file
  // it reads; false before it opened one.
  bool FirstFile(std::pair<dev_t, ino_t>& id) const {
    if (firstKnown) id = firstFile;
    return firstKnown;
  }
  // Writes the sample file through fd (a new, empty file that the caller made, owns and
  // puts in place of File() later) from the next open on, never opening a name; the
  // header goes on naming File(). Once closeFile has let go of it, the file is not
  // opened again: a later read or write gives sampleFileUnopened.
  // clang-format off
  chan& Staged(int fd) { stagedFd = fd; return *this; }
  // clang-format on
  int Code() const { return code; }
  int Offset() const { return offset; }
  int Samples() const { return length; }  // samples held by the sample file
  double Scale() const { return scale; }
  double Sensitivity() const { return sensitivity; }
  double Base() const { return base; }
  double Rotation() const { return rotation; }
  DT::time Delay() const { return delay; }
  const std::string& Comment() const { return comment; }
  // clang-format off
  chan& Scale(double value) { scale = value; return *this; }
  chan& Sensitivity(double value) { sensitivity = value; return *this; }
  chan& Base(double value) { base = value; return *this; }
  chan& Rotation(double value) { rotation = value; return *this; }
  chan& Delay(DT::time value) { delay = value; return *this; }
  chan& Comment(const std::string& text) { comment = text; return *this; }
  // clang-format on

 private:
  // The [channel] keys of a description (datafile/internal/header_key_table.h).
  template <class Desc, class Text, class Visit>
  static void channelKeys(Desc& d, Text& codeText, Text& fileName, Visit&& visit);
  channel_description& description() { return *this; }

  // n stored samples at rpos into buffer, or n values at wpos; positions are not moved.
  template <class T>
  int rea(int n, T* buffer);
  template <class T>
  int wri(int n, const T* values);
  int wri(int n);  // n undefined markers
  template <class T, class S>
  int Rea(int n, T* buffer);
  template <class T, class S>
  int Wri(int n, const T* values);
  // Byte position in the sample file of grid index pos (64-bit: files may pass 2 GiB).
  std::streamoff byteOf(int pos) const;
  // Whether open() must refuse the file: in update mode, a ".." segment in the part of
  // file that came from a header would let a header write outside its directory.
  bool leavesDir() const;
  // Opens the sample file again after closeFile, only where its name still holds the
  // file first opened; 0 when there is nothing to do.
  int reopen();
  // Opens file (or takes the staged descriptor) for access; false when it cannot.
  bool openFile(vqr_io::SampleFile::Access access);

  std::string file;  // the sample file's path: the header's directory and its "file" key
  vqr_io::SampleFile sample;
  std::int64_t at = 0;  // byte position of the next block that Rea, Wri or wri moves
  int status;
  int mode;
  int rpos;
  int wpos;
  // Leading characters of file that the owner chose (the header's directory, or the whole
  // path of a file the library names itself); the rest came from a header's "file" value.
  std::string::size_type dirSize = 0;
  bool closed = false;  // closeFile closed an open sample file
  int stagedFd = -1;    // see Staged()
  // The sample file first opened (by its device and inode), which a reopen must find
  // again under the name: a channel reads and writes one file, whatever another process
  // puts under its name after a check.
  std::pair<dev_t, ino_t> firstFile{};
  bool firstKnown = false;
};

// The fields of a channel's description, in the order in which channelDifference
// compares them; a set of them is an or of their bits.
enum class ChannelField : unsigned {
  none = 0,
  channel = 1u << 0,
  name = 1u << 1,
  unit = 1u << 2,
  comment = 1u << 3,
  code = 1u << 4,
  scale = 1u << 5,
  sensitivity = 1u << 6,
  base = 1u << 7,
  rotation = 1u << 8,
  delay = 1u << 9,
  offset = 1u << 10,
  length = 1u << 11,  // the stored samples
  file = 1u << 12,    // the sample file's path
};
constexpr unsigned channelFields(ChannelField field) { return static_cast<unsigned>(field); }
// Every field but the sample file's name.
constexpr unsigned describedChannelFields = channelFields(ChannelField::file) - 1;

// The first of fields (an or of ChannelField bits) in which two descriptions of a channel
// differ, none when they agree. Numbers compare exactly: a value that a header would
// round is a changed value.
ChannelField channelDifference(const chan& a, const chan& b, unsigned fields);
// The field's key in a [channel] section: "channel", "name", ..., "length", "file"; "" for none.
const char* channelFieldName(ChannelField field);

extern template int chan::read<double>(int, double*, int);
extern template int chan::write<double>(int, const double*);
extern template unsigned int chan::undef<unsigned int>() const;
extern template float chan::undef<float>() const;
extern template unsigned int chan::testValid<unsigned int>() const;
extern template float chan::testValid<float>() const;
extern template unsigned int chan::getValid<unsigned int>(const double&) const;
extern template float chan::getValid<float>(const double&) const;

#endif  // VQR_DATAFILE_CHAN_H
