#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace folivra {

// A moment as the local clock shows it, with the local zone's offset from
// universal time at that moment.
struct LocalDateTime {
  int year = 1970;
  int month = 1;  // 1 to 12
  int day = 1;    // 1 to 31
  int hour = 0;
  int minute = 0;
  int second = 0;
  int utcOffsetMinutes = 0;

  static LocalDateTime now();
  static LocalDateTime fromTimePoint(std::chrono::system_clock::time_point time);
  // The local date-time of these fields; fields out of their range carry
  // over into the next larger unit (month 13 is January of the next year).
  static LocalDateTime local(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);

  friend bool operator==(const LocalDateTime&, const LocalDateTime&) = default;
};

// "D:20240305140709+08'00": local time to the second and the zone's offset.
// Years outside 0 to 9999 are written as the nearest of those.
std::string toPDFDate(const LocalDateTime& time);

// The local date-time of the first "D:" with year, month, day, hour and
// minute in the text (seconds and zone are ignored); none, with a warning,
// when there is no such date or its fields carry it outside the years 0 to
// 9999.
std::optional<LocalDateTime> tryParsePDFDate(std::string_view text);

// The local midnight that ends the day `time` falls on.
std::chrono::system_clock::time_point startOfNextLocalDay(std::chrono::system_clock::time_point time);

// "2024-03-05 14:07", for lists and exports.
std::string toShortString(const LocalDateTime& time);

// "2024-05-06 07:08:09.123" with "456" more for non-zero microseconds: the
// local time as stores keep it.
std::string dateTimeText(std::chrono::system_clock::time_point time);

// "2024-03-05".
std::string dateString(const LocalDateTime& time);

}  // namespace folivra
