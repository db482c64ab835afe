// Date texts, sec85 and the ENVISAT MJD record against the calendar.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "time/date_text.h"
#include "time/mjd_time.h"
#include "truth_math.h"

namespace {

// The buffer is zeroed, so a failed call returns an empty string; the failure is recorded without
// ending the test.
std::string Text(double t) {
  char buffer[kSec85TextSize];
  std::memset(buffer, 0, sizeof buffer);
  EXPECT_EQ(sec852myascii(t, buffer), 0) << t;
  return buffer;
}

TEST(DateText, TextsGiveTheCalendarsSeconds) {
  // The cases cover a one-digit day, a missing time, a leap day, a date before the epoch (negative
  // seconds), day 0, hour 24 rolling over, a mixed-case month, and text in front of the date.
  const std::pair<const char*, double> cases[] = {
      {"1-JAN-1985", 0.0},
      {"01-JAN-2000 00:00:00", kSec85At2000},
      {"03-MAR-2004 10:21:43.123456", truth::Sec85(2004, 3, 3, 10, 21, 43.123456)},
      {"29-FEB-2000", truth::Sec85(2000, 2, 29)},
      {"1-MAR-1900", truth::Sec85(1900, 3, 1)},
      {"31-DEC-2004 23:59:59.999999", truth::Sec85(2004, 12, 31, 23, 59, 59.999999)},
      {"0-MAR-2001", truth::Sec85(2001, 2, 28)},  // day 0: the day before the first
      {"1-JAN-2000 24:00:00", truth::Sec85(2000, 1, 2)},
      {"15-jUl-1999", truth::Sec85(1999, 7, 15)},
      {"SENSING_START=\"03-MAR-2004 10:21:43", truth::Sec85(2004, 3, 3, 10, 21, 43)},
  };
  for (const auto& [text, want] : cases) EXPECT_NEAR(ascii2sec85(text), want, 1e-6) << text;
  // The month, which the seconds do not show.
  DateFields f;
  // The month is taken case-insensitively here.
  ASSERT_EQ(date2str("03-mar-2004 10:21:43.25", &f), 0);
  EXPECT_EQ(f.month, 3);
}

TEST(DateText, BadTextsGiveTheirFlags) {
  // Flags combine by OR, and a seconds value of 60.5 is accepted. A 40-character prefix is still
  // skipped over, while 41 characters fail, as checked just below.
  const std::pair<std::string, int> cases[] = {
      {"29-FEB-1900", kDateBadDay},
      {"29-FEB-2001", kDateBadDay},
      {"32-JAN-2001", kDateBadDay},
      {"15-JLY-1999", kDateBadMonthOrMinute},
      {"1-JAN-2000 23:59:60.5", 0},
      {"1-JAN-2000 25:00:00", kDateBadHour},
      {"1-JAN-2000 10:61:00", kDateBadMonthOrMinute},
      {"1-JAN-2000 10:00:61", kDateBadSecond},
      {"1-JAN-2000 25:61:61", kDateBadHour | kDateBadMonthOrMinute | kDateBadSecond},
      {"1-JAN-2000 00:00:1e999", kDateBadSecond},
      {"1-JAN-2000 00:00:nan", kDateBadSecond},
      {"1-JAN-2000 00:00:-1", kDateBadSecond},
      {std::string(40, 'x') + "1-JAN-2000", 0},
      {"", -1},
      {"no digits here", -1},
  };
  DateFields f;
  for (const auto& [text, code] : cases) EXPECT_EQ(date2str(text.c_str(), &f), code) << text;
  EXPECT_NE(date2str((std::string(41, 'x') + "1-JAN-2000").c_str(), &f), 0);
  EXPECT_EQ(date2str(nullptr, &f), -1);
  double d = 7.0;
  // A first date that parses with an unparseable second date gives -1, and a bad month in the
  // first gives its flag; either way d keeps its 7.0.
  EXPECT_EQ(DateDiff("1-JAN-2000", "nothing", &d), -1);
  EXPECT_EQ(DateDiff("1-FOO-2000", "nothing", &d), kDateBadMonthOrMinute);
  EXPECT_EQ(d, 7.0);
  testing::internal::CaptureStderr();
  EXPECT_EQ(ascii2sec85("15-XXX-1999"), 0.0);
  // The bad month yields 0.0 plus one line on stderr.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error: incorrect date format, code 4096\n");
}

TEST(DateText, FractionsAreTruncatedAndBadTimesRefused) {
  // Fractions are truncated, not rounded: 473299200 is the 2000 epoch, and .9999996 shows as
  // .999999.
  EXPECT_EQ(Text(0.0), "01-JAN-1985 00:00:00.000000");
  EXPECT_EQ(Text(473299200.9999996), "01-JAN-2000 00:00:00.999999");
  EXPECT_EQ(Text(59.9999999), "01-JAN-1985 00:00:59.999999");
  EXPECT_EQ(Text(1.0000009), "01-JAN-1985 00:00:01.000000");
  // A value just below 60 stays in second 59 instead of rounding up to 00:01:00.
  EXPECT_EQ(Text(std::nextafter(60.0, 0.0)), "01-JAN-1985 00:00:59.999999");
  EXPECT_EQ(Text(ascii2sec85("03-MAR-2004 10:21:43.1234567")), "03-MAR-2004 10:21:43.123456");
  char buffer[kSec85TextSize];
  // 1985 is not a leap year, so 365 days lands on 1986-01-01; 3661.25 s is 01:01:01.25.
  EXPECT_EQ(std::string(sec852ascii(86400.0 * 365 + 3661.25, buffer)),
            "01-JAN-1986 01:01:01.250000");
  // The last representable year still fits the 27 characters.
  EXPECT_EQ(Text(truth::Sec85(9999, 12, 31, 23, 59, 59)), "31-DEC-9999 23:59:59.000000");
  // Refused times leave the buffer untouched.
  std::strcpy(buffer, "untouched");
  testing::internal::CaptureStderr();
  // Negative, huge, infinite and NaN times all give -1; the captured stderr must begin with the
  // epoch message.
  for (double t : {-0.5, 1e300, HUGE_VAL, std::nan("")}) EXPECT_EQ(sec852myascii(t, buffer), -1);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err.find("Date should be later than 1-JAN-1985\n"), 0u);
  EXPECT_STREQ(buffer, "untouched");
}

TEST(DateText, PackedNumber) {
  // The date is packed as YYYYMMDDhhmmss.fff. Only an uppercase month is accepted, so lowercase,
  // empty and null all give -1.
  EXPECT_DOUBLE_EQ(utc_ch2num("03-MAR-2004 10:21:43.123"), 20040303102143.123);
  EXPECT_EQ(utc_ch2num("01-JAN-1985 00:00:00.000"), 19850101000000.0);
  for (const char* bad : {"01-jan-1985 00:00:00.000", "", static_cast<const char*>(nullptr)})
    EXPECT_EQ(utc_ch2num(bad), -1.0);
}

// Random times: the text names the calendar's second; reading back loses under a microsecond.
TEST(DateText, RandomTimesRoundTripWithoutDrift) {
  std::mt19937_64 random(2026);
  const double end = truth::Sec85(2030, 1, 1);
  std::uniform_real_distribution<double> anyTime(0.0, end);
  for (int i = 0; i < 20000; ++i) {
    const double t = anyTime(random);
    const std::string text = Text(t);
    // Because the text truncates, t minus the text's time lies between -4e-7 and 1e-6+4e-7.
    EXPECT_LE(t - truth::Sec85(text), 1e-6 + 4e-7) << text;
    EXPECT_GE(t - truth::Sec85(text), -4e-7) << text;
    const double back = ascii2sec85(text.c_str());
    EXPECT_LE(std::fabs(back - t), 1e-6 + 4e-7) << text;
    // Formatting the read-back value again must give the same text.
    EXPECT_EQ(Text(back), text);
    // A time on a microsecond shows exactly that microsecond.
    const int micro = i * 4999 % 1000000;
    EXPECT_EQ(std::stoi(Text(std::floor(t) + micro * 1e-6).substr(21)), micro);
  }
}

// In each row, the words, their big-endian bytes and the sec85 value must all agree. For example,
// 1523 = 0x05f3, 37303 = 0x91b7 and 123456 = 0x01e240.
TEST(MjdTime, WordsAreBigEndianFrom2000) {
  const struct {
    int32_t days, seconds, micro;
    uint8_t bytes[kMjdRecordSize];
    double t;
  } cases[] = {
      {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, kSec85At2000},
      {1523,
       37303,
       123456,
       {0, 0, 5, 0xf3, 0, 0, 0x91, 0xb7, 0, 1, 0xe2, 0x40},
       truth::Sec85(2004, 3, 3, 10, 21, 43.123456)},
      {-5478, 0, 0, {0xff, 0xff, 0xea, 0x9a, 0, 0, 0, 0, 0, 0, 0, 0}, 0.0},
      {0x01020304,
       -2,
       999999,
       {1, 2, 3, 4, 0xff, 0xff, 0xff, 0xfe, 0, 0x0f, 0x42, 0x3f},
       kSec85At2000 + 0x01020304 * 86400.0 - 2.0 + 0.999999},
  };
  for (const auto& c : cases) {
    const MjdRecord r = MjdRecordFromWords(c.days, c.seconds, c.micro);
    EXPECT_EQ(std::memcmp(r.bytes, c.bytes, kMjdRecordSize), 0) << c.days;
    int32_t d, s, us;
    MjdRecordWords(r, &d, &s, &us);
    EXPECT_EQ(std::vector<int32_t>({d, s, us}), std::vector<int32_t>({c.days, c.seconds, c.micro}));
    EXPECT_NEAR(mjd2sec85(r), c.t, 1e-6) << c.days;
    uint8_t buffer[kMjdRecordSize];
    // The conversion from time back to a record is checked only for rows whose seconds are not
    // negative.
    if (c.seconds < 0) continue;
    ASSERT_EQ(sec852mjd(c.t, buffer), 0);
    EXPECT_EQ(std::memcmp(buffer, c.bytes, kMjdRecordSize), 0) << c.days;
  }
  char text[kSec85TextSize];
  // mjd2ascii returns the buffer it fills.
  EXPECT_STREQ(mjd2ascii(MjdRecordFromWords(1523, 37303, 123456), text),
               "03-MAR-2004 10:21:43.123456");
  // Any words, even absurd ones, give a number.
  EXPECT_TRUE(std::isfinite(mjd2sec85(MjdRecordFromWords(INT32_MIN, INT32_MAX, INT32_MIN))));
  // Unrepresentable times are refused, the buffer untouched.
  uint8_t buffer[kMjdRecordSize];
  // The 0xab fill shows whether a refused call wrote anything.
  std::memset(buffer, 0xab, sizeof buffer);
  for (double t : {std::nan(""), HUGE_VAL, 1e20}) EXPECT_EQ(sec852mjd(t, buffer), -1) << t;
  EXPECT_EQ(sec852mjd(0.0, nullptr), -1);
  for (uint8_t b : buffer) EXPECT_EQ(b, 0xab);
}

}  // namespace
