// The header's keys, one table for the reader and the writer: for each section the name
// of every key and the value it stands for, in the order the writer writes them. The
// reader makes its key objects from the same table, so a key is added, renamed or given
// another kind here alone; it looks keys up by name, so their order matters only to the
// writer.
//
// A value's C++ type is its kind, which fixes its text form both ways:
//   int          decimal                                      length{3600}
//   double       general notation with 6 significant digits   scale{0.5}
//   std::string  the text, every "}" doubled; an asterisk key  name{X}, comment*{...}
//                keeps it exactly, the others read it with
//                their white space normalised
//   DT::time     the interval text form                       sampling{1s}
//   DT::date     the date text form with 6 fraction digits    date{01.01.2000 00:00:00.000000}
#ifndef VQR_DATAFILE_INTERNAL_HEADER_KEY_TABLE_H
#define VQR_DATAFILE_INTERNAL_HEADER_KEY_TABLE_H

#include "datafile/chan.h"
#include "datafile/ivqr.h"

// [info]. channels and fileName stand for the keys "channels" and "file", which the
// object keeps otherwise: the writer shows the number of channels in its list and the
// file-name part of its path; the reader only checks them.
template <class Desc, class Count, class Text, class Visit>
void ivqr::infoKeys(Desc& d, Count& channels, Text& fileName, Visit&& visit) {
  visit("version", d.version);
  visit("date", d.date);
  visit("sampling", d.sampling);
  visit("length", d.length);
  visit("channels", channels);
  visit("site", d.site);
  visit("latitude", d.latitude);
  visit("longitude", d.longitude);
  visit("height", d.height);
  visit("comment*", d.comment);
  visit("file", fileName);
}

// [channel]. codeText and fileName stand for the keys "code" (an entry of chan::cod) and
// "file" (the sample file's name below the header's directory).
template <class Desc, class Text, class Visit>
void chan::channelKeys(Desc& d, Text& codeText, Text& fileName, Visit&& visit) {
  visit("offset", d.offset);
  visit("length", d.length);
  visit("channel", d.channel);
  visit("name", d.name);
  visit("unit", d.unit);
  visit("sensitivity", d.sensitivity);
  visit("scale", d.scale);
  visit("base", d.base);
  visit("rotation", d.rotation);
  visit("delay", d.delay);
  visit("code", codeText);
  visit("comment*", d.comment);
  visit("file", fileName);
}

#endif  // VQR_DATAFILE_INTERNAL_HEADER_KEY_TABLE_H
