// DT::date: conversion between a microsecond count and a date array.
//
// The minute count since the epoch is held in 64 bits, so every instant a 64-bit count can
// hold (up to about the year 292277) converts both ways.
#include <cstdint>

#include "datetime/datetime.h"
#include "datetime/internal/calendar.h"
#include "datetime/internal/date_fields.h"

namespace DT {
namespace detail {

void fieldsOf(std::int64_t minutes, std::int64_t rest, int* fields) {
  fields[6] = static_cast<int>(rest % usPerSecond);  // [0, 999999]
  fields[5] = static_cast<int>(rest / usPerSecond);  // [0, 59]
  fields[4] = static_cast<int>(minutes % 60);        // [0, 59]
  std::int64_t const hours = minutes / 60;           // [0, 2562047788]
  fields[3] = static_cast<int>(hours % 24);          // [0, 23]
  dmyDate(fields, static_cast<int>(hours / 24));     // [0, calendar::lastDayNumber]
}

bool countOf(int const* fields, std::int64_t& count) {
  if (fields[2] < 0 || fields[2] > calendar::maxYear) return false;
  std::int64_t const minutes =
      (std::int64_t{absDay(fields)} * 24 + fields[3]) * 60 + fields[4];  // |.| < 2^42
  return !__builtin_mul_overflow(minutes, usPerMinute, &count) &&
         !__builtin_add_overflow(count, fields[5] * usPerSecond + fields[6], &count);
}

}  // namespace detail

void date::setnc(int const* fields) {
  std::int64_t const minutes = (std::int64_t{absDay(fields)} * 24 + fields[3]) * 60 + fields[4];
  us = minutes * usPerMinute + (fields[5] * usPerSecond + fields[6]);
}

void date::getnc(int* fields) const {
  // Defined counts give the ranges noted in fieldsOf; a negative count gives negative
  // elements by the same truncating divisions.
  detail::fieldsOf(us / usPerMinute, us % usPerMinute, fields);
}

bool date::get(int* fields) const {
  if (good()) getnc(fields);
  return good();
}

}  // namespace DT
