#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "e2e/child_process.h"

namespace narrowfont::testing {

// An Xvfb of the test's own, 1280x1024 at 24 bits, on the first display of :60 to :69 that no
// other server holds, so that tests running side by side never share or disturb a screen.
class VirtualXServer {
 public:
  // The server's own messages go to `log`.
  explicit VirtualXServer(const std::filesystem::path& log);

  bool ready() const { return server_ != nullptr; }
  const std::string& display_name() const { return display_name_; }  // ":60" and so on

 private:
  std::unique_ptr<ChildProcess> server_;
  std::string display_name_;
};

}  // namespace narrowfont::testing
