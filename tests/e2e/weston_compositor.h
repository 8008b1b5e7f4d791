#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "x_server/child_process.h"
#include "x_server/x_connection.h"

namespace narrowfont::testing {

// Weston's one output, in device pixels, and the scale it tells clients.
struct WestonOutput {
  int width = 1024;
  int height = 768;
  int scale = 1;
};

// A weston of the test's own on a private socket in a runtime directory of its own, with the
// kiosk shell, which shows each window full size and undecorated. Started with --debug, so that
// weston-screenshooter may read its output back.
class WestonCompositor {
 public:
  enum class Backend {
    kHeadless,  // no output anyone sees, and no input seat at all
    kX11,       // a window in the X server `x_display`, whose keyboard and pointer are its seat
  };

  // The compositor's own messages go to `directory`/weston.log; its socket lies in
  // `directory`/runtime.
  WestonCompositor(const std::filesystem::path& directory, Backend backend,
                   const std::string& x_display = "", WestonOutput output = {});

  // True once a client's round trip through the socket has been answered.
  bool ready() const { return ready_; }
  const std::string& socket_name() const { return socket_name_; }
  const std::filesystem::path& runtime_directory() const { return runtime_; }
  // The globals its registry offers ("wl_seat", "xdg_wm_base", ...), read when it became ready.
  const std::vector<std::string>& globals() const { return globals_; }
  // What a client needs to find it.
  std::vector<std::pair<std::string, std::string>> ClientEnvironment() const;
  std::string Log() const;

  // The compositor's output as weston-screenshooter reads it, 0xRRGGBB per pixel; empty when it
  // could not be read.
  std::optional<ScreenPicture> Screenshot();

 private:
  std::filesystem::path directory_;
  std::filesystem::path runtime_;
  std::string socket_name_;
  std::unique_ptr<ChildProcess> weston_;
  std::vector<std::string> globals_;
  bool ready_ = false;
  int shots_ = 0;
};

}  // namespace narrowfont::testing
