// Writes the conversion benchmark's inputs with the library's writer.
//
//   conversion_make_input BASE N [CHANNELS]
//     CHANNELS (default 4) channels at 10 s sampling, n grid samples, cycling through
//     four layouts of codes u2, u3, u4 and f4, each with its own unstored stretches
//     (before its first and after its last stored sample) and an undefined sample now
//     and then.
//   conversion_make_input BASE far
//     one channel at 1 us sampling storing a single sample at grid index 2*10^8: a
//     header of a few lines whose output is short but whose grid is long.
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "datafile/vqr.h"

namespace {

struct Layout {
  int code;
  int from;  // first stored grid index
  int to;    // one past the last stored grid index
  double scale;
  double amplitude;  // within the code's range after scaling
};

// Values in blocks, so that the generator stays small whatever n is.
bool writeChannel(vqr& out, int number, const Layout& l) {
  chan* c = out.add(number, l.code, l.from);
  if (c == nullptr) return false;
  c->Name("ch" + std::to_string(number)).Unit("nT").Scale(l.scale);
  constexpr int block = 1 << 16;
  std::vector<double> values(block);
  for (int at = l.from; at < l.to; at += block) {
    const int k = std::min(block, l.to - at);
    for (int i = 0; i < k; ++i) {
      const int g = at + i;
      values[static_cast<std::size_t>(i)] =
          g % 997 == 500 ? 1e39 : l.amplitude * std::sin(g * 0.0007 + number) + 0.3 * (g % 7);
    }
    if (out.write(number, k, values.data()) != vqr_status::ok) return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[2], "far") == 0) {
    vqr out;
    out.create(argv[1]);
    out.Date(DT::date("1 jan 2020 0:0:0")).Sampling(DT::time(1));
    const double value = 1.5;
    chan* c = out.add(1, vqr_code::f4, 200000000);
    if (c == nullptr || out.write(1, 1, &value) != vqr_status::ok || !out.close(vqr_header::text)) {
      std::fprintf(stderr, "conversion_make_input: writing the far sample failed\n");
      return 1;
    }
    return 0;
  }
  int n = 0;
  int channels = 4;
  const auto number = [](const char* text, int& value) {
    return std::from_chars(text, text + std::strlen(text), value).ec == std::errc();
  };
  if (argc < 3 || argc > 4 || !number(argv[2], n) || n < 20 ||
      (argc == 4 && (!number(argv[3], channels) || channels < 1))) {
    std::fprintf(stderr, "usage: conversion_make_input BASE N [CHANNELS] (N >= 20), or BASE far\n");
    return 2;
  }
  const Layout layouts[] = {{vqr_code::u2, 0, n, 0.01, 300.0},              // every sample stored
                            {vqr_code::u3, n / 10, n, 0.001, 8000.0},       // unstored at the start
                            {vqr_code::u4, 0, n - n / 10, 1e-6, 2000.0},    // unstored at the end
                            {vqr_code::f4, n / 20, n - n / 20, 1.0, 5e4}};  // unstored at both ends
  vqr out;
  out.create(argv[1]);
  out.Date(DT::date("1 jan 2020 0:0:0")).Sampling(DT::time(10 * DT::usPerSecond)).Length(n);
  out.Site("bench").Comment("conversion benchmark input");
  for (int k = 1; k <= channels; ++k) {
    if (!writeChannel(out, k, layouts[(k - 1) % 4])) {
      std::fprintf(stderr, "conversion_make_input: writing channel %d failed\n", k);
      return 1;
    }
    out.Chan(k - 1)->closeFile();  // thousands of channels, few open files
  }
  if (!out.close(vqr_header::text)) {
    std::fprintf(stderr, "conversion_make_input: writing the header failed\n");
    return 1;
  }
  return 0;
}
