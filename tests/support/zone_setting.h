#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>

namespace narrowfont::testing {

// Puts the C library into a zone for one test and back into the caller's afterwards.
class ZoneSetting {
 public:
  ZoneSetting() {
    const char* saved = std::getenv("TZ");
    had_zone_ = saved != nullptr;
    if (had_zone_) saved_ = saved;
  }
  ~ZoneSetting() {
    if (had_zone_)
      setenv("TZ", saved_.c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }
  ZoneSetting(const ZoneSetting&) = delete;
  ZoneSetting& operator=(const ZoneSetting&) = delete;

  // A zone from the zone data, such as "Europe/Berlin". The C library takes an unknown zone for
  // UTC without a word, so a missing zone file would pass for a wrong clock.
  static void Use(const std::string& zone) {
    ASSERT_TRUE(std::filesystem::exists("/usr/share/zoneinfo/" + zone))
        << zone << ": no zone data (Debian package tzdata)";
    UseRule(zone);
  }

  // A zone written out as its offset and name, such as "XYZ-5", which needs no zone data.
  static void UseRule(const std::string& rule) {
    setenv("TZ", rule.c_str(), 1);
    tzset();
  }

 private:
  bool had_zone_ = false;
  std::string saved_;
};

}  // namespace narrowfont::testing
