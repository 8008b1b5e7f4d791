/*
 * Turns a failed attempt to open a window into a NoDisplay whose text names a likely cause.
 * NoDisplayFound and NoWindowOn ask the probes in turn: a probe passes by returning an empty
 * string, the first with something to say supplies the reason, and SDL's own words are the
 * fallback. The X probes open connections of their own and hold stderr meanwhile, so Xlib's
 * complaints either join the message or are dropped. LostXDisplayReport covers a connection that
 * breaks later, through a pointer it shares with the Xlib error handler.
 */
#include "hosts/window/display_diagnosis.h"

#include <SDL_stdinc.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <sys/resource.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "hosts/files/shell_quoted.h"
#include "hosts/window/held_stderr.h"

namespace narrowfont {
namespace {

// Measured: the window opens with a limit of 7 (the three standard streams, the X connection,
// two while stderr is held during the probing, one for the graphics libraries) and fails at 6.
// A little room above that.
constexpr rlim_t kDescriptorsForAWindow = 16;

// Empty for an unset and for an empty DISPLAY alike; WhyTheXDisplayFails and NoDisplayFound take
// that as no X display to ask about.
std::string DisplayName() {
  const char* name = std::getenv("DISPLAY");
  return name != nullptr && *name != '\0' ? ShellQuoted(name, Quotes::kWhenNeeded) : "";
}

// Xlib's lines, joined, without their line ends.
std::string OneLine(const std::string& text) {
  std::string line;
  for (const char c : text) {
    // A run of line ends gives one space, and leading ones give none: "a\r\n\nb" becomes "a b".
    if (c == '\n' || c == '\r') {
      if (!line.empty() && line.back() != ' ') line += ' ';
    } else {
      line += c;
    }
  }
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}

std::string VisualClassName(int visual_class) {
  switch (visual_class) {
    case StaticGray:
      return "StaticGray";
    case GrayScale:
      return "GrayScale";
    case StaticColor:
      return "StaticColor";
    case PseudoColor:
      return "PseudoColor";
    case DirectColor:
      return "DirectColor";
    default:
      return "TrueColor";
  }
}

// Xlib hands its handler nothing but the display, so the notice has to be reached through a
// variable. It is set only while a LostXDisplayReport is installed.
const Notice* lost_display_notice = nullptr;

int ReportLostDisplay(Display* display) {
  // Saved first, since building the strings below may change errno.
  const int cause = errno;
  const std::string reason = cause != 0 && cause != EAGAIN
                                 ? std::strerror(cause)
                                 : std::string("the server closed the connection");
  if (lost_display_notice != nullptr) {
    (*lost_display_notice)("lost the X display " + std::string(DisplayString(display)) + " (" +
                           reason + ")");
  }
  // Xlib ends the program with status 1 when this returns.
  return 0;
}

std::string EnvironmentOrUnset(const char* name) {
  const char* value = SDL_getenv(name);
  return value != nullptr && *value != '\0' ? ShellQuoted(value, Quotes::kWhenNeeded) : "unset";
}

// Whether SDL_VIDEODRIVER, a list of names separated by commas, names `driver`.
bool AskedForByName(std::string_view driver) {
  const char* asked = SDL_getenv("SDL_VIDEODRIVER");
  // Built by appending: GCC 12 warns falsely about "," + std::string(...).
  std::string names(1, ',');
  // Commas at both ends make only whole names match: "wayland,x11" becomes ",wayland,x11,", which
  // contains ",x11," but not ",x1,".
  names.append(asked != nullptr ? asked : "").append(1, ',');
  std::string name(1, ',');
  name.append(driver).append(1, ',');
  return SDL_strcasestr(names.c_str(), name.c_str()) != nullptr;
}

// Whether SDL may have tried X11, as SDL_VIDEODRIVER allows.
bool MayUseX11() {
  const char* asked = SDL_getenv("SDL_VIDEODRIVER");
  // Unset or empty leaves the choice to SDL, which may then have tried X11 too.
  return asked == nullptr || *asked == '\0' || AskedForByName("x11");
}

}  // namespace

std::string WhyTheXDisplayFails() {
  const std::string name = DisplayName();
  if (name.empty()) return "";
  HeldStderr xlib_says;
  // Cleared so that an error left from earlier calls is not reported as the cause of this failure.
  errno = 0;
  Display* display = XOpenDisplay(nullptr);
  // Read at once, because the second open and the reading of the held text may overwrite it.
  const int cause = errno;
  // SDL holds a second connection beside the window's: a server one client short of its limit
  // lets the first in and refuses the second.
  Display* second = display != nullptr ? XOpenDisplay(nullptr) : nullptr;
  // Taken after both attempts, so it holds what Xlib said about either; it also puts stderr back.
  const std::string said = OneLine(xlib_says.Take());
  if (second != nullptr) XCloseDisplay(second);
  if (display != nullptr) {
    XCloseDisplay(display);
    if (second != nullptr) return "";
    return "the X display " + name + " refused the window's second connection" +
           (said.empty() ? std::string() : ": " + said);
  }
  if (!said.empty()) return "the X display " + name + " refused the connection: " + said;
  // With errno still 0 there is no system reason to add, and strerror would describe success.
  if (cause == 0) return "cannot connect to the X display " + name;
  return "cannot connect to the X display " + name + ": " + std::strerror(cause);
}

std::string WhyNoRendererOnX() {
  HeldStderr quiet;
  Display* display = XOpenDisplay(nullptr);
  // Left to its destructor, the holder would pass Xlib's text on to stderr.
  quiet.Discard();
  if (display == nullptr) return "";
  const int screen = DefaultScreen(display);
  const Visual* visual = DefaultVisual(display, screen);
  const int depth = DefaultDepth(display, screen);
  // Copied out now, because the visual belongs to the display and is gone after XCloseDisplay.
  const int visual_class = visual->c_class;
  XCloseDisplay(display);
  if (visual_class == TrueColor) return "";
  return "no renderer works on the X display " + DisplayName() + ": its screen is " +
         std::to_string(depth) + "-bit " + VisualClassName(visual_class) +
         ", and the window needs a TrueColor screen (24-bit colour)";
}

std::string WhenDescriptorsRanShort() {
  rlimit limit{};
  // A limit that cannot be read counts as no shortage. A limit of 15 is reported, 16 is not.
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= kDescriptorsForAWindow) {
    return "";
  }
  return "too few file descriptors: at most " + std::to_string(limit.rlim_cur) +
         " files may be open at once (ulimit -n), and opening the window takes more (" +
         std::to_string(kDescriptorsForAWindow) + " are plenty)";
}

bool IsWindowlessDriver(std::string_view driver) {
  for (const std::string_view windowless : {"dummy", "offscreen", "evdev"}) {
    // The sizes are compared first because a string_view need not end in a null; they also keep a
    // longer name that merely starts with "dummy" from matching.
    if (driver.size() == windowless.size() &&
        strncasecmp(driver.data(), windowless.data(), driver.size()) == 0) {
      return true;
    }
  }
  return false;
}

LostXDisplayReport::LostXDisplayReport(const Notice& notice) {
  // Keeps the address, not a copy, so the notice must outlive this object. It is set before the
  // handler goes in, and the destructor undoes the two in reverse, so the handler finds a notice
  // whenever it is installed.
  lost_display_notice = &notice;
  previous_ = XSetIOErrorHandler(ReportLostDisplay);
}

LostXDisplayReport::~LostXDisplayReport() {
  XSetIOErrorHandler(previous_);
  lost_display_notice = nullptr;
}

NoDisplay NoDisplayBecause(std::string_view reason) {
  const std::string where = std::string("DISPLAY ") + EnvironmentOrUnset("DISPLAY") +
                            ", WAYLAND_DISPLAY " + EnvironmentOrUnset("WAYLAND_DISPLAY");
  const char* asked = SDL_getenv("SDL_VIDEODRIVER");
  if (asked != nullptr && *asked != '\0') {
    return NoDisplay(std::string(reason) + " (SDL_VIDEODRIVER " +
                     ShellQuoted(asked, Quotes::kWhenNeeded) + " found no display; " + where +
                     "; unset SDL_VIDEODRIVER to let SDL choose, or start what it names)");
  }
  return NoDisplay(std::string(reason) + " (" + where +
                   "; set one of them to a running desktop session)");
}

NoDisplay NoDisplayFound(const std::string& passed_over, const std::string& sdl_reason) {
  // Asked first, because a shortage of descriptors can also make the X probe fail, and its message
  // would then blame the display.
  std::string why = WhenDescriptorsRanShort();
  if (why.empty() && MayUseX11()) why = WhyTheXDisplayFails();
  // SDL's words when the X server has no monitor switched on: there is a display, but no screen
  // on it for a window.
  if (why.empty() && MayUseX11() && !DisplayName().empty() &&
      sdl_reason.find("No available displays") != std::string::npos) {
    why = "the X display " + DisplayName() +
          " has no monitor switched on, so there is no screen for the window (xrandr --auto "
          "switches the connected ones on)";
  }
  if (!why.empty()) return NoDisplay(passed_over + why);
  return NoDisplayBecause(passed_over + sdl_reason);
}

NoDisplay NoWindowOn(const char* driver, const std::string& sdl_reason) {
  std::string why = WhenDescriptorsRanShort();
  // The X probe says something only about a window SDL tried to open through X11; for another
  // driver its answer would be beside the point.
  if (why.empty() && driver != nullptr && SDL_strcasecmp(driver, "x11") == 0) {
    why = WhyNoRendererOnX();
  }
  if (why.empty()) why = "no renderer works on this display: " + sdl_reason;
  return NoDisplay(why);
}

bool IsUnwantedInvisibleDriver(std::string_view driver) {
  return IsWindowlessDriver(driver) && !AskedForByName(driver);
}

}  // namespace narrowfont
