#pragma once

#include <chrono>
#include <deque>
#include <memory>
#include <optional>
#include <string>

#include "hosts/terminal/terminal_abilities.h"
#include "hosts/terminal/terminal_input.h"
#include "hosts/terminal/terminal_picture.h"
#include "hosts/terminal/terminal_session.h"
#include "platform/front_end.h"

namespace narrowfont {

// How long the terminal has to answer the questions about its graphics before the program takes
// it for one that shows only characters. Over a slow ssh link the answers may come later; they
// are then told from keys, and the picture is chosen again from them.
inline constexpr int kTerminalAnswerTimeoutMs = 400;
// How long after the questions their answers are still awaited. Until they are in, or this has
// passed, a sequence begun is held for its rest however the link split it, never taken for a
// key; the terminal is not given back before, so that no answer is left for the shell; and a
// program that chose the terminal on its own waits this long before it finds only block
// characters in a locale that cannot show them. The answer to the last question ends it sooner.
inline constexpr std::chrono::seconds kAnswerBound{5};
// Once no answer is awaited, a sequence begun that may still become one, or a paste's marker, is
// held this long after the last byte came before it is dropped (never pressed).
inline constexpr std::chrono::milliseconds kAnswerPieceWait{500};
// The terminal is given back once the line has been quiet this long after the last byte came
// (and a bracketed paste has ended), never later than the limit: a paste that pauses (a slow
// link, a terminal that pastes in parts) leaves nothing for the shell.
inline constexpr std::chrono::milliseconds kQuietBeforeGivingBack{600};
inline constexpr std::chrono::seconds kPasteLimit{5};

// The EGA screen in the terminal the program runs in: as sixel or kitty graphics where the
// terminal has them, else in block characters, exact at 640x175 cells and fitted to 4:3 below
// that. Keys come as the terminal sends them; after the first picture only changes are sent.
//
// `by_hand`: the user asked for the terminal. Chosen on its own, where no window opens, it first
// makes sure that the terminal can show something: not a dumb one, and block characters only
// where the locale says UTF-8.
class TerminalFrontEnd : public FrontEnd {
 public:
  explicit TerminalFrontEnd(bool by_hand = true) : by_hand_(by_hand) {}
  ~TerminalFrontEnd() override = default;
  TerminalFrontEnd(const TerminalFrontEnd&) = delete;
  TerminalFrontEnd& operator=(const TerminalFrontEnd&) = delete;

  void EnterGraphics() override;
  void LeaveGraphics() override;
  bool ShowFrame(const Screen& screen, Box changed) override;
  std::optional<KeyEvent> TakeKey(std::optional<WakeTime> wake_by) override;

 private:
  void ChoosePicture();
  // Asks the terminal its sizes again after a resize and chooses the picture once they are in.
  void FollowResize();
  void ActOnSignals();
  void ReadKeys(std::optional<WakeTime> wake_by);
  // What came in, noted with the time it came.
  void Receive(const std::string& bytes);
  // Turns what came into keys and answers, holding back a sequence not yet whole; the moment a
  // sequence held back is to be looked at again, if one is.
  std::optional<WakeTime> TakeTokens();
  // Notes an answer that came after its wait: the late first answers, or those asked after a
  // resize.
  void TakeLateAnswer(const TerminalReply& reply);
  // The answer to a question asked is still to come, and not later than its bound: the device
  // attributes that end a set of questions, or any answer at all (status reports included), and
  // the moment the last of them is no longer awaited.
  bool AttributesAwaited(WakeTime now) const;
  bool AnswersAwaited(WakeTime now);
  WakeTime AnswersDueUntil(WakeTime now) const;
  // The end as the user sees it at once (the picture gone, the main screen back); then the
  // input is passed over until every answer is in (or its bound has passed) and the line has
  // been quiet, and the terminal goes back to the shell.
  void GiveBack();
  void PassOverInput();
  [[noreturn]] void EndBy(int signal_number);

  bool by_hand_;
  TerminalSession session_;
  TerminalInput input_;
  TerminalAbilities abilities_;
  std::unique_ptr<TerminalPicture> picture_;
  std::deque<KeyEvent> keys_;
  bool whole_ = false;
  // Device attributes asked and not yet answered (the last of every set of questions), and how
  // long their answers are awaited.
  int attributes_awaited_ = 0;
  std::optional<WakeTime> answers_due_until_;
  bool first_answers_late_ = false;
  WakeTime last_input_at_{};
  // Set while the sizes asked after a resize are awaited, to this moment at the latest.
  std::optional<WakeTime> sizes_due_by_;
  bool sizes_answered_ = false;
};

// The setting that names the terminal's character set, as "NAME=value": the first of LC_ALL,
// LC_CTYPE and LANG that is set, or "" when none is (the C locale, ASCII).
std::string CharacterLocale();
// Why a terminal whose character set is named by this setting cannot show block characters, or
// "" when it can (UTF-8).
std::string WhyNoBlocks(const std::string& locale);
// Why a terminal of this TERM (nullptr: unset) shows nothing but plain text, or "" when it can.
std::string WhyNoPicture(const char* term);

// The way a terminal of this size and these abilities shows the screen.
std::unique_ptr<TerminalPicture> ChooseTerminalPicture(const TerminalAbilities& abilities,
                                                       const TerminalSize& size, bool true_colour);

}  // namespace narrowfont
