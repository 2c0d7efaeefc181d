#pragma once

#include <string>
#include <string_view>

namespace tv {

// The web engine's switches (as QTWEBENGINE_CHROMIUM_FLAGS holds them: separated by blanks) with
// `feature` among the disabled features. An existing `--disable-features=` list gets it added, so
// that the features it names stay disabled: the engine reads one such switch only.
std::string with_disabled_feature(std::string_view flags, std::string_view feature);

// Whether the switches hold `name` (such as "--disable-gpu"), alone or with a value after "=".
bool has_switch(std::string_view flags, std::string_view name);

}  // namespace tv
