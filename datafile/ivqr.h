// A data file opened for reading: its header's description and its channels.
//
//   ivqr in("rec");
//   if (in.Status() == vqr_status::ok)
//     for (int i = 0; i < in.Channels(); ++i) std::cout << in.Chan(i)->Name() << '\n';
#ifndef VQR_DATAFILE_IVQR_H
#define VQR_DATAFILE_IVQR_H

#include <cstddef>
#include <iosfwd>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "datafile/chan.h"
#include "datafile/header_keys.h"
#include "datetime/datetime.h"

// What a header's [info] section says of a recording, but its own name and its number of
// channels: one value, reset and copied whole. Its members' header keys are listed in
// datafile/internal/header_key_table.h.
struct recording_description {
  int length = 0;       // samples on the time grid
  int version = 100;    // format version
  std::string comment;  // free comment, any number of lines
  DT::date date;        // instant of grid index 0; undefined until set
  DT::time sampling;    // interval between grid indices; 0 until set
  std::string site;
  std::string latitude;  // latitude, longitude and height as text
  std::string longitude;
  std::string height;
};

// The header file is NAME.vqr; grid index k lies at date + k * sampling.
// Status (vqr_status): closed, ok (open and well), above 0 a sticky error, below 0 a
// warning passed on from a channel.
//
// Threads: the object and its list of channels are used by one thread at a time, and
// different objects may be used on different threads at once. While no thread uses the
// object itself, the chan objects that Chan hands out may be used each by its own
// thread (see chan).
//
// The description is a protected base, so that the file objects' code names its members
// as it names their own. The header reader (header_reader.cpp) and writer
// (header_writer.cpp) handle it through the key table; ivqr.cpp resets and copies it.
class ivqr : protected recording_description {
 public:
  static const char* const ext;             // ".vqr"
  static const std::string vqr_type_id[2];  // indexed by vqr_header

  ivqr();
  explicit ivqr(const std::string& name);
  ~ivqr();
  ivqr(const ivqr&) = delete;  // the channels are owned: a copy would share them
  ivqr& operator=(const ivqr&) = delete;

  // Closes what was open and opens NAME or NAME.vqr; true when the status is ok.
  bool open(const std::string& name);
  // The same for a header whose bytes (from its magic on) the caller has read itself, as
  // a reader of the header NAME.vqr reads them: a file opened through a descriptor, a
  // header that arrived over a network, or a header text that is to be written (the one
  // read-back of what a writer would put in place). Nothing is opened; the channels'
  // sample files are NAME's directory followed by their file keys, and the status is the
  // reader's verdict.
  bool open(const std::string& name, std::istream& header);
  void close();
  void clear_chans();

  // Resets the description to its defaults (status reset); mode, file and channels untouched.
  void init();
  // The header reader: parses everything after the magic; status ok, headerInvalid,
  // fileNameMismatch or zeroSampling.
  void init(std::istream& header);
  // Copies source's description (and, if asked, empty copies of its channels) under name.
  void init(const std::string& name, const ivqr& source, bool withChannels);
  // Stores name without a trailing ".vqr" (any letter case) in file.
  void vqrfile(const std::string& name);

  int Status() const { return status; }
  const std::string& File() const { return file; }
  // The permission bits (the 0777 ones) of the header file that open read, -1 before a
  // header was opened: what a file made from this recording may give at most.
  int HeaderPermissions() const { return headerPermissions; }
  DT::date Date() const { return date; }
  // Instant of the last sample (vqr_grid::lastInstant); undefined where the grid refuses it.
  DT::date EDate() const;
  DT::time Sampling() const { return sampling; }
  int Length() const { return length; }
  int Channels() const { return static_cast<int>(chans.size()); }
  chan* Chan(int index) const;  // null outside 0 .. Channels() - 1
  // List index of the last channel with that number, or -1; O(log n) in the channels.
  int lchan(int number) const;

  // The data file that the [info] "file" key of the header last read names (its own
  // name, unless the header was copied or renamed by hand: fileNameMismatch).
  const std::string& InfoFile() const { return infoFile; }

  int Version() const { return version; }
  const std::string& Comment() const { return comment; }
  const std::string& Site() const { return site; }
  const std::string& Latitude() const { return latitude; }
  const std::string& Longitude() const { return longitude; }
  const std::string& Height() const { return height; }

  // Reads n samples of channel number from grid index pos; returns the new status.
  template <class T>
  int read(int number, int n, T* buffer, int pos);

  // Header reader steps: one section marker, then the key lines of a section.
  char rds(std::istream& header);
  static int rdkey(int n, basic_val** keys, std::istream& header);

 protected:
  // The [info] keys of a description (datafile/internal/header_key_table.h).
  template <class Desc, class Count, class Text, class Visit>
  static void infoKeys(Desc& d, Count& channels, Text& fileName, Visit&& visit);
  recording_description& description() { return *this; }
  const recording_description& description() const { return *this; }
  // Opens NAME.vqr in the open mode openMode (vqr_mode): its magic, then its text;
  // compressed is the status that a compressed header gives. True when the status is ok.
  bool openHeader(const std::string& name, int openMode, int compressed);
  // The same with the header's bytes from header.
  bool readHeader(const std::string& name, std::istream& header, int openMode, int compressed);

  int status;
  int mode;
  std::string file;
  int headerPermissions = -1;
  std::vector<chan*> chans;
  // Appends channel to chans (which owns it from now on) and to the index of numbers.
  chan* addChan(std::unique_ptr<chan> channel);
  // Rebuilds the index after chans lost an entry.
  void indexChans();

 private:
  // Channel number -> index in chans of the last channel with that number, beside the
  // list, whose order stays that of the header or of the additions.
  std::map<int, std::size_t> numbers;
  std::string infoFile;
};

extern template int ivqr::read<double>(int, int, double*, int);

#endif  // VQR_DATAFILE_IVQR_H
