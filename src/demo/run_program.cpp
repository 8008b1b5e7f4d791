#include "demo/run_program.h"

#include <cstdio>
#include <exception>

#include "font/font_buffer.h"
#include "font/load_font.h"
#include "platform/front_end.h"
#include "platform/services.h"

namespace narrowfont {
namespace {

// Exit statuses besides 0: the run-time error's own number, so a script can tell it from the
// others; 1 when there is no display or anything else failed; 128 + n after signal n, as a shell
// reports it.
constexpr int kNoDisplayStatus = 1;
constexpr int kFailureStatus = 1;
constexpr int kSignalStatusBase = 128;

}  // namespace

int RunProgram(const RunSettings& settings, void (*demonstration)()) {
  SetIdleWhileWaiting(!settings.busy);
  try {
    LoadFont();
    demonstration();
    return 0;
  } catch (const IllegalFunctionCall& error) {
    SetScreenMode(kTextMode);
    std::fprintf(stderr, "narrowfont: %s (error %d)\n", error.what(),
                 IllegalFunctionCall::kErrorNumber);
    return IllegalFunctionCall::kErrorNumber;
  } catch (const NoDisplay& error) {
    std::fprintf(stderr, "narrowfont: no display: %s\n", error.what());
    return kNoDisplayStatus;
  } catch (const EndedBySignal& ended) {
    return kSignalStatusBase + ended.signal_number();
  } catch (const std::exception& error) {
    // Anything else (out of memory, say) still closes the display and ends with one line.
    SetScreenMode(kTextMode);
    std::fprintf(stderr, "narrowfont: %s\n", error.what());
    return kFailureStatus;
  }
}

}  // namespace narrowfont
