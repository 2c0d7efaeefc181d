#include "support/engine_flags.h"

#include <gtest/gtest.h>

namespace tv {
namespace {

TEST(EngineFlags, AddsADisabledFeatureAndKeepsTheOthers) {
  struct Case {
    const char* flags;
    const char* expected;
  };
  const Case cases[] = {
      {"", "--disable-features=Parking"},
      {"--disable-gpu", "--disable-gpu --disable-features=Parking"},
      {"  --disable-gpu   --no-sandbox ", "--disable-gpu --no-sandbox --disable-features=Parking"},
      {"--disable-features=A,B --disable-gpu", "--disable-features=A,B,Parking --disable-gpu"},
      {"--disable-features=", "--disable-features=Parking"},
      {"--disable-features=A,Parking", "--disable-features=A,Parking"},
      {"--disable-features=ParkingLot", "--disable-features=ParkingLot,Parking"},
      {"--enable-features=Parking", "--enable-features=Parking --disable-features=Parking"},
  };
  for (const auto& c : cases) EXPECT_EQ(with_disabled_feature(c.flags, "Parking"), c.expected) << c.flags;
}

TEST(EngineFlags, FindsASwitchByItsWholeName) {
  struct Case {
    const char* flags;
    bool found;
  };
  const Case cases[] = {
      {"", false},
      {"--disable-gpu", true},
      {"  --no-sandbox   --disable-gpu ", true},
      {"--disable-gpu=1", true},
      {"--disable-gpu-compositing", false},
      {"--disable-features=--disable-gpu", false},
      {"disable-gpu", false},
  };
  for (const auto& c : cases) EXPECT_EQ(has_switch(c.flags, "--disable-gpu"), c.found) << c.flags;
}

}  // namespace
}  // namespace tv
