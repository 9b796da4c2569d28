#include "vqrdump/plot.h"

#include <cmath>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "cli/grid.h"
#include "vqrdump/channel_reads.h"
#include "vqrdump/split_blocks.h"
#include "vqrdump/text_encoding.h"
#include "vqrdump/ticks.h"

namespace vqrdump {

namespace {

// Layout in pixels.
constexpr double left = 80, right = 24, top = 12;
constexpr double titleHeight = 22, panelHeight = 160, panelGap = 14, bottom = 64;
// Width of a caption character, generous for a 12-pixel sans-serif font.
constexpr double charWidth = 7;
constexpr const char* curveColour = "#1f5fa8";

std::string px(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", value);
  return text;
}

// Text content or an attribute value: markup characters as references, header bytes as
// Unicode, and the control characters that XML forbids as "?".
std::string xmlText(const std::string& bytes) {
  std::string text;
  for (char ch : asUtf8(bytes)) {
    const unsigned char byte = static_cast<unsigned char>(ch);
    if (ch == '&')
      text += "&amp;";
    else if (ch == '<')
      text += "&lt;";
    else if (ch == '>')
      text += "&gt;";
    else if (ch == '"')
      text += "&quot;";
    else if (byte < 0x20 && ch != '\t')
      text += '?';
    else
      text += ch;
  }
  return text;
}

std::string panelTitle(const chan& c) {
  std::string title = c.Name().empty() ? "channel " + std::to_string(c.Channel()) : c.Name();
  if (!c.Unit().empty()) title += " [" + c.Unit() + "]";
  if (!c.Name().empty()) title += "  (channel " + std::to_string(c.Channel()) + ")";
  return title;
}

// Maps rows and values of one panel to pixels.
struct Frame {
  double x0, width, y0, height;  // the data area
  double lo, hi;                 // the value range shown
  double x(double column, int columns) const { return x0 + (column + 0.5) * width / columns; }
  double y(double value) const { return y0 + height - (value - lo) / (hi - lo) * height; }
};

// The range of the defined columns, widened a little so the curve does not touch the
// frame; false when there is none.
bool valueRange(const Envelope& envelope, double& lo, double& hi) {
  lo = INFINITY;
  hi = -INFINITY;
  for (int c = 0; c < envelope.columns(); ++c) {
    if (!envelope.column(c).defined()) continue;
    lo = std::min(lo, envelope.column(c).min);
    hi = std::max(hi, envelope.column(c).max);
  }
  if (!(lo <= hi)) return false;
  const double pad = hi > lo ? (hi - lo) * 0.05 : (lo != 0 ? std::abs(lo) * 0.05 : 1);
  lo -= pad;
  hi += pad;
  // A range too wide for a double (a float channel may span -1e38 .. 1e38 and beyond).
  if (!std::isfinite(hi - lo)) {
    lo /= 2;
    hi /= 2;
  }
  return std::isfinite(hi - lo) && hi > lo;
}

// The curve: each run of defined columns as one filled band from its maxima back along
// its minima; a lone column as a short stroke, or a dot where its minimum is its maximum.
void writeCurve(const Envelope& envelope, const Frame& frame, std::ostream& out) {
  const int columns = envelope.columns();
  for (int c = 0; c < columns;) {
    if (!envelope.column(c).defined()) {
      ++c;
      continue;
    }
    int end = c;
    while (end < columns && envelope.column(end).defined()) ++end;
    const EnvelopeColumn& first = envelope.column(c);
    if (end - c == 1 && first.min == first.max) {
      out << "<circle cx=\"" << px(frame.x(c, columns)) << "\" cy=\"" << px(frame.y(first.min))
          << "\" r=\"2\"/>\n";
    } else {
      std::string path = "<path d=\"M";
      for (int k = c; k < end; ++k)
        path += px(frame.x(k, columns)) + "," + px(frame.y(envelope.column(k).max)) + " ";
      for (int k = end - 1; k >= c; --k)
        path += px(frame.x(k, columns)) + "," + px(frame.y(envelope.column(k).min)) + " ";
      path.back() = 'Z';
      out << path << "\"/>\n";
    }
    c = end;
  }
}

void writeValueAxis(const Frame& frame, std::ostream& out) {
  double step;
  for (double tick : valueTicks(frame.lo, frame.hi, 4, step)) {
    const std::string y = px(frame.y(tick));
    out << "<line class=\"grid\" x1=\"" << px(frame.x0) << "\" y1=\"" << y << "\" x2=\""
        << px(frame.x0 + frame.width) << "\" y2=\"" << y << "\"/>\n"
        << "<text class=\"value\" x=\"" << px(frame.x0 - 6) << "\" y=\"" << px(frame.y(tick) + 4)
        << "\">" << valueTickLabel(tick, step) << "</text>\n";
  }
}

// The time axis that every panel shares: row r of the range lies at x(r) on each, and
// the ticks' instants map alike.
struct TimeAxis {
  DT::date start, last;  // the range's first and last instants; undefined when no rows
  long long step = 0;    // the sampling in microseconds
  int width = 0;         // of the data area, in pixels
  int count = 0;         // rows in the range
  std::vector<long long> ticks;
  long long tickStep = 0;
  double x(long long when) const {
    const double row = static_cast<double>(when - start.count()) / static_cast<double>(step);
    return left + (row + 0.5) * width / count;
  }
};

TimeAxis timeAxisOf(const ivqr& file, const cli::Rows& rows, int width, cli::TimeForm form) {
  TimeAxis axis;
  axis.width = width;
  axis.count = rows.count();
  axis.start = axis.count > 0 ? cli::instant(file, rows.first) : DT::date();
  axis.last = axis.count > 0 ? cli::instant(file, rows.end - 1) : DT::date();
  axis.step = static_cast<long long>(file.Sampling());
  if (axis.start.good() && axis.last.good() && axis.step > 0) {
    const long long half = axis.step / 2;
    axis.ticks = timeTicks(axis.start.count() - half, axis.last.count() + half,
                           std::max(2, width / 110), form, axis.tickStep);
  }
  return axis;
}

// A tick's labels are centred on it, and a tick may stand on the data area's right edge:
// the picture is made wide enough to show them whole.
double pictureWidth(const TimeAxis& axis, cli::TimeForm form) {
  const int width = axis.width;
  double rightMargin = right;
  std::string shownDate;
  for (long long tick : axis.ticks) {
    std::size_t chars = timeTickLabel(tick, axis.tickStep, form).size();
    const std::string date = dateLabel(tick, form);
    if (axis.tickStep < DT::usPerDay && date != shownDate) chars = std::max(chars, date.size());
    shownDate = date;
    rightMargin = std::max(rightMargin, axis.x(tick) + static_cast<double>(chars) * charWidth / 2 +
                                            8 - (left + width));
  }
  return left + width + rightMargin;
}

// The caption names the whole range; on two lines when one would be wider than the picture.
std::vector<std::string> captionOf(const ivqr& file, const TimeAxis& axis,
                                   const cli::InstantForm& form, double svgWidth) {
  const int count = axis.count;
  std::vector<std::string> caption{
      form.form == cli::TimeForm::epoch ? "time in seconds since 1970-01-01 00:00:00" : "time"};
  if (count > 0) {
    const std::string range = cli::instantText(axis.start, form) + " to " +
                              cli::instantText(axis.last, form) + ", " + std::to_string(count) +
                              (count == 1 ? " sample" : " samples") + " every " +
                              file.Sampling().get();
    if (static_cast<double>(caption[0].size() + 2 + range.size()) * charWidth <= svgWidth)
      caption[0] += ": " + range;
    else
      caption.push_back(range);
  }
  return caption;
}

void writeHead(const ivqr& file, double svgWidth, double svgHeight, std::ostream& out) {
  out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << px(svgWidth) << "\" height=\""
      << px(svgHeight) << "\" viewBox=\"0 0 " << px(svgWidth) << " " << px(svgHeight) << "\">\n"
      << "<title>" << xmlText(file.File() + ivqr::ext) << "</title>\n"
      << "<style>text{font-family:sans-serif;font-size:12px;fill:#222}"
      << ".title{font-size:13px;font-weight:bold}.value{text-anchor:end}"
      << ".time{text-anchor:middle}.note{fill:#888}"
      << ".frame{fill:none;stroke:#444}.grid{stroke:#ddd}"
      << ".curve{fill:" << curveColour << ";stroke:" << curveColour
      << ";stroke-width:1;stroke-linejoin:round}</style>\n"
      << "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
}

// Panel p: its title, the time grid, the curve with its value axis or a note saying why
// there is none, and the frame. A panel past the chosen channels says there are none.
void writePanel(const ivqr& file, const std::vector<int>& chosen, std::size_t p,
                const TimeAxis& axis, const std::vector<Envelope>& envelopes, std::ostream& out) {
  const int width = axis.width;
  const double y0 =
      top + static_cast<double>(p) * (titleHeight + panelHeight + panelGap) + titleHeight;
  Frame frame{left, static_cast<double>(width), y0, panelHeight, 0, 1};
  if (p < chosen.size())
    out << "<text class=\"title\" x=\"" << px(left) << "\" y=\"" << px(y0 - 7) << "\">"
        << xmlText(panelTitle(*file.Chan(chosen[p]))) << "</text>\n";
  for (long long tick : axis.ticks) {
    const std::string x = px(axis.x(tick));
    out << "<line class=\"grid\" x1=\"" << x << "\" y1=\"" << px(y0) << "\" x2=\"" << x
        << "\" y2=\"" << px(y0 + panelHeight) << "\"/>\n";
  }
  const char* note = nullptr;
  if (p >= chosen.size())
    note = "no channels";
  else if (axis.count == 0)
    note = "no rows chosen";
  else if (!valueRange(envelopes[p], frame.lo, frame.hi))
    note = "no defined samples";
  if (note) {
    out << "<text class=\"time note\" x=\"" << px(left + width / 2.0) << "\" y=\""
        << px(y0 + panelHeight / 2) << "\">" << note << "</text>\n";
  } else {
    writeValueAxis(frame, out);
    out << "<g class=\"curve\">\n";
    writeCurve(envelopes[p], frame, out);
    out << "</g>\n";
  }
  out << "<rect class=\"frame\" x=\"" << px(left) << "\" y=\"" << px(y0) << "\" width=\""
      << px(width) << "\" height=\"" << px(panelHeight) << "\"/>\n";
}

// Tick labels under the last panel (whose data area ends at axisY), with the date under
// the first tick and wherever the day changes, and the whole range spelled out below.
void writeTimeLabels(const TimeAxis& axis, cli::TimeForm form, double axisY,
                     const std::vector<std::string>& caption, double svgWidth, std::ostream& out) {
  std::string previousDate;
  for (long long tick : axis.ticks) {
    const std::string x = px(axis.x(tick));
    out << "<text class=\"time\" x=\"" << x << "\" y=\"" << px(axisY + 16) << "\">"
        << timeTickLabel(tick, axis.tickStep, form) << "</text>\n";
    const std::string date = dateLabel(tick, form);
    if (axis.tickStep < DT::usPerDay && date != previousDate)
      out << "<text class=\"time note\" x=\"" << x << "\" y=\"" << px(axisY + 30) << "\">" << date
          << "</text>\n";
    previousDate = date;
  }
  for (std::size_t line = 0; line < caption.size(); ++line)
    out << "<text class=\"time\" x=\"" << px(svgWidth / 2) << "\" y=\""
        << px(axisY + 50 + 16.0 * static_cast<double>(line)) << "\">" << xmlText(caption[line])
        << "</text>\n";
}

}  // namespace

bool channelEnvelope(chan& c, const cli::Rows& rows, int threads, Envelope& envelope) {
  return splitBlocks<EnvelopeBlock>(
      c, rows, threads,
      [&](const double* v, int n, int at, EnvelopeBlock& block) {
        envelope.summarize(v, n, at - rows.first, block);
      },
      [&](const EnvelopeBlock& block) { envelope.add(block); });
}

int channelEnvelopes(ivqr& file, const std::vector<int>& chosen, const cli::Rows& rows, int width,
                     std::vector<Envelope>& envelopes) {
  envelopes.assign(chosen.size(), Envelope(width, rows.count()));
  std::vector<std::size_t> firstPlace;
  const int failed = readChannels(
      file, chosen,
      [&](chan& c, std::size_t place, int threads) {
        return channelEnvelope(c, rows, threads, envelopes[place]);
      },
      firstPlace);
  if (failed >= 0) return failed;
  for (std::size_t place = 0; place < chosen.size(); ++place)
    envelopes[place] = envelopes[firstPlace[place]];
  return -1;
}

void writePlot(const ivqr& file, const std::vector<int>& chosen, const cli::Rows& rows, int width,
               const cli::InstantForm& form, const std::vector<Envelope>& envelopes,
               std::ostream& out) {
  const std::size_t panels = std::max<std::size_t>(chosen.size(), 1);
  const double panelsHeight = static_cast<double>(panels) * (titleHeight + panelHeight + panelGap);
  const TimeAxis axis = timeAxisOf(file, rows, width, form.form);
  const double svgWidth = pictureWidth(axis, form.form);
  const std::vector<std::string> caption = captionOf(file, axis, form, svgWidth);
  const double svgHeight =
      top + panelsHeight + bottom + static_cast<double>(caption.size() - 1) * 16.0;
  writeHead(file, svgWidth, svgHeight, out);
  for (std::size_t p = 0; p < panels; ++p) writePanel(file, chosen, p, axis, envelopes, out);
  writeTimeLabels(axis, form.form, top + panelsHeight - panelGap, caption, svgWidth, out);
  out << "</svg>\n";
}

}  // namespace vqrdump
