#pragma once

#include <string>

#include "expected.h"

namespace tv {

// What `show_window` asks of the window it was called from.
class WindowService {
 public:
  virtual ~WindowService() = default;
  virtual Status show() = 0;
  virtual Status focus() = 0;
};

// Shows and focuses the window; fails with "Failed to show window: …" or "Failed to focus window: …".
Status show_window(WindowService& window);

}  // namespace tv
