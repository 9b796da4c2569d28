// The floor of a conversion: writes the bytes of a converted output and does nothing
// else. BASE.1 .. BASE.N get the given sizes and BASE.vqr the header's size, each file
// written in large blocks with write(2) from one buffer filled once. With --parallel the
// sample files are written at once, one thread per file (the floor of a conversion that
// writes its channels in parallel), and the header after them. With --reserve each
// sample file's room is reserved first (fallocate, its size kept), as the staged writer
// reserves it; with --durable each sample file is synced (fdatasync) by the thread that
// wrote it, then the header is written and synced (fsync) and the directory synced: the
// floor of a writer whose output is durable.
//
//   conversion_write_limit [--parallel] [--reserve] [--durable] BASE HEADER_BYTES BYTES_1 ..
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr std::size_t blockBytes = std::size_t{1} << 20;

bool parse(const char* text, std::uint64_t& value) {
  const char* end = text + std::strlen(text);
  const auto [ptr, ec] = std::from_chars(text, end, value);
  return ec == std::errc() && ptr == end;
}

bool reserving = false, durable = false;

bool writeFile(const std::string& path, std::uint64_t bytes, const std::vector<char>& block,
               bool sampleFile) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
  if (fd < 0) return false;
  bool ok = !(sampleFile && reserving && bytes > 0) ||
            ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(bytes)) == 0;
  while (ok && bytes > 0) {
    const std::size_t want = bytes < block.size() ? static_cast<std::size_t>(bytes) : block.size();
    const ssize_t done = ::write(fd, block.data(), want);
    if (done < 0 && errno == EINTR) continue;
    ok = done > 0;
    if (ok) bytes -= static_cast<std::uint64_t>(done);
  }
  if (ok && durable) ok = (sampleFile ? ::fdatasync(fd) : ::fsync(fd)) == 0;
  return ::close(fd) == 0 && ok;
}

bool syncDirectoryOf(const std::string& base) {
  const std::size_t slash = base.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : base.substr(0, slash + 1);
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
  const bool ok = fd >= 0 && ::fsync(fd) == 0;
  if (fd >= 0) ::close(fd);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  bool parallel = false;
  for (; argc > 1 && std::strncmp(argv[1], "--", 2) == 0; --argc, ++argv) {
    if (std::strcmp(argv[1], "--parallel") == 0)
      parallel = true;
    else if (std::strcmp(argv[1], "--reserve") == 0)
      reserving = true;
    else if (std::strcmp(argv[1], "--durable") == 0)
      durable = true;
    else
      argc = 0;  // the usage below
  }
  std::uint64_t header = 0;
  if (argc < 3 || !parse(argv[2], header)) {
    std::fprintf(stderr,
                 "usage: conversion_write_limit [--parallel] [--reserve] [--durable] BASE "
                 "HEADER_BYTES BYTES_1 .. BYTES_N\n");
    return 2;
  }
  // The undefined marker's bytes, as most of an output holds them.
  const unsigned char marker[4] = {0x99, 0x76, 0x16, 0x7F};
  std::vector<char> block(blockBytes);
  for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(marker[i % 4]);
  const std::string base = argv[1];
  const int files = argc - 3;
  std::vector<std::uint64_t> sizes(static_cast<std::size_t>(files));
  for (int i = 0; i < files; ++i) {
    if (!parse(argv[i + 3], sizes[static_cast<std::size_t>(i)])) {
      std::fprintf(stderr, "conversion_write_limit: bad size %s\n", argv[i + 3]);
      return 2;
    }
  }
  std::vector<char> ok(static_cast<std::size_t>(files), 0);
  auto writeOne = [&](int i) {
    ok[static_cast<std::size_t>(i)] = writeFile(base + "." + std::to_string(i + 1),
                                                sizes[static_cast<std::size_t>(i)], block, true);
  };
  if (parallel) {
    std::vector<std::thread> threads;
    for (int i = 0; i < files; ++i) threads.emplace_back(writeOne, i);
    for (std::thread& t : threads) t.join();
  } else {
    for (int i = 0; i < files; ++i) writeOne(i);
  }
  for (int i = 0; i < files; ++i) {
    if (!ok[static_cast<std::size_t>(i)]) {
      std::fprintf(stderr, "conversion_write_limit: cannot write %s.%d\n", base.c_str(), i + 1);
      return 1;
    }
  }
  if (!writeFile(base + ".vqr", header, block, false) || (durable && !syncDirectoryOf(base))) {
    std::fprintf(stderr, "conversion_write_limit: cannot write %s.vqr\n", base.c_str());
    return 1;
  }
  return 0;
}
