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

}  // namespace
}  // namespace tv
