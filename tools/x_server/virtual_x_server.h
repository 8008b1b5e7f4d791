#pragma once

#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "x_server/child_process.h"

namespace narrowfont::testing {

// Display numbers a group of tests may take, so that groups running at once never meet.
struct DisplayRange {
  int first = 0;
  int last = 0;
};
inline constexpr DisplayRange kEndToEndDisplays{60, 69};
// Wide, as many fault tests hold a server of their own at once. (70-89 are the benchmarks' and the
// package check's, 100-109 the soak's.)
inline constexpr DisplayRange kFaultDisplays{110, 149};

// An Xvfb of the test's own, 1280x1024 at 24 bits unless asked otherwise, on the first display of
// `range` that no other server holds, so that tests running side by side never share or disturb a
// screen. When every display is taken it keeps trying for a while, as tests end and free theirs.
class VirtualXServer {
 public:
  // The server's own messages go to `log`. `screen` is Xvfb's WIDTHxHEIGHTxDEPTH; `options` go
  // to Xvfb as they stand (-auth FILE, ...).
  explicit VirtualXServer(const std::filesystem::path& log, DisplayRange range = kEndToEndDisplays,
                          const std::string& screen = kStandardScreen,
                          const std::vector<std::string>& options = {});
  static constexpr const char* kStandardScreen = "1280x1024x24";

  bool ready() const { return server_ != nullptr && server_->Running(); }
  const std::string& display_name() const { return display_name_; }  // ":60" and so on

  // Sends the server `signal_number` and waits until it has gone; true if it has.
  bool Kill(int signal_number);
  // Stops the server where it stands, as a frozen session or a stalled link leaves a display:
  // its connections stay open and nothing answers. A frozen server is thawed before it goes.
  bool Freeze();
  bool Thaw();
  ~VirtualXServer();

 private:
  bool StartOn(int display, const std::filesystem::path& log, const std::string& screen,
               const std::vector<std::string>& options);

  struct SocketFile {
    std::string path;
    ino_t inode = 0;
  };

  std::unique_ptr<ChildProcess> server_;
  std::string display_name_;
  std::optional<SocketFile> socket_file_;
  bool frozen_ = false;
};

// A display number of `range` that no server can take while this lives, and where a client is
// refused at once: it holds the display's socket name, bound but never listening. Every X server
// of Debian binds that name (Xvfb started with -displayfd takes no lock file, so the name is what
// keeps two servers apart). For a program pointed at a display that nobody serves. When every
// display of the range is taken it keeps trying for a while, as a server does.
class UnservedDisplay {
 public:
  explicit UnservedDisplay(DisplayRange range = kFaultDisplays);
  UnservedDisplay(const UnservedDisplay&) = delete;
  UnservedDisplay& operator=(const UnservedDisplay&) = delete;
  ~UnservedDisplay();

  bool held() const { return socket_ >= 0; }
  const std::string& display_name() const { return display_name_; }

 private:
  bool HoldOn(int display);

  int socket_ = -1;
  std::string display_name_;
};

}  // namespace narrowfont::testing
