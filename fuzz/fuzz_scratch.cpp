/*
 * Gives the fuzz targets one scratch directory per process, a test for paths inside it and the
 * abort that reports a broken property. The first scratchDir call creates the directory with its
 * sample files and registers its removal at exit; later calls return the same path. Since abort
 * runs no exit handlers, a failure leaves the directory on disk.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "scratch.h"

namespace vqr_fuzz {
namespace {

void writeBytes(const std::string& path, const unsigned char* bytes, std::size_t n) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(n));
  if (!out) fail("cannot write the scratch file " + path);
}

void removeScratch() {
  std::error_code ignored;
  std::filesystem::remove_all(scratchDir(), ignored);
}

std::string makeScratch() {
  struct stat st {};
  std::string base = (::stat("/dev/shm", &st) == 0 && S_ISDIR(st.st_mode)) ? "/dev/shm" : "/tmp";
  std::string pattern = base + "/vqrfuzz.XXXXXX";
  // mkdtemp replaces the X's in place, so pattern must be writable and holds the real directory
  // name afterwards.
  if (::mkdtemp(pattern.data()) == nullptr) fail("mkdtemp failed under " + base);
  const std::string dir = pattern;

  // u2 and u4 words around the markers and the offset binary zero.
  const unsigned char rec1[16] = {0x00, 0x00, 0xFF, 0x7F, 0xFF, 0xFF, 0x01, 0x80,
                                  0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x80};
  // Seven bytes are no whole number of 2, 3 or 4 byte words, so the file ends in a partial one.
  const unsigned char rec2[7] = {0xFF, 0xFF, 0x7F, 0x00, 0x00, 0x80, 0x12};
  // f4 words: 1.0, the undefined marker, NaN, +inf, -inf, 1e38, -0.0, 2.5, then u3 words.
  const unsigned char rec3[64] = {0x00, 0x00, 0x80, 0x3F, 0x99, 0x76, 0x16, 0x7F, 0x00, 0x00, 0xC0,
                                  0x7F, 0x00, 0x00, 0x80, 0x7F, 0x00, 0x00, 0x80, 0xFF, 0x99, 0x76,
                                  0x96, 0x7E, 0x00, 0x00, 0x00, 0x80, 0x00, 0x00, 0x20, 0x40, 0xFF,
                                  0xFF, 0x7F, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x01, 0x02, 0x03,
                                  0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E,
                                  0x0F, 0xE6, 0xB1, 0xE1, 0x7E, 0xE5, 0xB1, 0xE1, 0x7E};
  writeBytes(dir + "/rec.1", rec1, sizeof rec1);
  writeBytes(dir + "/rec.2", rec2, sizeof rec2);
  writeBytes(dir + "/rec.3", rec3, sizeof rec3);
  writeBytes(dir + "/rec.4", rec1, 0);
  if (::mkdir((dir + "/d").c_str(), 0700) != 0) fail("cannot make " + dir + "/d");
  return dir;
}

}  // namespace

const std::string& scratchDir() {
  static const std::string dir = makeScratch();
  // Registered once dir is constructed, so at exit the handler runs before dir's destructor and
  // can still read the path.
  static const bool registered = (std::atexit(removeScratch) == 0);
  (void)registered;
  return dir;
}

bool insideScratch(const std::string& path) {
  const std::string prefix = scratchDir() + "/";
  if (path.compare(0, prefix.size(), prefix) != 0) return false;
  // A further slash or backslash refuses the path: "rec.1" passes, "d/x" and "../x" do not.
  return path.find_first_of("/\\", prefix.size()) == std::string::npos;
}

void fail(const std::string& what) {
  std::fprintf(stderr, "fuzz property broken: %s\n", what.c_str());
  std::fflush(stderr);
  std::abort();
}

}  // namespace vqr_fuzz
