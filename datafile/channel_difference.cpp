// The one comparison of two channel descriptions, for every program that must tell
// whether two channels agree (a header read back, the inputs of a join).
#include "datafile/chan.h"

namespace {

// The field none is 0, so it belongs to no set and gives false here.
bool has(unsigned fields, ChannelField field) { return (fields & channelFields(field)) != 0; }

}  // namespace

// The tests run in bit order and the first hit returns, so later differences stay unreported. With
// fields 34 (name and scale), channels that differ in number and scale give scale, because the
// number's bit is not set.
ChannelField channelDifference(const chan& a, const chan& b, unsigned fields) {
  const auto differs = [&](ChannelField field, bool different) {
    return has(fields, field) && different;
  };
  if (differs(ChannelField::channel, a.Channel() != b.Channel())) return ChannelField::channel;
  if (differs(ChannelField::name, a.Name() != b.Name())) return ChannelField::name;
  if (differs(ChannelField::unit, a.Unit() != b.Unit())) return ChannelField::unit;
  if (differs(ChannelField::comment, a.Comment() != b.Comment())) return ChannelField::comment;
  if (differs(ChannelField::code, a.Code() != b.Code())) return ChannelField::code;
  // A NaN equals nothing, so a NaN scale counts as different even from itself, while 0.0 and -0.0
  // agree.
  if (differs(ChannelField::scale, !(a.Scale() == b.Scale()))) return ChannelField::scale;
  if (differs(ChannelField::sensitivity, !(a.Sensitivity() == b.Sensitivity())))
    return ChannelField::sensitivity;
  if (differs(ChannelField::base, !(a.Base() == b.Base()))) return ChannelField::base;
  if (differs(ChannelField::rotation, !(a.Rotation() == b.Rotation())))
    return ChannelField::rotation;
  if (differs(ChannelField::delay,
              static_cast<long long>(a.Delay()) != static_cast<long long>(b.Delay())))
    return ChannelField::delay;
  if (differs(ChannelField::offset, a.Offset() != b.Offset())) return ChannelField::offset;
  // Samples() leaves the offset out: offset 2 with 8 samples and offset 4 with 6 share Length() 10
  // but differ here.
  if (differs(ChannelField::length, a.Samples() != b.Samples())) return ChannelField::length;
  // Paths compare as text, so two spellings of one file differ.
  if (differs(ChannelField::file, a.File() != b.File())) return ChannelField::file;
  return ChannelField::none;
}

// Returns string literals, so the pointer stays valid and is never null.
const char* channelFieldName(ChannelField field) {
  switch (field) {
    case ChannelField::none:
      break;
    case ChannelField::channel:
      return "channel";
    case ChannelField::name:
      return "name";
    case ChannelField::unit:
      return "unit";
    case ChannelField::comment:
      return "comment";
    case ChannelField::code:
      return "code";
    case ChannelField::scale:
      return "scale";
    case ChannelField::sensitivity:
      return "sensitivity";
    case ChannelField::base:
      return "base";
    case ChannelField::rotation:
      return "rotation";
    case ChannelField::delay:
      return "delay";
    case ChannelField::offset:
      return "offset";
    case ChannelField::length:
      return "length";
    case ChannelField::file:
      return "file";
  }
  // Reached for none and for a value that is no single field, such as 6 (name and unit together).
  return "";
}
