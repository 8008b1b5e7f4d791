#include "platform/window/window_front_end.h"

#include <SDL.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>

#include "platform/picture/ega_png.h"
#include "platform/picture/screenshot.h"
#include "platform/screen/screen.h"
#include "platform/window/address_space.h"
#include "platform/window/display_diagnosis.h"
#include "platform/window/held_stderr.h"
#include "platform/window/wayland_probe.h"

namespace narrowfont {
namespace {

// Long enough to give the CPU back, short enough for a poll loop that keeps a clock.
constexpr Uint32 kIdleWaitMs = 1;
// How long an idle window on X11 may go without letting SDL read the X connection itself: events
// that an X reply's read took into the client library's queue show only to SDL.
constexpr Uint64 kFullPumpMs = 8;
constexpr Uint32 kWindowFlags = SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
constexpr int kMonitorWidth = 640;
constexpr int kMonitorHeight = 480;
constexpr const char* kTitle = "narrowfont";
// Long enough to read a file name, short enough not to stay in the way.
constexpr auto kSavedTitleTime = std::chrono::seconds(3);

int CeilDiv(int value, int divisor) { return (value + divisor - 1) / divisor; }

const char* EnvironmentOrUnset(const char* name) {
  const char* value = SDL_getenv(name);
  return value != nullptr && *value != '\0' ? value : "unset";
}

// Names what the user can change: SDL_VIDEODRIVER first when it was set, since then it alone
// chose where SDL looked, whatever DISPLAY and WAYLAND_DISPLAY say.
NoDisplay NoDisplayBecause(std::string_view reason) {
  const std::string where = std::string("DISPLAY ") + EnvironmentOrUnset("DISPLAY") +
                            ", WAYLAND_DISPLAY " + EnvironmentOrUnset("WAYLAND_DISPLAY");
  const char* asked = SDL_getenv("SDL_VIDEODRIVER");
  if (asked != nullptr && *asked != '\0') {
    return NoDisplay(std::string(reason) + " (SDL_VIDEODRIVER " + asked + " found no display; " +
                     where + "; unset SDL_VIDEODRIVER to let SDL choose, or start what it names)");
  }
  return NoDisplay(std::string(reason) + " (" + where +
                   "; set one of them to a running desktop session)");
}

// Whole factors for one direction of the integer mode: of the candidates nearest `ideal`, the
// one whose ratio to it is closest to 1, within 1..`largest`.
int NearestFactor(double ideal, int largest) {
  const int below = std::clamp(static_cast<int>(ideal), 1, largest);
  const int above = std::clamp(below + 1, 1, largest);
  return ideal / below <= above / ideal ? below : above;
}

// Whether SDL_VIDEODRIVER, a list of names separated by commas, names `driver`.
bool AskedForByName(std::string_view driver) {
  const char* asked = SDL_getenv("SDL_VIDEODRIVER");
  // Built by appending: GCC 12 warns falsely about "," + std::string(...).
  std::string names(1, ',');
  names.append(asked != nullptr ? asked : "").append(1, ',');
  std::string name(1, ',');
  name.append(driver).append(1, ',');
  return SDL_strcasestr(names.c_str(), name.c_str()) != nullptr;
}

// Whether SDL may have tried X11, as SDL_VIDEODRIVER allows.
bool MayUseX11() {
  const char* asked = SDL_getenv("SDL_VIDEODRIVER");
  return asked == nullptr || *asked == '\0' || AskedForByName("x11");
}

// SDL has found no display: the reason that points the right way, if one is known; else the
// general one, which asks for a display.
NoDisplay NoDisplayFound(const std::string& passed_over, const std::string& sdl_reason) {
  std::string why = WhenDescriptorsRanShort();
  if (why.empty() && MayUseX11()) why = WhyTheXDisplayFails();
  if (!why.empty()) return NoDisplay(passed_over + why);
  return NoDisplayBecause(passed_over + sdl_reason);
}

// The display answered, but the window could not be made or drawn in.
NoDisplay NoWindowOn(const char* driver, const std::string& sdl_reason) {
  std::string why = WhenDescriptorsRanShort();
  if (why.empty() && driver != nullptr && SDL_strcasecmp(driver, "x11") == 0) {
    why = WhyNoRendererOnX();
  }
  if (why.empty()) why = "no renderer works on this display: " + sdl_reason;
  return NoDisplay(why);
}

// Debian's SDL falls back to drivers that draw nowhere when no display answers, and the clock
// would then wait for ever for a key that cannot come. They count only when asked for by name.
bool IsUnwantedInvisibleDriver(std::string_view driver) {
  return IsWindowlessDriver(driver) && !AskedForByName(driver);
}

// The keys SDL numbers in runs as the PC keyboard names them: the letters, the digit row, the
// function keys and the keypad's 1 to 9.
struct KeyRun {
  SDL_Scancode first;
  PcKey first_key;
  int count;
};
constexpr KeyRun kKeyRuns[] = {
    {SDL_SCANCODE_A, PcKey::kA, 26},         {SDL_SCANCODE_1, PcKey::kDigit1, 10},
    {SDL_SCANCODE_F1, PcKey::kF1, 12},       {SDL_SCANCODE_F13, PcKey::kF13, 12},
    {SDL_SCANCODE_KP_1, PcKey::kNumpad1, 9},
};

// clang-format off
constexpr std::pair<SDL_Scancode, PcKey> kKeys[] = {
    {SDL_SCANCODE_ESCAPE, PcKey::kEscape},
    {SDL_SCANCODE_MINUS, PcKey::kMinus}, {SDL_SCANCODE_EQUALS, PcKey::kEqual},
    {SDL_SCANCODE_BACKSPACE, PcKey::kBackspace}, {SDL_SCANCODE_TAB, PcKey::kTab},
    {SDL_SCANCODE_LEFTBRACKET, PcKey::kBracketLeft},
    {SDL_SCANCODE_RIGHTBRACKET, PcKey::kBracketRight}, {SDL_SCANCODE_RETURN, PcKey::kEnter},
    {SDL_SCANCODE_SEMICOLON, PcKey::kSemicolon}, {SDL_SCANCODE_APOSTROPHE, PcKey::kQuote},
    {SDL_SCANCODE_GRAVE, PcKey::kBackquote}, {SDL_SCANCODE_BACKSLASH, PcKey::kBackslash},
    {SDL_SCANCODE_NONUSHASH, PcKey::kBackslash},
    {SDL_SCANCODE_NONUSBACKSLASH, PcKey::kIntlBackslash},
    {SDL_SCANCODE_COMMA, PcKey::kComma}, {SDL_SCANCODE_PERIOD, PcKey::kPeriod},
    {SDL_SCANCODE_SLASH, PcKey::kSlash}, {SDL_SCANCODE_SPACE, PcKey::kSpace},
    {SDL_SCANCODE_INTERNATIONAL1, PcKey::kIntlRo}, {SDL_SCANCODE_INTERNATIONAL2, PcKey::kKanaMode},
    {SDL_SCANCODE_INTERNATIONAL3, PcKey::kIntlYen}, {SDL_SCANCODE_INTERNATIONAL4, PcKey::kConvert},
    {SDL_SCANCODE_INTERNATIONAL5, PcKey::kNonConvert},
    {SDL_SCANCODE_INSERT, PcKey::kInsert}, {SDL_SCANCODE_DELETE, PcKey::kDelete},
    {SDL_SCANCODE_HOME, PcKey::kHome}, {SDL_SCANCODE_END, PcKey::kEnd},
    {SDL_SCANCODE_PAGEUP, PcKey::kPageUp}, {SDL_SCANCODE_PAGEDOWN, PcKey::kPageDown},
    {SDL_SCANCODE_UP, PcKey::kArrowUp}, {SDL_SCANCODE_DOWN, PcKey::kArrowDown},
    {SDL_SCANCODE_LEFT, PcKey::kArrowLeft}, {SDL_SCANCODE_RIGHT, PcKey::kArrowRight},
    {SDL_SCANCODE_KP_0, PcKey::kNumpad0},
    {SDL_SCANCODE_KP_PERIOD, PcKey::kNumpadDecimal}, {SDL_SCANCODE_KP_ENTER, PcKey::kNumpadEnter},
    {SDL_SCANCODE_KP_PLUS, PcKey::kNumpadAdd}, {SDL_SCANCODE_KP_MINUS, PcKey::kNumpadSubtract},
    {SDL_SCANCODE_KP_MULTIPLY, PcKey::kNumpadMultiply},
    {SDL_SCANCODE_KP_DIVIDE, PcKey::kNumpadDivide},
    {SDL_SCANCODE_PRINTSCREEN, PcKey::kPrintScreen}, {SDL_SCANCODE_PAUSE, PcKey::kPause},
    {SDL_SCANCODE_APPLICATION, PcKey::kContextMenu}, {SDL_SCANCODE_MENU, PcKey::kContextMenu},
    {SDL_SCANCODE_LSHIFT, PcKey::kShiftLeft}, {SDL_SCANCODE_RSHIFT, PcKey::kShiftRight},
    {SDL_SCANCODE_LCTRL, PcKey::kControlLeft}, {SDL_SCANCODE_RCTRL, PcKey::kControlRight},
    {SDL_SCANCODE_LALT, PcKey::kAltLeft}, {SDL_SCANCODE_RALT, PcKey::kAltRight},
    {SDL_SCANCODE_MODE, PcKey::kAltGraph}, {SDL_SCANCODE_LGUI, PcKey::kMetaLeft},
    {SDL_SCANCODE_RGUI, PcKey::kMetaRight}, {SDL_SCANCODE_CAPSLOCK, PcKey::kCapsLock},
    {SDL_SCANCODE_NUMLOCKCLEAR, PcKey::kNumLock}, {SDL_SCANCODE_SCROLLLOCK, PcKey::kScrollLock},
    {SDL_SCANCODE_MUTE, PcKey::kAudioVolumeMute}, {SDL_SCANCODE_AUDIOMUTE, PcKey::kAudioVolumeMute},
    {SDL_SCANCODE_VOLUMEDOWN, PcKey::kAudioVolumeDown},
    {SDL_SCANCODE_VOLUMEUP, PcKey::kAudioVolumeUp},
    {SDL_SCANCODE_AUDIOPLAY, PcKey::kMediaPlayPause}, {SDL_SCANCODE_AUDIOSTOP, PcKey::kMediaStop},
    {SDL_SCANCODE_AUDIONEXT, PcKey::kMediaTrackNext},
    {SDL_SCANCODE_AUDIOPREV, PcKey::kMediaTrackPrevious},
    {SDL_SCANCODE_MEDIASELECT, PcKey::kMediaSelect}, {SDL_SCANCODE_AC_SEARCH, PcKey::kBrowserSearch},
    {SDL_SCANCODE_AC_HOME, PcKey::kBrowserHome}, {SDL_SCANCODE_WWW, PcKey::kBrowserHome},
    {SDL_SCANCODE_AC_BACK, PcKey::kBrowserBack}, {SDL_SCANCODE_AC_FORWARD, PcKey::kBrowserForward},
    {SDL_SCANCODE_AC_STOP, PcKey::kBrowserStop}, {SDL_SCANCODE_AC_REFRESH, PcKey::kBrowserRefresh},
    {SDL_SCANCODE_AC_BOOKMARKS, PcKey::kBrowserFavorites}, {SDL_SCANCODE_MAIL, PcKey::kLaunchMail},
    {SDL_SCANCODE_COMPUTER, PcKey::kLaunchApp1}, {SDL_SCANCODE_CALCULATOR, PcKey::kLaunchApp2},
    {SDL_SCANCODE_POWER, PcKey::kPower}, {SDL_SCANCODE_SLEEP, PcKey::kSleep},
};
// clang-format on

// The table by SDL key position, so a press finds its PC key with one index.
constexpr std::array<PcKey, SDL_NUM_SCANCODES> kPcKeyAt = [] {
  std::array<PcKey, SDL_NUM_SCANCODES> at{};
  at.fill(PcKey::kOther);
  for (const auto& [first, first_key, count] : kKeyRuns) {
    for (int i = 0; i < count; ++i) {
      at[first + i] = static_cast<PcKey>(static_cast<int>(first_key) + i);
    }
  }
  for (const auto& [sdl, pc] : kKeys) at[sdl] = pc;
  return at;
}();

// The character a key types by itself, with Shift and Caps Lock for letters; 0 if none. The
// keypad's digits and point type theirs whatever the layout says (its operators have fixed codes).
char32_t KeyCharacter(const SDL_Keysym& keysym) {
  if (keysym.scancode == SDL_SCANCODE_KP_PERIOD) return U'.';
  if (keysym.scancode == SDL_SCANCODE_KP_0) return U'0';
  if (keysym.scancode >= SDL_SCANCODE_KP_1 && keysym.scancode <= SDL_SCANCODE_KP_9) {
    return U'1' + static_cast<char32_t>(keysym.scancode - SDL_SCANCODE_KP_1);
  }
  const SDL_Keycode sym = keysym.sym;
  if (sym < 32 || sym == 127 || sym >= 0x110000) return 0;
  const bool upper = ((keysym.mod & KMOD_SHIFT) != 0) != ((keysym.mod & KMOD_CAPS) != 0);
  if (upper && sym >= 'a' && sym <= 'z') return static_cast<char32_t>(sym - 'a' + 'A');
  return static_cast<char32_t>(sym);
}

// Whether Alt left the key's own character alone. AltGr, which SDL reports as right Alt, types
// another character instead, and that character is then what the press gives, without Alt.
bool IsOwnCharacter(const SDL_Keysym& keysym, char32_t typed) {
  const SDL_Keycode sym = keysym.sym;
  if (sym < 32 || sym >= 0x110000) return false;
  const char32_t lower = typed >= U'A' && typed <= U'Z' ? typed - U'A' + U'a' : typed;
  return lower == static_cast<char32_t>(sym) || typed == static_cast<char32_t>(sym);
}

// SDL's UTF-32 in this machine's byte order, so its units are code points as they stand.
constexpr const char* kNativeUtf32 = SDL_BYTEORDER == SDL_LIL_ENDIAN ? "UTF-32LE" : "UTF-32BE";

}  // namespace

void KeyTranslator::Feed(const SDL_Event& event) {
  if (event.type == SDL_KEYDOWN) {
    const SDL_Keysym& keysym = event.key.keysym;
    if (skip_next_press_) {
      skip_next_press_ = false;
      skipped_ = keysym.scancode;
    }
    if (skipped_ == keysym.scancode) {
      // Its text, if it types one, follows and goes with it.
      if (awaiting_text_) ResolveWithoutText();
      text_may_follow_ = true;
      return;
    }
    const Uint16 mod = keysym.mod;
    const PcKey key =
        keysym.scancode < SDL_NUM_SCANCODES ? kPcKeyAt[keysym.scancode] : PcKey::kOther;
    const bool alt = (mod & KMOD_ALT) != 0;
    KeyEvent press{key,
                   {(mod & KMOD_SHIFT) != 0, (mod & KMOD_CTRL) != 0, alt, (mod & KMOD_NUM) != 0}};
    const KeyKind kind = KindOf(key, press.held);
    // Modifiers and locks are no press to the program, nor do they part a press from its text.
    if (kind == KeyKind::kModifier) return;
    if (awaiting_text_) ResolveWithoutText();
    text_may_follow_ = true;
    // Holding a host key down must not fill the directory with screenshots or flicker.
    const HostKey host = key == PcKey::kPrintScreen    ? HostKey::kScreenshot
                         : key == PcKey::kEnter && alt ? HostKey::kToggleFullscreen
                                                       : HostKey::kNone;
    if (host != HostKey::kNone) {
      if (event.key.repeat == 0) ready_.push_back({{}, host});
    } else if (kind == KeyKind::kFixed) {
      ready_.push_back({press});
    } else if (press.held.ctrl && !alt && keysym.sym >= 'a' && keysym.sym <= 'z') {
      press.typed = static_cast<char32_t>(keysym.sym);
      ready_.push_back({press});
    } else {
      awaiting_text_ = AwaitedPress{press, keysym, event.key.timestamp};
    }
  } else if (event.type == SDL_KEYUP) {
    if (skipped_ == event.key.keysym.scancode) skipped_.reset();
  } else if (event.type == SDL_TEXTINPUT) {
    const std::unique_ptr<char, decltype(&SDL_free)> utf32(
        SDL_iconv_string(kNativeUtf32, "UTF-8", event.text.text, SDL_strlen(event.text.text) + 1),
        SDL_free);
    const auto* characters = reinterpret_cast<const char32_t*>(utf32.get());
    if (characters == nullptr || *characters == 0) return;
    if (awaiting_text_) {
      // One press, one text: a layout that types several characters at once gives the first.
      KeyEvent press = awaiting_text_->press;
      press.typed = characters[0];
      press.held.alt = press.held.alt && IsOwnCharacter(awaiting_text_->keysym, press.typed);
      awaiting_text_.reset();
      text_may_follow_ = false;
      ready_.push_back({press});
    } else if (text_may_follow_) {
      // The text of a press that has already given its code (Ctrl+1 types "1" as well) or whose
      // wait for it ran out.
      text_may_follow_ = false;
    } else {
      for (; *characters != 0; ++characters) ready_.push_back({TypedKey(*characters)});
    }
  }
}

void KeyTranslator::SkipNextPressUntilReleased() { skip_next_press_ = true; }

void KeyTranslator::ResolveWithoutText() {
  KeyEvent press = awaiting_text_->press;
  press.typed = KeyCharacter(awaiting_text_->keysym);
  awaiting_text_.reset();
  ready_.push_back({press});
}

std::optional<Keystroke> KeyTranslator::Take(std::uint32_t now_ms) {
  if (awaiting_text_ && now_ms - awaiting_text_->timestamp >= kTextWaitMs) ResolveWithoutText();
  if (ready_.empty()) return std::nullopt;
  Keystroke keystroke = std::move(ready_.front());
  ready_.pop_front();
  return keystroke;
}

Size StartWindowSize(Size usable, int scale) {
  if (scale > 0) return {kMonitorWidth * scale, kMonitorHeight * scale};
  if (usable.width <= 0 || usable.height <= 0) return {kMonitorWidth, kMonitorHeight};
  const int factor = std::min(usable.width / kMonitorWidth, usable.height / kMonitorHeight);
  if (factor >= 1) return {kMonitorWidth * factor, kMonitorHeight * factor};
  // A desktop smaller than the monitor: all of it that is 4:3, so that the title and the clock
  // are on the screen, shrunk below one to one.
  const Box fits = PictureBox(usable);
  return {std::max(fits.width, 1), std::max(fits.height, 1)};
}

Box PictureBox(Size drawable) {
  Box box;
  if (static_cast<long>(drawable.width) * 3 > static_cast<long>(drawable.height) * 4) {
    box.height = drawable.height;
    box.width = static_cast<int>(static_cast<long>(drawable.height) * 4 / 3);
  } else {
    box.width = drawable.width;
    box.height = static_cast<int>(static_cast<long>(drawable.width) * 3 / 4);
  }
  box.x = (drawable.width - box.width) / 2;
  box.y = (drawable.height - box.height) / 2;
  return box;
}

Box IntegerPictureBox(Size drawable) {
  const int widest = drawable.width / kScreenWidth;
  const int tallest = drawable.height / kScreenHeight;
  if (widest < 1 || tallest < 1) return PictureBox(drawable);
  // At 4:3, a factor of h up the screen goes with h * (350 * 4) / (640 * 3) across it.
  constexpr double kAcrossPerUp = (kScreenHeight * 4.0) / (kScreenWidth * 3.0);
  const int across = NearestFactor(tallest * kAcrossPerUp, widest);
  const int up = NearestFactor(across / kAcrossPerUp, tallest);
  Box box{0, 0, kScreenWidth * across, kScreenHeight * up};
  box.x = (drawable.width - box.width) / 2;
  box.y = (drawable.height - box.height) / 2;
  return box;
}

Size ScaledFrameSize(Box picture) {
  return {kScreenWidth * std::max(1, CeilDiv(picture.width, kScreenWidth)),
          kScreenHeight * std::max(1, CeilDiv(picture.height, kScreenHeight))};
}

PresentClock::duration RefreshInterval(int hertz) {
  return std::chrono::nanoseconds(1'000'000'000 / (hertz > 0 ? hertz : 60));
}

bool PresentDue(std::optional<PresentClock::time_point> last_present,
                PresentClock::duration interval, PresentClock::time_point now) {
  return !last_present || now - *last_present >= interval;
}

void WriteArgbFrame(const Screen& screen, void* pixels, int pitch) {
  auto* row = static_cast<unsigned char*>(pixels);
  const std::uint8_t* source = screen.pixels.data();
  for (int y = 0; y < kScreenHeight; ++y, row += pitch) {
    std::uint32_t line[kScreenWidth];
    for (int x = 0; x < kScreenWidth; ++x) line[x] = kEgaArgb[*source++ & 0x0F];
    std::memcpy(row, line, sizeof line);
  }
}

void WindowFrontEnd::EnterGraphics() {
  if (window_ == nullptr) OpenWindow();
  redraw_ = true;
}

void WindowFrontEnd::LeaveGraphics() { CloseWindow(); }

void WindowFrontEnd::OpenWindow() {
  // The signals are EndSignals' business; SDL's handlers would turn them into a quit event.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
  HeldStderr probing;
  const char* asked = SDL_getenv("SDL_VIDEODRIVER");
  // Said along with the reason nothing else worked either.
  std::string passed_over;
  try {
    if (const auto seatless = KeepSdlOffASeatlessCompositor(asked != nullptr ? asked : "")) {
      passed_over = *seatless + "; ";
    }
  } catch (const NoDisplay& error) {
    probing.Discard();
    throw NoDisplayBecause(error.what());
  }
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    const std::string reason = SDL_GetError();
    probing.Discard();
    throw NoDisplayFound(passed_over, reason);
  }
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver == nullptr || IsUnwantedInvisibleDriver(driver)) {
    const std::string name = driver != nullptr ? driver : "none";
    SDL_Quit();
    probing.Discard();
    throw NoDisplayFound(passed_over, "SDL found only its invisible \"" + name + "\" video driver");
  }
  probing.Release();
  if (IsWindowlessDriver(driver)) {
    notice_("the \"" + std::string(driver) + "\" video driver shows no window: nothing will be " +
            "visible; end the program with Ctrl+C or kill " + std::to_string(getpid()));
  }
  if (SDL_strcasecmp(driver, "x11") == 0)
    lost_x_display_ = std::make_unique<LostXDisplayReport>(notice_);

  SDL_DisplayMode desktop{};
  SDL_GetDesktopDisplayMode(0, &desktop);
  try {
    FitRenderingToAddressSpace(driver, static_cast<std::uint64_t>(std::max(desktop.w, 0)) *
                                           static_cast<std::uint64_t>(std::max(desktop.h, 0)));
  } catch (const NoDisplay&) {
    SDL_Quit();
    throw;  // the display is not to blame
  }

  SDL_Rect usable{0, 0, 0, 0};
  const bool told = SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0;
  // A fullscreen start keeps this size for the window that Alt+Enter gives back.
  const Size size = StartWindowSize({usable.w, usable.h}, options_.scale);
  // Centred on what is usable, not on the whole screen, whose edges a panel may cover.
  const int x = told ? usable.x + (usable.w - size.width) / 2 : SDL_WINDOWPOS_CENTERED;
  const int y = told ? usable.y + (usable.h - size.height) / 2 : SDL_WINDOWPOS_CENTERED;
  const Uint32 flags = kWindowFlags | (options_.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  window_ = SDL_CreateWindow(kTitle, x, y, size.width, size.height, flags);
  if (window_ == nullptr) {
    const std::string reason = SDL_GetError();
    lost_x_display_.reset();
    SDL_Quit();
    throw NoWindowOn(driver, reason);
  }
  OpenRenderer();
  SDL_StartTextInput();
  keys_ = KeyTranslator();
  // The X events behind the keys, to tell a key held from before from a new press.
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  x_display_ = SDL_GetWindowWMInfo(window_, &info) && info.subsystem == SDL_SYSWM_X11
                   ? info.info.x11.display
                   : nullptr;
  NoteKeysHeldUnseen();
  last_present_.reset();
  FollowDisplay();
  shown_ = false;
  frame_pending_ = false;
  close_requested_ = false;
  title_restore_at_.reset();
}

void WindowFrontEnd::OpenRenderer() {
  // No SDL_RENDERER_PRESENTVSYNC: presenting must not hold up the poll.
  renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_TARGETTEXTURE);
  if (renderer_ == nullptr) renderer_ = SDL_CreateRenderer(window_, -1, 0);
  if (renderer_ == nullptr || !MakeFrameTexture()) {
    const std::string reason = SDL_GetError();
    const NoDisplay why = NoWindowOn(SDL_GetCurrentVideoDriver(), reason);
    CloseWindow();
    throw why;
  }
}

void WindowFrontEnd::CloseWindow() {
  if (window_ == nullptr) return;
  ResetTextures();
  if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
  renderer_ = nullptr;
  told_unscaled_ = told_no_frame_texture_ = told_lock_failed_ = false;
  SDL_DestroyWindow(window_);
  window_ = nullptr;
  SDL_Quit();
  lost_x_display_.reset();
  x_display_ = nullptr;
}

bool WindowFrontEnd::MakeFrameTexture() {
  frame_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                             kScreenWidth, kScreenHeight);
  if (frame_ == nullptr) return false;
  SDL_SetTextureScaleMode(frame_, SDL_ScaleModeNearest);
  return true;
}

// After the graphics device was lost, textures are to be made anew; the next present does it.
void WindowFrontEnd::ResetTextures() {
  if (scaled_ != nullptr) SDL_DestroyTexture(scaled_);
  if (frame_ != nullptr) SDL_DestroyTexture(frame_);
  scaled_ = frame_ = nullptr;
  scaled_size_ = {};
}

// A device that is lost for a while refuses the texture until it is back; the frame waits.
bool WindowFrontEnd::EnsureFrameTexture() {
  if (frame_ != nullptr) return true;
  if (renderer_ == nullptr || !MakeFrameTexture()) {
    TellOnce(told_no_frame_texture_,
             std::string("cannot make the window's frame texture, the picture waits: ") +
                 SDL_GetError());
    return false;
  }
  told_no_frame_texture_ = false;
  return true;
}

// A fault that lasts is told when it starts, not on every frame; once it has passed, a new one is
// told again.
void WindowFrontEnd::TellOnce(bool& told, const std::string& line) {
  if (!told) notice_(line);
  told = true;
}

void WindowFrontEnd::FitScaledTexture(Size size) {
  if (scaled_size_ == size) return;  // made at this size, or tried and failed
  if (scaled_ != nullptr) SDL_DestroyTexture(scaled_);
  scaled_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                              size.width, size.height);
  scaled_size_ = size;
  if (scaled_ == nullptr) {
    // Too big for the device, or no render targets at all: the frame then goes to the window
    // directly, still sharp but with uneven pixels. Said once, not on every frame.
    if (!told_unscaled_) notice_(std::string("drawing unscaled: ") + SDL_GetError());
    told_unscaled_ = true;
    return;
  }
  SDL_SetTextureScaleMode(scaled_, SDL_ScaleModeLinear);
}

bool WindowFrontEnd::Present(const Screen& screen) {
  if (!EnsureFrameTexture()) return false;
  void* pixels = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(frame_, nullptr, &pixels, &pitch) != 0) {
    TellOnce(told_lock_failed_,
             std::string("cannot update the window's picture, it waits: ") + SDL_GetError());
    return false;
  }
  told_lock_failed_ = false;
  WriteArgbFrame(screen, pixels, pitch);
  SDL_UnlockTexture(frame_);
  Size drawable;
  SDL_GetRendererOutputSize(renderer_, &drawable.width, &drawable.height);
  // Whole factors straight from the frame with nearest sampling: nothing is blended.
  const Box box = options_.integer_scale ? IntegerPictureBox(drawable) : PictureBox(drawable);
  const bool exact =
      options_.integer_scale && box.width % kScreenWidth == 0 && box.height % kScreenHeight == 0;
  if (!exact) FitScaledTexture(ScaledFrameSize(box));
  if (!exact && scaled_ != nullptr) {
    SDL_SetRenderTarget(renderer_, scaled_);
    SDL_RenderCopy(renderer_, frame_, nullptr, nullptr);
    SDL_SetRenderTarget(renderer_, nullptr);
  }
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, SDL_ALPHA_OPAQUE);
  SDL_RenderClear(renderer_);
  const SDL_Rect target{box.x, box.y, box.width, box.height};
  SDL_RenderCopy(renderer_, !exact && scaled_ != nullptr ? scaled_ : frame_, nullptr, &target);
  SDL_RenderPresent(renderer_);
  return true;
}

bool WindowFrontEnd::ShowFrame(const Screen& screen, bool changed) {
  screen_ = &screen;
  if (window_ == nullptr) return true;
  if (!shown_) {
    SDL_ShowWindow(window_);
    shown_ = true;
    redraw_ = true;
  }
  if (!changed && !redraw_) {
    frame_pending_ = false;
    return true;
  }
  const PresentClock::time_point now = PresentClock::now();
  if (!PresentDue(last_present_, refresh_interval_, now)) {
    frame_pending_ = true;
    return false;
  }
  // A frame that did not get in is tried again at the next refresh, not on every poll.
  last_present_ = now;
  // A present waits on the X server, and events read with its answers wait in the client
  // library's queue, where only SDL looks: SDL reads on the next pass.
  last_full_pump_ms_ = 0;
  if (!Present(screen)) {
    frame_pending_ = true;
    return false;
  }
  redraw_ = false;
  frame_pending_ = false;
  return true;
}

// Reads what has come. With nothing for the program waiting, the wait for the next event is
// what gives the CPU back: it ends at once when a key or anything else comes, and in time for a
// frame that waits for its turn at the display. The wait reads the queue itself before it
// sleeps, so an idle pass goes to the X server once, not twice.
std::optional<KeyEvent> WindowFrontEnd::TakeKey(std::optional<WakeTime> wake_by) {
  if (window_ != nullptr) {
    SDL_Event event;
    bool wait = wake_by.has_value() && !close_requested_;
    if (wait && (redraw_ || frame_pending_)) {
      wait = last_present_ && *last_present_ + refresh_interval_ - PresentClock::now() >=
                                  std::chrono::milliseconds(kIdleWaitMs);
    }
    if (wait && NothingCameOnX(kIdleWaitMs)) {
      // Slept on the X connection, and nothing came.
    } else if (!wait || SDL_WaitEventTimeout(&event, kIdleWaitMs)) {
      if (wait) HandleEvent(event);
      while (SDL_PollEvent(&event)) HandleEvent(event);
    }
  }
  if (const int signal_number = EndSignals::Received()) {
    CloseWindow();
    throw EndedBySignal(signal_number);
  }
  if (window_ == nullptr) return std::nullopt;
  RestoreTitleWhenDue();
  while (const auto keystroke = keys_.Take(static_cast<Uint32>(SDL_GetTicks64()))) {
    if (keystroke->host == HostKey::kNone) return keystroke->press;
    RunHostKey(keystroke->host);
  }
  if (close_requested_) {
    close_requested_ = false;
    return KeyEvent{kCloseKey, {}, 0};
  }
  return std::nullopt;
}

// SDL's own wait reads the X connection twice before it sleeps, and that is most of what an idle
// window costs. With nothing queued anywhere, a sleep on the connection alone does the same:
// anything the server sends ends it. True when it slept `timeout_ms` and nothing came; false when
// SDL is to read (something came, something is queued, or SDL's turn is due).
bool WindowFrontEnd::NothingCameOnX(int timeout_ms) {
  if (x_display_ == nullptr) return false;
  const Uint64 now_ms = SDL_GetTicks64();
  if (now_ms - last_full_pump_ms_ >= kFullPumpMs || SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT) ||
      XEventsQueued(x_display_, QueuedAlready) > 0) {
    last_full_pump_ms_ = now_ms;
    return false;
  }
  XFlush(x_display_);  // what was drawn must reach the server before the sleep
  pollfd connection{ConnectionNumber(x_display_), POLLIN, 0};
  return poll(&connection, 1, timeout_ms) == 0;
}

void WindowFrontEnd::HandleEvent(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT:
      close_requested_ = true;
      break;
    case SDL_WINDOWEVENT:
      switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          close_requested_ = true;
          break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
          NoteKeysHeldUnseen();
          break;
        case SDL_WINDOWEVENT_DISPLAY_CHANGED:
          FollowDisplay();
          redraw_ = true;
          break;
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
          redraw_ = true;
          break;
        default:
          break;
      }
      break;
    case SDL_SYSWMEVENT:
      // Once the keys held from before are let go, the X events need no look.
      if (held_unseen_.any()) WatchForUnseenRepeat(*event.syswm.msg);
      break;
    case SDL_RENDER_DEVICE_RESET:
      ResetTextures();
      redraw_ = true;
      break;
    case SDL_RENDER_TARGETS_RESET:
      redraw_ = true;
      break;
    default:
      keys_.Feed(event);
      break;
  }
}

void WindowFrontEnd::RunHostKey(HostKey key) {
  if (key == HostKey::kScreenshot) {
    // A picture not saved is told, and the program carries on.
    try {
      const std::string name = SaveScreenshot(screen_ != nullptr ? *screen_ : EgaScreen);
      if (report_) report_(name);
      ShowSavedInTitle(name);
    } catch (const PictureError& error) {
      notice_(std::string("screenshot not saved: ") + error.what());
    }
  } else if (key == HostKey::kToggleFullscreen) {
    const bool fullscreen = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) ==
                            SDL_WINDOW_FULLSCREEN_DESKTOP;
    SDL_SetWindowFullscreen(window_, fullscreen ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    redraw_ = true;
  }
}

void WindowFrontEnd::ShowSavedInTitle(const std::string& name) {
  SDL_SetWindowTitle(window_, (std::string(kTitle) + " - saved " + name).c_str());
  title_restore_at_ = PresentClock::now() + kSavedTitleTime;
}

void WindowFrontEnd::RestoreTitleWhenDue() {
  if (!title_restore_at_ || PresentClock::now() < *title_restore_at_) return;
  SDL_SetWindowTitle(window_, kTitle);
  title_restore_at_.reset();
}

// The X server repeats a key held down to whichever window has the keyboard, also when the press
// went elsewhere (the Enter that started the program from a terminal, held a moment too long),
// and SDL counts the first repeat as a new press. So the keys down when the window gets the
// keyboard are noted, and their repeats dropped until they are let go. Other video drivers
// repeat only presses the window saw.
void WindowFrontEnd::NoteKeysHeldUnseen() {
  held_unseen_.reset();
  if (x_display_ == nullptr) return;
  char keys[32];
  held_unseen_asked_ = NextRequest(x_display_);
  XQueryKeymap(x_display_, keys);
  for (std::size_t code = 0; code < held_unseen_.size(); ++code) {
    if ((keys[code / 8] >> (code % 8)) & 1) held_unseen_.set(code);
  }
}

// SDL passes on each X event just before the key events it makes of it. A press the server made
// before it answered which keys were down is the press itself, come with the keyboard (xdotool
// focuses a window and types at once); a press of a key still down made after that can only be
// its repeat.
void WindowFrontEnd::WatchForUnseenRepeat(const SDL_SysWMmsg& message) {
  if (message.subsystem != SDL_SYSWM_X11) return;
  const XEvent& event = message.msg.x11.event;
  if (event.type != KeyPress && event.type != KeyRelease) return;
  const unsigned code = event.xkey.keycode;
  if (code >= held_unseen_.size() || !held_unseen_.test(code)) return;
  held_unseen_.reset(code);
  if (event.type == KeyPress && event.xkey.serial >= held_unseen_asked_) {
    keys_.SkipNextPressUntilReleased();
  }
}

// Pacing follows the display the window is on; one that does not tell its rate counts as 60 Hz.
void WindowFrontEnd::FollowDisplay() {
  SDL_DisplayMode mode{};
  const int display = SDL_GetWindowDisplayIndex(window_);
  const bool known = display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0;
  refresh_interval_ = RefreshInterval(known ? mode.refresh_rate : 0);
}

}  // namespace narrowfont
