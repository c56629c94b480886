#include "query/position_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <regex>
#include <string>

#include "cli/compose.h"

namespace nocturo {
namespace {

const std::string kChart = NOCTURO_CHART_SITE "/dr7/en/tools/chart/chart.asp?";

// The chart address the six texts compose, as Run composes it from the fields.
std::string ChartAddress(const std::array<std::string, 6>& texts) {
  cli::RunOptions o;
  for (size_t k = 0; k < texts.size(); ++k) o.Text(kPositionFields[k]) = texts[k];
  o.Text(Field::ImageSize) = "800";
  o.Text(Field::ImageHeight) = "600";
  o.Text(Field::ImageScale) = "1.5";
  o.separate_images = false;
  const cli::Result r = cli::Compose(o);
  return r.status == cli::Status::Ok ? r.text : "not composed: " + r.text;
}

struct Pasted {
  const char* what;
  const char* text;
  std::array<std::string, 6> texts;
  const char* ra;   // degrees in the address
  const char* dec;
};

// Sexagesimal texts keep their digits; decimal ones are written out with
// 2 and 1 decimals. The degrees come from the texts by exact decimals.
const Pasted kPasted[] = {
      {"blanks", "10 45 03.6 +13 42 00", {"10", "45", "03.6", "+13", "42", "00"}, "161.2650", "13.7000"},
      {"blanks, M 31", "00 42 44.3 +41 16 09", {"00", "42", "44.3", "+41", "16", "09"}, "10.6846", "41.2692"},
      {"blanks, south", "05 35 17.3 -05 23 28", {"05", "35", "17.3", "-05", "23", "28"}, "83.8221", "-5.3911"},
      {"blanks, last second", "23 59 59.99 -89 59 59.9", {"23", "59", "59.99", "-89", "59", "59.9"}, "360.0000", "-90.0000"},
      {"colons, -00", "10:45:03.6 -00:42:00", {"10", "45", "03.6", "-00", "42", "00"}, "161.2650", "-0.7000"},
      {"colons, M 1", "05:34:31.94 +22:00:52.2", {"05", "34", "31.94", "+22", "00", "52.2"}, "83.6331", "22.0145"},
      {"colons, M 57", "18:53:35.08 +33:01:45.0", {"18", "53", "35.08", "+33", "01", "45.0"}, "283.3962", "33.0292"},
      {"colons, no blank", "10:45:03.6-00:42:00", {"10", "45", "03.6", "-00", "42", "00"}, "161.2650", "-0.7000"},
      {"letters", "10h45m03.6s +13d42m00s", {"10", "45", "03.6", "+13", "42", "00"}, "161.2650", "13.7000"},
      {"letters, M 51", "13h29m52.7s +47d11m43s", {"13", "29", "52.7", "+47", "11", "43"}, "202.4696", "47.1953"},
      {"letters, one digit", "0h 0m 0s +0d 0m 0s", {"0", "0", "0", "+0", "0", "0"}, "0.0000", "0.0000"},
      {"capital letters", "12H30M49.42S +12D23M28.0S", {"12", "30", "49.42", "+12", "23", "28.0"}, "187.7059", "12.3911"},
      {"typeset", "10ʰ45ᵐ03.6ˢ +13°42′00″", {"10", "45", "03.6", "+13", "42", "00"}, "161.2650", "13.7000"},
      {"typeset, minus sign", "07h 36m 23.8s −69° 31′ 51″", {"07", "36", "23.8", "-69", "31", "51"}, "114.0992", "-69.5308"},
      {"typeset, M 42", "05ʰ 35ᵐ 17.3ˢ −05° 23′ 28″", {"05", "35", "17.3", "-05", "23", "28"}, "83.8221", "-5.3911"},
      {"typeset decimals after the mark", "10ʰ45ᵐ03ˢ.6 +13°42′00″.5", {"10", "45", "03.6", "+13", "42", "00.5"}, "161.2650", "13.7001"},
      {"ASCII primes", "03h 47m 24s +24° 07' 00\"", {"03", "47", "24", "+24", "07", "00"}, "56.8500", "24.1167"},
      {"two primes for seconds", "03h 47m 24s +24° 07' 00''", {"03", "47", "24", "+24", "07", "00"}, "56.8500", "24.1167"},
      {"typeset, M 64", "12h 56m 43.7s +21° 40′ 58″", {"12", "56", "43.7", "+21", "40", "58"}, "194.1821", "21.6828"},
      {"typeset, just south", "10h 45m 03.6s −00° 42′ 00″", {"10", "45", "03.6", "-00", "42", "00"}, "161.2650", "-0.7000"},
      {"blanks then symbols", "13 29 52.7 +47° 11′ 43″", {"13", "29", "52.7", "+47", "11", "43"}, "202.4696", "47.1953"},
      {"decimal", "161.265 13.7", {"10", "45", "03.60", "+13", "42", "00.0"}, "161.2650", "13.7000"},
      {"decimal, comma", "161.265, +13.7", {"10", "45", "03.60", "+13", "42", "00.0"}, "161.2650", "13.7000"},
      {"decimal, M 31", "10.684708 41.268750", {"00", "42", "44.33", "+41", "16", "07.5"}, "10.6847", "41.2687"},  // 41.26875 in single precision is 41.2687492...
      {"decimal, M 42", "83.82208 -5.39111", {"05", "35", "17.30", "-05", "23", "28.0"}, "83.8221", "-5.3911"},
      {"decimal, zero", "0 0", {"00", "00", "00.00", "+00", "00", "00.0"}, "0.0000", "0.0000"},
      {"decimal, rounds up to 24 h", "359.999999 -0.00001", {"00", "00", "00.00", "+00", "00", "00.0"}, "0.0000", "0.0000"},
      {"decimal, Cen A", "201.365063 -43.019112", {"13", "25", "27.62", "-43", "01", "08.8"}, "201.3651", "-43.0191"},
      {"decimal, half a degree south", "180 -0.5", {"12", "00", "00.00", "-00", "30", "00.0"}, "180.0000", "-0.5000"},
      {"decimal, degree signs", "161.265° +13.7°", {"10", "45", "03.60", "+13", "42", "00.0"}, "161.2650", "13.7000"},
      {"decimal, typeset", "161°.265 +13°.7", {"10", "45", "03.60", "+13", "42", "00.0"}, "161.2650", "13.7000"},
      {"decimal hours", "10.751h +13.7d", {"10", "45", "03.60", "+13", "42", "00.0"}, "161.2650", "13.7000"},
      {"decimal hours, comma", "10.751h, -13.7", {"10", "45", "03.60", "-13", "42", "00.0"}, "161.2650", "-13.7000"},
      {"decimal hours to the pole", "23.99999999h +89.99999", {"00", "00", "00.00", "+90", "00", "00.0"}, "0.0000", "90.0000"},
      {"decimal, seconds carry", "161.2499834 +13.7166665", {"10", "45", "00.00", "+13", "43", "00.0"}, "161.2500", "13.7167"},
      {"decimal, degree carry", "0.0041666 +13.99999", {"00", "00", "01.00", "+14", "00", "00.0"}, "0.0042", "14.0000"},
      {"compact", "J104503.6+134200", {"10", "45", "03.6", "+13", "42", "00"}, "161.2650", "13.7000"},
      {"compact with prefix", "SDSS J123049.42+122328.0", {"12", "30", "49.42", "+12", "23", "28.0"}, "187.7059", "12.3911"},
      {"compact, south", "J053517.3-052328", {"05", "35", "17.3", "-05", "23", "28"}, "83.8221", "-5.3911"},
      {"footnotes and labels", "RA 10h 45m 03.6s[1] Dec +13° 42′ 00″[2]", {"10", "45", "03.6", "+13", "42", "00"}, "161.2650", "13.7000"},
      {"line break between", "10h 45m 03.6s\n+13° 42′ 00″", {"10", "45", "03.6", "+13", "42", "00"}, "161.2650", "13.7000"},
      {"Greek labels", "α 10ʰ 45ᵐ 03.6ˢ, δ +13° 42′ 00″", {"10", "45", "03.6", "+13", "42", "00"}, "161.2650", "13.7000"},
      {"trailing labels", "10 45 03.6 RA +13 42 00 Dec", {"10", "45", "03.6", "+13", "42", "00"}, "161.2650", "13.7000"},
      {"non-breaking blanks", "10\u00a045\u00a003.6 +13\u202f42\u202f00", {"10", "45", "03.6", "+13", "42", "00"}, "161.2650", "13.7000"},
      {"infobox lines", "Right ascension\t05h 35m 17.3s\r\nDeclination\t−05° 23′ 28″", {"05", "35", "17.3", "-05", "23", "28"}, "83.8221", "-5.3911"},
      {"labels with epoch", "RA (J2000): 10:45:03.6  Dec (J2000): +13:42:00", {"10", "45", "03.6", "+13", "42", "00"}, "161.2650", "13.7000"},
      {"tabs and CR LF", "161.265\t13.7\r\n", {"10", "45", "03.60", "+13", "42", "00.0"}, "161.2650", "13.7000"},
};

TEST(ReadPositionText, EverySourceFormGivesItsSixTextsAndAddress) {
  for (const Pasted& p : kPasted) {
    const PastedPosition got = ReadPositionText(p.text);
    EXPECT_EQ(got.problem, "") << p.what;
    EXPECT_EQ(got.texts, p.texts) << p.what;
    EXPECT_EQ(ChartAddress(got.texts), kChart + "ra=" + p.ra + "&dec=" + p.dec +
                                           "&scale=1.5&width=800&height=600")
        << p.what;
  }
}

TEST(ReadPositionText, RefusesWhatIsNoPositionAndSaysWhy) {
  const struct {
    const char* text;
    const char* problem;
    bool meant;  // numbers only: the window says so rather than pasting
  } cases[] = {
      {"", "no numbers: not a position", false},
      {"RA Dec", "no numbers: not a position", false},
      {"161.265", "one number is not a position, which needs an RA and a Dec", false},
      {"10 45 03.6",
       "3 numbers: a position is two (RA and Dec in degrees, or RA in hours marked h) or six "
       "(hours, minutes, seconds; degrees, minutes, seconds)", true},
      {"161,265 13,7",
       "4 numbers: a position is two (RA and Dec in degrees, or RA in hours marked h) or six "
       "(hours, minutes, seconds; degrees, minutes, seconds)", true},
      {"24 00 00 +10 00 00", "RA hours of 24 or more: 24", true},
      {"360 10", "an RA of 360 degrees or more: 360", true},
      {"1000 10", "an RA of 360 degrees or more: 1000", true},
      {"24h +10", "an RA of 24 hours or more: 24", true},
      {"10 45 03.6 +91 00 00", "a Dec beyond 90 degrees: +91", true},
      {"10 45 03.6 -90 00 00.1", "a Dec beyond 90 degrees: -90 00 00.1", true},
      {"161.265 90.01", "a Dec beyond 90 degrees: 90.01", true},
      {"161.265 -90.0000001", "a Dec beyond 90 degrees: -90.0000001", true},
      {"10 60 00 +10 00 00", "RA minutes of 60 or more: 60", true},
      {"10 45 60 +10 00 00", "RA seconds of 60 or more: 60", true},
      {"10 45 59.99 +10 60 00", "Dec minutes of 60 or more: 60", true},
      {"10 45 03.6 +10 00 60.0", "Dec seconds of 60 or more: 60.0", true},
      {"10 45 59.99999999 +10 00 00", "RA seconds that round to 60: 59.99999999", true},
      {"10h45m03s 1d00000042m059.9999999999999999990s",
       "Dec seconds that round to 60: 059.9999999999999999990", true},
      {"10.5 45 00 +10 00 00", "the RA hours must be a whole number, not 10.5", true},
      {"10 45 00 +10.5 00 00", "the Dec degrees must be a whole number, not +10.5", true},
      {"-10 45 00 +10 00 00", "negative RA hours: -10", true},
      {"-161.265 13.7", "a negative RA: -161.265", true},
      {"10 -45 00 +10 00 00", "a sign before the RA minutes: -45", true},
      {"10h45m03.6s +13h42m00s", "the Dec degrees '+13' are marked as hours", true},
      {"161.265 13.7h", "the Dec '13.7' is marked as hours", true},
      {"161.265m 13.7", "the RA '161.265' is marked as minutes", true},
      {"161.2650000000000000000000000000001 13.7",
       "more than 30 decimals in '161.2650000000000000000000000000001'", true},
      {"M 31", "'M' is no part of a position", false},
      {"NGC 3384 10 45", "'NGC' is no part of a position", false},
      {"J1045+1342",
       "'J1045+1342' is not a compact position, which reads JHHMMSS.s+DDMMSS (J104503.6+134200)",
       false},
      {"10 45 03.6 [1 +13 42 00", "a '[' without its ']'", false},
      {"10 45 03.6] +13 42 00", "a ']' without its '['", false},
      {"161.265 13.7 \u00a9", "'\u00a9' is no part of a position", false},
      {"10 45 03.6 + 13 42 00", "a '+' without a number after it", false},
      {"\u2033 10 20", "a '\"' without a number before it", false},
      {"10 45\x07 03.6 +13 42 00", "a control character (code 7) is no part of a position", false},
      {"10 45 \xff 03.6", "the text is not UTF-8", false},
      {"10 45 \xe2\x88", "the text is not UTF-8", false},
  };
  for (const auto& c : cases) {
    const PastedPosition got = ReadPositionText(c.text);
    EXPECT_EQ(got.problem, c.problem) << c.text;
    EXPECT_EQ(got.meant_as_position, c.meant) << c.text;
    EXPECT_EQ(got.texts, (std::array<std::string, 6>{})) << c.text;
  }
}

// The angle the six texts stand for, in seconds of time and of arc.
double RaSeconds(const std::array<std::string, 6>& t) {
  return std::stod(t[0]) * 3600 + std::stod(t[1]) * 60 + std::stod(t[2]);
}
double DecSeconds(const std::array<std::string, 6>& t) {
  const double v = std::fabs(std::stod(t[3])) * 3600 + std::stod(t[4]) * 60 + std::stod(t[5]);
  return t[3][0] == '-' ? -v : v;
}

// Writes random positions the ways pages write them and reads them back.
TEST(ReadPositionText, WrittenThenReadGivesThePositionBack) {
  std::mt19937_64 random(20261215);
  std::uniform_real_distribution<double> ra_degrees(0, 360), dec_degrees(-90, 90);
  const std::regex decimal_rule(R"(\d\d \d\d \d\d\.\d\d [+-]\d\d \d\d \d\d\.\d)");
  for (int n = 0; n < 20000; ++n) {
    const double ra = ra_degrees(random), dec = dec_degrees(random);

    // Decimal degrees: within half the last written digit, in the written form.
    char text[160];
    std::snprintf(text, sizeof text, n % 2 ? "%.7f %+.7f" : "%.7f\u00b0, %.7f\u00b0", ra, dec);
    PastedPosition got = ReadPositionText(text);
    ASSERT_EQ(got.problem, "") << text;
    const std::string joined = got.texts[0] + " " + got.texts[1] + " " + got.texts[2] + " " +
                               got.texts[3] + " " + got.texts[4] + " " + got.texts[5];
    ASSERT_TRUE(std::regex_match(joined, decimal_rule)) << text << " -> " << joined;
    double ra_error = std::fabs(RaSeconds(got.texts) - std::strtod(text, nullptr) * 240);
    ra_error = std::min(ra_error, std::fabs(ra_error - 86400));
    EXPECT_LE(ra_error, 0.005 + 1e-6) << text;
    EXPECT_LE(std::fabs(DecSeconds(got.texts) - std::round(dec * 1e7) / 1e7 * 3600), 0.05 + 1e-6)
        << text;

    // Sexagesimal: the digits come back exactly, whatever the marks.
    const long cs = std::lround(ra * 24000) % 8640000, ts = std::lround(std::fabs(dec) * 36000);
    char h[24], m[24], s[24], d[24], dm[24], ds[24];
    std::snprintf(h, sizeof h, "%02ld", cs / 360000);
    std::snprintf(m, sizeof m, "%02ld", cs / 6000 % 60);
    std::snprintf(s, sizeof s, "%02ld.%02ld", cs / 100 % 60, cs % 100);
    std::snprintf(d, sizeof d, "%c%02ld", dec < 0 ? '-' : '+', ts / 36000);
    std::snprintf(dm, sizeof dm, "%02ld", ts / 600 % 60);
    std::snprintf(ds, sizeof ds, "%02ld.%ld", ts / 10 % 60, ts % 10);
    const char* forms[] = {"%s %s %s %s %s %s", "%s:%s:%s %s:%s:%s",
                           "%sh%sm%ss %sd%sm%ss", "%s\u02b0 %s\u1d50 %s\u02e2\n%s\u00b0 %s\u2032 %s\u2033"};
    const char* form = forms[n % 4];
    std::snprintf(text, sizeof text, form, h, m, s, d, dm, ds);
    got = ReadPositionText(text);
    ASSERT_EQ(got.problem, "") << text;
    EXPECT_EQ(got.texts, (std::array<std::string, 6>{h, m, s, d, dm, ds})) << text;
  }
}

}  // namespace
}  // namespace nocturo
