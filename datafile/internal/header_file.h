// A header file opened for reading. The open never waits: a FIFO, a terminal or a device
// under the header's name could otherwise hold the caller for ever (nothing may ever write
// to it), out of reach of a stop request. So the file is opened with O_NONBLOCK, and then
// refused unless fstat shows a regular file, which O_NONBLOCK leaves unaffected.
#ifndef VQR_DATAFILE_INTERNAL_HEADER_FILE_H
#define VQR_DATAFILE_INTERNAL_HEADER_FILE_H

#include <istream>
#include <streambuf>
#include <string>

class HeaderFile {
 public:
  explicit HeaderFile(const std::string& path);
  ~HeaderFile();
  HeaderFile(const HeaderFile&) = delete;
  HeaderFile& operator=(const HeaderFile&) = delete;

  // False when the path cannot be opened or is not a regular file.
  bool opened() const { return fd >= 0; }
  // The 0777 bits of the opened file's mode, -1 when none was opened.
  int permissions() const { return mode; }
  // The header's bytes from its start; a read error ends them as the end of the file does.
  std::istream& text() { return stream; }

 private:
  // Reads the descriptor in blocks; no seeking, no writing.
  class Buffer : public std::streambuf {
   public:
    explicit Buffer(int fd) : fd(fd) {}

   protected:
    int_type underflow() override;

   private:
    int fd;
    char block[1 << 14];
  };

  int mode = -1;  // before fd, which the open sets it with
  int fd;
  Buffer buffer;
  std::istream stream;
};

#endif  // VQR_DATAFILE_INTERNAL_HEADER_FILE_H
