/*
 * Turns system clock times into local calendar fields and writes or reads them as text.
 * Conversions to LocalDateTime end in fromTm, which takes the fields and zone offset from a
 * std::tm; LocalDateTime::local gets there through mktime, so that fields out of range are carried
 * first. tryParsePDFDate checks its digits before reading them and builds the date with local, so
 * impossible dates are normalised rather than refused.
 */
#include "base/src/datetime.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "base/src/logger.h"
#include "base/src/text_util.h"

namespace folivra {
namespace {

// The years a PDF date text can hold.
constexpr int kFirstYear = 0;
constexpr int kLastYear = 9999;

LocalDateTime fromTm(const std::tm& fields) {
  // std::tm counts years from 1900 and months from 0, and tm_gmtoff is in seconds east of
  // universal time: 19800 gives 330 minutes.
  return {fields.tm_year + 1900, fields.tm_mon + 1, fields.tm_mday, fields.tm_hour,
          fields.tm_min,         fields.tm_sec,     static_cast<int>(fields.tm_gmtoff / 60)};
}

LocalDateTime fromTimeT(std::time_t time) {
  std::tm fields{};
  localtime_r(&time, &fields);
  return fromTm(fields);
}

bool isDigits(std::string_view text) {
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

int numberAt(std::string_view text, std::size_t start, std::size_t length) {
  int value = 0;
  for (char c : text.substr(start, length)) value = value * 10 + (c - '0');
  return value;
}

}  // namespace

LocalDateTime LocalDateTime::now() { return fromTimePoint(std::chrono::system_clock::now()); }

LocalDateTime LocalDateTime::fromTimePoint(std::chrono::system_clock::time_point time) {
  return fromTimeT(std::chrono::system_clock::to_time_t(time));
}

LocalDateTime LocalDateTime::local(int year, int month, int day, int hour, int minute, int second) {
  std::tm fields{};
  fields.tm_year = year - 1900;
  fields.tm_mon = month - 1;
  fields.tm_mday = day;
  fields.tm_hour = hour;
  fields.tm_min = minute;
  fields.tm_sec = second;
  // -1 lets mktime work out whether daylight saving time applies; the 0 from the initialiser would
  // claim standard time.
  fields.tm_isdst = -1;
  std::time_t time = std::mktime(&fields);
  // mktime gives -1 both on failure and for the last second before the epoch, so that value is not
  // converted back; the fields are used as mktime left them.
  return time == static_cast<std::time_t>(-1) ? fromTm(fields) : fromTimeT(time);
}

std::string toPDFDate(const LocalDateTime& time) {
  // The sign is printed apart from the digits: -330 becomes '-', 05 and 30.
  int offset = std::abs(time.utcOffsetMinutes);
  // The year has four digits; a year beyond them would make the text unreadable.
  int year = std::clamp(time.year, kFirstYear, kLastYear);
  char text[40];
  std::snprintf(text, sizeof text, "D:%04d%02d%02d%02d%02d%02d%c%02d'%02d", year, time.month, time.day,
                time.hour, time.minute, time.second, time.utcOffsetMinutes < 0 ? '-' : '+', offset / 60,
                offset % 60);
  return text;
}

std::optional<LocalDateTime> tryParsePDFDate(std::string_view text) {
  constexpr std::size_t kFieldDigits = 12;  // year 4, month, day, hour and minute 2 each
  for (auto at = text.find("D:"); at != std::string_view::npos; at = text.find("D:", at + 1)) {
    std::string_view digits = text.substr(at + 2, kFieldDigits);
    // A "D:" followed by fewer than twelve digits is passed over and the search goes on to the
    // next one.
    if (digits.size() == kFieldDigits && isDigits(digits)) {
      // local carries days past the month's end: "D:202402311400" gives 2 March 2024, 14:00.
      LocalDateTime date = LocalDateTime::local(numberAt(digits, 0, 4), numberAt(digits, 4, 2),
                                                numberAt(digits, 6, 2), numberAt(digits, 8, 2), numberAt(digits, 10, 2));
      // Zero months and days carry back before year 0, which no date text holds.
      if (date.year >= kFirstYear && date.year <= kLastYear) return date;
      break;
    }
  }
  // The text comes from the file: it must not write its own lines or codes.
  Logger::warn("Invalid PDF Date: " + escapeControlCharacters(text));
  return std::nullopt;
}

std::chrono::system_clock::time_point startOfNextLocalDay(std::chrono::system_clock::time_point time) {
  std::time_t seconds = std::chrono::system_clock::to_time_t(time);
  std::tm fields{};
  localtime_r(&seconds, &fields);
  // Counting a calendar day rather than 24 hours stays right when the clocks change; mktime turns
  // 32 January into 1 February.
  fields.tm_mday += 1;
  fields.tm_hour = fields.tm_min = fields.tm_sec = 0;
  // The flag found for `time` may not hold at the next midnight, so mktime decides afresh.
  fields.tm_isdst = -1;
  return std::chrono::system_clock::from_time_t(std::mktime(&fields));
}

std::string toShortString(const LocalDateTime& time) {
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d", time.year, time.month, time.day, time.hour,
                time.minute);
  return text;
}

std::string dateString(const LocalDateTime& time) {
  char text[24];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", time.year, time.month, time.day);
  return text;
}

std::string dateTimeText(std::chrono::system_clock::time_point time) {
  LocalDateTime local = LocalDateTime::fromTimePoint(time);
  auto sinceSecond = time.time_since_epoch() % std::chrono::seconds(1);
  if (sinceSecond.count() < 0) sinceSecond += std::chrono::seconds(1);
  long micros = static_cast<long>(std::chrono::duration_cast<std::chrono::microseconds>(sinceSecond).count());
  char text[80];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%03ld", local.year, local.month, local.day,
                local.hour, local.minute, local.second, micros / 1000);
  std::string result = text;
  // 123005 microseconds give ".123" and then "005"; the padding keeps the zeros.
  if (micros % 1000 != 0) {
    std::snprintf(text, sizeof text, "%03ld", micros % 1000);
    result += text;
  }
  return result;
}

}  // namespace folivra
