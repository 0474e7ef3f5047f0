// libFuzzer entry for one application's data-file reader; the profile is
// chosen at build time (KORVEDA_FUZZ_PROFILE).
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "apps/suite_apps.h"
#include "file_round_trip.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string failure =
      korveda::fuzz::CheckRoundTrip(korveda::KORVEDA_FUZZ_PROFILE(), {reinterpret_cast<const char*>(data), size});
  if (!failure.empty()) {
    std::fprintf(stderr, "round trip: %s\n", failure.c_str());
    std::abort();
  }
  return 0;
}
