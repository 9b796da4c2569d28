// A data file opened for writing: creating, updating, channels, samples and closing.
#include "datafile/vqr.h"

#include <sys/stat.h>
#include <sys/types.h>

#include <istream>
#include <memory>
#include <sstream>

#include "datafile/internal/header_file.h"
#include "datafile/system_calls.h"

namespace {

// The permissions that writing the file in place would give: those of the file being
// replaced, or, for a new file, none asked beyond 0666 and the kernel applies the umask
// when the temporary file is created. Reading the umask would mean setting it, which
// changes it for every thread of the process meanwhile.
bool existingMode(const std::string& path, mode_t& mode) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return false;
  mode = st.st_mode & 07777;
  return true;
}

// Puts a file holding bytes under path so that path never names a half-written file:
// the bytes go to a temporary file in the same directory, which reaches the disk before
// it is renamed over path (rename replaces atomically), and the rename reaches the disk
// with the directory. On a failure before the rename the temporary file is removed and
// path is left as it was; a failure after it leaves the new file in place, and is
// reported all the same, since it may not survive a crash.
bool replaceFile(const std::string& path, const std::string& bytes) {
  system_calls::table& call = system_calls::calls();
  std::string temporary = fittingName(path, ".tmpXXXXXX");
  mode_t mode = 0666;
  const bool replacing = existingMode(path, mode);
  const int fd = system_calls::createUnique(temporary, replacing ? 0600 : 0666);
  if (fd < 0) return false;
  if (replacing) (void)::fchmod(fd, mode);  // a file system without modes still works
  bool ok = system_calls::writeAll(fd, bytes) && call.fsync(fd) == 0;
  ok = call.close(fd) == 0 && ok;
  ok = ok && call.rename(temporary.c_str(), path.c_str()) == 0;
  if (!ok) {
    call.unlink(temporary.c_str());
    return false;
  }
  const std::string dir = common_errors::strpath(path);
  return call.syncDirectory(dir.empty() ? "." : dir.c_str()) == 0;
}

}  // namespace

vqr::vqr() = default;

vqr::~vqr() {
  close(vqr_header::text);
  clear_chans();
}

bool vqr::closeCurrent() {
  if (status != vqr_status::closed) close(vqr_header::text);
  if (status == vqr_status::closed) return true;
  // The close failed (or the file was stuck in an error): its channels must not pass
  // on to the next file.
  clear_chans();
  return false;
}

bool vqr::create(const std::string& base) {
  closeCurrent();
  mode = vqr_mode::create;
  ivqr::init();
  file = base;
  status = vqr_status::ok;
  return true;
}

bool vqr::create(const std::string& base, const ivqr& source, bool withChannels) {
  const bool closed = closeCurrent();
  mode = vqr_mode::create;
  if (source.Status() <= 0 && closed)
    init(base, source, withChannels);
  else
    status = vqr_status::badSource;
  return status == vqr_status::ok;
}

bool vqr::create(const std::string& base, const std::string& sourceName, bool withChannels) {
  ivqr source;
  if (source.open(sourceName)) create(base, source, withChannels);
  return status == vqr_status::ok;
}

bool vqr::open(const std::string& name) {
  closeCurrent();
  vqrfile(name);
  mode = vqr_mode::update;
  HeaderFile opened(file + ext);
  if (!opened.opened()) {
    status = vqr_status::headerUnreadable;
    return false;
  }
  std::istream& header = opened.text();
  std::string magic(8, '\0');
  if (!header.read(&magic[0], 8)) {
    status = vqr_status::headerShort;
    return false;
  }
  if (magic == vqr_type_id[vqr_header::compressed])
    status = vqr_status::compressedUpdate;
  else if (magic != vqr_type_id[vqr_header::text])
    status = vqr_status::unknownHeader;
  else
    init(header);
  return status == vqr_status::ok;
}

bool vqr::close(int type) {
  if (status > 0) return status == vqr_status::closed;
  if (type == vqr_header::text) {
    std::ostringstream header;
    wrs(header, vqr_header::text);
    if (header && replaceFile(file + ext, header.str()))
      clear_chans();
    else
      status = vqr_status::headerWriteFailed;  // the channels stay, their sample files open
  } else {
    status =
        type == vqr_header::compressed ? vqr_status::compressedHeader : vqr_status::unknownHeader;
  }
  return status == vqr_status::closed;
}

chan* vqr::add(int number, int code, int offset) {
  if (status > 0) return nullptr;
  if (lchan(number) >= 0) {
    status = vqr_status::duplicateChannel;
    return nullptr;
  }
  return addChan(std::make_unique<chan>(file, number, code, offset, mode));
}

chan* vqr::add(const chan* source, int number) {
  if (status > 0) return nullptr;
  if (number < 0) number = source->Channel();
  if (lchan(number) >= 0) {
    status = vqr_status::duplicateChannel;
    return nullptr;
  }
  return addChan(std::make_unique<chan>(file, *source, mode, number));
}

bool vqr::remove(int number) {
  if (status > 0) return false;
  const int index = lchan(number);
  if (index < 0) {
    status = vqr_status::noChannelToRemove;
  } else {
    delete chans[static_cast<std::size_t>(index)];
    chans.erase(chans.begin() + index);
    indexChans();
  }
  return status == vqr_status::ok;
}

int vqr::write(int number, int n, const double* values) {
  if (status > 0) return status;
  const int index = lchan(number);
  status = index < 0 ? vqr_status::noChannel
                     : chans[static_cast<std::size_t>(index)]->write<double>(n, values);
  return status;
}

int vqr::rewrite(int number, int n, const double* values, int pos) {
  if (status > 0) return status;
  const int index = lchan(number);
  status = index < 0 ? vqr_status::noChannel
                     : chans[static_cast<std::size_t>(index)]->rewrite(n, values, pos);
  return status;
}
