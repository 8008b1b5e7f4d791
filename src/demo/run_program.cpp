#include "demo/run_program.h"

#include <exception>

#include "font/font_buffer.h"
#include "font/load_font.h"
#include "platform/failure_reason.h"
#include "platform/front_end.h"
#include "platform/services.h"

namespace narrowfont {
namespace {

// Exit statuses besides 0: the run-time error's own number, so a script can tell it from the
// others; 1 when there is no display or anything else failed; 128 + n after signal n, as a shell
// reports it.
constexpr int kNoDisplayStatus = 1;
constexpr int kSignalStatusBase = 128;

}  // namespace

RunOutcome RunProgram(const RunSettings& settings, const std::function<void()>& demonstration) {
  SetIdleWhileWaiting(!settings.busy);
  try {
    LoadFont();
    demonstration();
    return {};
  } catch (const IllegalFunctionCall& error) {
    SetScreenMode(kTextMode);
    return {IllegalFunctionCall::kErrorNumber,
            std::string(error.what()) + " (error " +
                std::to_string(IllegalFunctionCall::kErrorNumber) + ")"};
  } catch (const NoDisplay& error) {
    return {kNoDisplayStatus, std::string("no display: ") + error.what()};
  } catch (const EndedBySignal& ended) {
    return {kSignalStatusBase + ended.signal_number(), ""};
  } catch (const std::exception& error) {
    // Anything else (out of memory, say) still closes the display and ends with one line.
    SetScreenMode(kTextMode);
    return {kFailureStatus, FailureReason(error)};
  }
}

}  // namespace narrowfont
