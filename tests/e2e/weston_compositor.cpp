/*
 * Runs weston as a child process for a test, waits until it answers as a Wayland server, and reads
 * its output back as pixels. The constructor prepares a private runtime directory, starts weston
 * and polls the socket as a client until the registry's globals arrive, and only then sets the
 * ready flag. Clients find the compositor through the environment handed out here, and the
 * screenshot tool is started with that same environment. Failures to start or to take a picture
 * come back as a false flag or an empty optional, with weston's log kept for the test's message.
 */
#include "e2e/weston_compositor.h"

#include <png.h>
#include <unistd.h>
#include <wayland-client.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

namespace narrowfont::testing {
namespace {

using namespace std::chrono_literals;

constexpr auto kStartLimit = 10s;
constexpr auto kScreenshotLimit = std::chrono::milliseconds(10000);

// Called once for each global while Globals() waits in its round trip; `data` is that function's
// local vector.
void NoteGlobal(void* data, wl_registry*, std::uint32_t, const char* interface, std::uint32_t) {
  static_cast<std::vector<std::string>*>(data)->emplace_back(interface);
}
void IgnoreRemoval(void*, wl_registry*, std::uint32_t) {}
const wl_registry_listener kListener{NoteGlobal, IgnoreRemoval};

// The registry's globals once the compositor answers a round trip on `socket`; empty before.
std::optional<std::vector<std::string>> Globals(const std::filesystem::path& socket) {
  wl_display* display = wl_display_connect(socket.c_str());
  if (display == nullptr) return std::nullopt;
  std::vector<std::string> globals;
  wl_registry* registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &kListener, &globals);
  // The server sends the globals before it answers the round trip's sync, so the list is complete
  // when this returns. A negative result means the connection failed.
  const bool answered = wl_display_roundtrip(display) >= 0;
  wl_registry_destroy(registry);
  wl_display_disconnect(display);
  if (!answered) return std::nullopt;
  return globals;
}

std::optional<ScreenPicture> ReadRgbPng(const std::filesystem::path& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return std::nullopt;
  image.format = PNG_FORMAT_RGB;
  // The size macro computes from the format, so the format must be set before this.
  std::vector<png_byte> bytes(PNG_IMAGE_SIZE(image));
  if (png_image_finish_read(&image, nullptr, bytes.data(), 0, nullptr) == 0) {
    png_image_free(&image);
    return std::nullopt;
  }
  ScreenPicture picture;
  picture.width = static_cast<int>(image.width);
  picture.height = static_cast<int>(image.height);
  picture.pixels.reserve(bytes.size() / 3);
  // Stride 0 above means rows without padding, so one walk in steps of three crosses row ends.
  // Bytes 12, 34, 56 (hex) become 0x123456.
  for (std::size_t i = 0; i + 2 < bytes.size(); i += 3) {
    picture.pixels.push_back((std::uint32_t{bytes[i]} << 16) | (std::uint32_t{bytes[i + 1]} << 8) |
                             bytes[i + 2]);
  }
  return picture;
}

}  // namespace

WestonCompositor::WestonCompositor(const std::filesystem::path& directory, Backend backend,
                                   const std::string& x_display, WestonOutput output)
    : directory_(directory), runtime_(directory / "runtime") {
  std::filesystem::create_directories(runtime_);
  // libwayland refuses a runtime directory that others may enter.
  std::filesystem::permissions(runtime_, std::filesystem::perms::owner_all);
  socket_name_ = "narrowfont-test-" + std::to_string(getpid());
  Launch launch;
  // An output of 1600x1200 at scale 2 is asked for as --width=800 --height=600 --scale=2. The
  // division drops remainders, so sizes should be multiples of the scale.
  launch.arguments = {
      "weston",
      backend == Backend::kHeadless ? "--backend=headless-backend.so" : "--backend=x11-backend.so",
      "--shell=kiosk-shell.so", "--socket=" + socket_name_, "--idle-time=0",
      // Drawn by the CPU, as the test machine has no GPU to speak of.
      "--use-pixman", "--debug",
      // Weston counts the output's size in its own pixels, the device pixels over the scale.
      "--width=" + std::to_string(output.width / output.scale),
      "--height=" + std::to_string(output.height / output.scale),
      "--scale=" + std::to_string(output.scale)};
  launch.environment = {{"XDG_RUNTIME_DIR", runtime_.string()}};
  launch.unset = {"WAYLAND_DISPLAY", "WAYLAND_SOCKET"};
  if (backend == Backend::kX11) {
    launch.environment.emplace_back("DISPLAY", x_display);
  } else {
    launch.unset.push_back("DISPLAY");
  }
  launch.output = directory / "weston.log";
  weston_ = std::make_unique<ChildProcess>(launch);
  if (!weston_->started()) return;
  std::optional<std::vector<std::string>> globals;
  const auto deadline = std::chrono::steady_clock::now() + kStartLimit;
  // Probes before looking at the process or the clock, so at least one attempt is made; a weston
  // that exits early ends the wait without using up the limit.
  while (!(globals = Globals(runtime_ / socket_name_)) && weston_->Running() &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(50ms);
  }
  if (!globals) return;
  globals_ = *globals;
  ready_ = true;
}

// The socket name is relative, and libwayland looks it up in XDG_RUNTIME_DIR, so a client needs
// both.
std::vector<std::pair<std::string, std::string>> WestonCompositor::ClientEnvironment() const {
  return {{"XDG_RUNTIME_DIR", runtime_.string()}, {"WAYLAND_DISPLAY", socket_name_}};
}

std::string WestonCompositor::Log() const {
  std::ifstream log(directory_ / "weston.log", std::ios::binary);
  return {std::istreambuf_iterator<char>(log), std::istreambuf_iterator<char>()};
}

std::optional<ScreenPicture> WestonCompositor::Screenshot() {
  // The screenshooter names its file by the time, in its working directory: one of its own.
  const auto shots = directory_ / ("screenshot-" + std::to_string(++shots_));
  std::filesystem::create_directories(shots);
  Launch launch;
  launch.arguments = {"weston-screenshooter"};
  launch.environment = ClientEnvironment();
  launch.unset = {"WAYLAND_SOCKET"};
  launch.directory = shots;
  launch.output = directory_ / "screenshooter.log";
  if (!RunTool(launch, kScreenshotLimit)) return std::nullopt;
  // The directory is new for each call, so a PNG found here belongs to this shot and not an
  // earlier one.
  for (const auto& entry : std::filesystem::directory_iterator(shots)) {
    if (entry.path().extension() == ".png") return ReadRgbPng(entry.path());
  }
  return std::nullopt;
}

}  // namespace narrowfont::testing
