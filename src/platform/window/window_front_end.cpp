#include "platform/window/window_front_end.h"

#include <SDL.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>

#include "platform/picture/ega_png.h"
#include "platform/picture/screenshot.h"
#include "platform/screen/screen.h"

namespace narrowfont {
namespace {

// Long enough to give the CPU back, short enough for a poll loop that keeps a clock.
constexpr Uint32 kIdleWaitMs = 1;
constexpr Uint32 kWindowFlags = SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
constexpr int kMonitorWidth = 640;
constexpr int kMonitorHeight = 480;

int CeilDiv(int value, int divisor) { return (value + divisor - 1) / divisor; }

const char* EnvironmentOrUnset(const char* name) {
  const char* value = SDL_getenv(name);
  return value != nullptr && *value != '\0' ? value : "unset";
}

NoDisplay NoDisplayBecause(std::string_view reason) {
  return NoDisplay(std::string(reason) + " (DISPLAY " + EnvironmentOrUnset("DISPLAY") +
                   ", WAYLAND_DISPLAY " + EnvironmentOrUnset("WAYLAND_DISPLAY") +
                   "; set one of them to a running desktop session)");
}

// Debian's SDL falls back to drivers that draw nowhere when no display answers, and the clock
// would then wait for ever for a key that cannot come. They count only when asked for by name,
// in SDL_VIDEODRIVER's list of names separated by commas.
bool IsUnwantedInvisibleDriver(std::string_view driver) {
  if (driver != "offscreen" && driver != "dummy") return false;
  const char* asked = SDL_getenv("SDL_VIDEODRIVER");
  // Built by appending: GCC 12 warns falsely about "," + std::string(...).
  std::string names(1, ',');
  names.append(asked != nullptr ? asked : "").append(1, ',');
  std::string name(1, ',');
  name.append(driver).append(1, ',');
  return SDL_strcasestr(names.c_str(), name.c_str()) == nullptr;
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

// Holds back what is written to stderr while it lives. Libraries probing for a display print
// their own complaints (libwayland: "XDG_RUNTIME_DIR is invalid..."), which would bury the one
// line the program says when there is no display. Release() passes the held text on, for when a
// display was found after all; Discard() drops it. Either restores stderr; so does the
// destructor, passing the text on.
class HeldStderr {
 public:
  HeldStderr() {
    std::fflush(stderr);
    holder_ = memfd_create("narrowfont-stderr", MFD_CLOEXEC);
    if (holder_ < 0) return;  // nothing is held back then, which is only noisier
    saved_ = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    if (saved_ < 0 || dup2(holder_, STDERR_FILENO) < 0) {
      if (saved_ >= 0) close(saved_);
      close(holder_);
      saved_ = holder_ = -1;
    }
  }
  ~HeldStderr() { Release(); }
  HeldStderr(const HeldStderr&) = delete;
  HeldStderr& operator=(const HeldStderr&) = delete;

  void Release() { Restore(true); }
  void Discard() { Restore(false); }

 private:
  void Restore(bool pass_on) {
    if (holder_ < 0) return;
    std::fflush(stderr);
    dup2(saved_, STDERR_FILENO);
    close(saved_);
    if (pass_on && lseek(holder_, 0, SEEK_SET) == 0) {
      char buffer[4096];
      ssize_t got;
      while ((got = read(holder_, buffer, sizeof buffer)) > 0) {
        if (write(STDERR_FILENO, buffer, static_cast<std::size_t>(got)) < 0) break;
      }
    }
    close(holder_);
    saved_ = holder_ = -1;
  }

  int saved_ = -1;   // the real stderr
  int holder_ = -1;  // an anonymous file taking its place
};

}  // namespace

void KeyTranslator::Feed(const SDL_Event& event) {
  if (event.type == SDL_KEYDOWN) {
    const SDL_Keysym& keysym = event.key.keysym;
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

Size StartWindowSize(Size usable) {
  const int factor =
      std::max(1, std::min(usable.width / kMonitorWidth, usable.height / kMonitorHeight));
  return {kMonitorWidth * factor, kMonitorHeight * factor};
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
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    const std::string reason = SDL_GetError();
    probing.Discard();
    throw NoDisplayBecause(reason);
  }
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver == nullptr || IsUnwantedInvisibleDriver(driver)) {
    const std::string name = driver != nullptr ? driver : "none";
    SDL_Quit();
    probing.Discard();
    throw NoDisplayBecause("SDL found only its invisible \"" + name + "\" video driver");
  }
  probing.Release();

  SDL_Rect usable{0, 0, 0, 0};
  SDL_GetDisplayUsableBounds(0, &usable);
  const Size size = StartWindowSize({usable.w, usable.h});
  window_ = SDL_CreateWindow("narrowfont", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             size.width, size.height, kWindowFlags);
  if (window_ == nullptr) {
    const std::string reason = SDL_GetError();
    SDL_Quit();
    throw NoDisplayBecause(reason);
  }
  OpenRenderer();
  SDL_StartTextInput();
  keys_ = KeyTranslator();
  last_present_.reset();
  FollowDisplay();
  shown_ = false;
  frame_pending_ = false;
  close_requested_ = false;
}

void WindowFrontEnd::OpenRenderer() {
  // No SDL_RENDERER_PRESENTVSYNC: presenting must not hold up the poll.
  renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_TARGETTEXTURE);
  if (renderer_ == nullptr) renderer_ = SDL_CreateRenderer(window_, -1, 0);
  if (renderer_ == nullptr || !MakeFrameTexture()) {
    const std::string reason = SDL_GetError();
    CloseWindow();
    throw NoDisplayBecause("cannot draw in the window: " + reason);
  }
}

void WindowFrontEnd::CloseWindow() {
  if (window_ == nullptr) return;
  DropTextures();
  if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
  renderer_ = nullptr;
  told_unscaled_ = false;
  SDL_DestroyWindow(window_);
  window_ = nullptr;
  SDL_Quit();
}

bool WindowFrontEnd::MakeFrameTexture() {
  frame_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                             kScreenWidth, kScreenHeight);
  if (frame_ == nullptr) return false;
  SDL_SetTextureScaleMode(frame_, SDL_ScaleModeNearest);
  return true;
}

void WindowFrontEnd::DropTextures() {
  if (scaled_ != nullptr) SDL_DestroyTexture(scaled_);
  if (frame_ != nullptr) SDL_DestroyTexture(frame_);
  scaled_ = frame_ = nullptr;
  scaled_size_ = {};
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

void WindowFrontEnd::Present(const Screen& screen) {
  if (renderer_ == nullptr || frame_ == nullptr) return;
  void* pixels = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(frame_, nullptr, &pixels, &pitch) == 0) {
    WriteArgbFrame(screen, pixels, pitch);
    SDL_UnlockTexture(frame_);
  }
  Size drawable;
  SDL_GetRendererOutputSize(renderer_, &drawable.width, &drawable.height);
  const Box box = PictureBox(drawable);
  FitScaledTexture(ScaledFrameSize(box));
  if (scaled_ != nullptr) {
    SDL_SetRenderTarget(renderer_, scaled_);
    SDL_RenderCopy(renderer_, frame_, nullptr, nullptr);
    SDL_SetRenderTarget(renderer_, nullptr);
  }
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, SDL_ALPHA_OPAQUE);
  SDL_RenderClear(renderer_);
  const SDL_Rect target{box.x, box.y, box.width, box.height};
  SDL_RenderCopy(renderer_, scaled_ != nullptr ? scaled_ : frame_, nullptr, &target);
  SDL_RenderPresent(renderer_);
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
  Present(screen);
  last_present_ = now;
  redraw_ = false;
  frame_pending_ = false;
  return true;
}

// Reads what has come. With nothing for the program waiting, the wait for the next event is
// what gives the CPU back: it ends at once when a key or anything else comes, and in time for a
// frame that waits for its turn at the display.
std::optional<KeyEvent> WindowFrontEnd::TakeKey(bool may_idle) {
  SDL_Event event;
  while (window_ != nullptr && SDL_PollEvent(&event)) HandleEvent(event);
  bool idle = window_ != nullptr && may_idle && !close_requested_ && !redraw_;
  if (idle && frame_pending_ && last_present_) {
    idle = *last_present_ + refresh_interval_ - PresentClock::now() >=
           std::chrono::milliseconds(kIdleWaitMs);
  }
  if (idle && SDL_WaitEventTimeout(&event, kIdleWaitMs)) {
    HandleEvent(event);
    while (SDL_PollEvent(&event)) HandleEvent(event);
  }
  if (const int signal_number = EndSignals::Received()) {
    CloseWindow();
    throw EndedBySignal(signal_number);
  }
  if (window_ == nullptr) return std::nullopt;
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
    case SDL_RENDER_DEVICE_RESET:
      // The graphics device was lost: textures are to be made anew.
      DropTextures();
      MakeFrameTexture();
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
      SaveScreenshot(screen_ != nullptr ? *screen_ : EgaScreen);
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

// Pacing follows the display the window is on; one that does not tell its rate counts as 60 Hz.
void WindowFrontEnd::FollowDisplay() {
  SDL_DisplayMode mode{};
  const int display = SDL_GetWindowDisplayIndex(window_);
  const bool known = display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0;
  refresh_interval_ = RefreshInterval(known ? mode.refresh_rate : 0);
}

}  // namespace narrowfont
