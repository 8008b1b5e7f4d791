#pragma once

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace narrowfont::testing {

// A terminal the test is: a pty whose other side is the program's controlling terminal, standard
// input, output and error. The test reads what the program writes (as fast or as slowly as it
// likes, or not at all), answers its questions or not, and types. The program is killed if it
// is still running when this goes.
class PtyTerminal {
 public:
  PtyTerminal(int columns, int rows, int width_pixels = 0, int height_pixels = 0);
  ~PtyTerminal();
  PtyTerminal(const PtyTerminal&) = delete;
  PtyTerminal& operator=(const PtyTerminal&) = delete;

  bool ok() const { return master_ >= 0; }

  // Starts the program with these arguments, without a display, in a UTF-8 locale with 24-bit
  // colour; `environment` changes that (a value of nullopt unsets the variable).
  void Start(
      const std::vector<std::string>& arguments,
      const std::vector<std::pair<std::string, std::optional<std::string>>>& environment = {});

  // Reads what the program wrote until `wanted` shows up (true) or `limit` passes; `read_most`
  // bytes every 10 ms, as a slow link brings them.
  bool ReadUntil(std::string_view wanted, std::chrono::milliseconds limit,
                 std::size_t read_most = static_cast<std::size_t>(-1));
  // Reads at most `most` bytes of what is waiting, without waiting.
  void ReadSome(std::size_t most);
  // What was read so far.
  const std::string& output() const { return output_; }

  bool Type(std::string_view bytes);

  // From now on answers as a terminal does when it reads the questions: the primary device
  // attributes (`attributes`, "" for none) when it reads that question, and a status report
  // (ESC [ 0 n) whenever it reads one asked (ESC [ 5 n), so that what goes out is confirmed.
  // Those it has read already and not answered it answers now, in order.
  void AnswerQuestions(std::string attributes, bool status_reports = true);

  // What the program left unread in the terminal's input, for the shell to read next: "" when
  // nothing. Reads it, so a second look sees only what came since.
  std::string LeftForTheShell();

  // Waits, reading nothing, until the program has filled what the terminal holds and sleeps,
  // its write unable to go on because nobody reads (true), or `limit` passes.
  bool AwaitStuckWriting(std::chrono::milliseconds limit);

  // The program's wait status described ("exit status 0"), once it has ended within `limit`
  // (reading its output meanwhile, `read_most` bytes every 10 ms, and all once it has ended);
  // "" if it has not.
  static constexpr std::size_t kReadAll = static_cast<std::size_t>(-1);
  std::string AwaitEnd(std::chrono::milliseconds limit, std::size_t read_most = kReadAll);
  pid_t pid() const { return pid_; }

  // The terminal's settings are as before the program: "" if so, else what differs.
  std::string SettingsFault() const;

 private:
  int master_ = -1;
  int slave_ = -1;
  pid_t pid_ = -1;
  // Appends what was read, and answers the questions in it.
  void Take(const char* bytes, std::size_t count);
  void AnswerWhatWasRead();

  struct termios before_ {};
  std::string output_;
  std::string attributes_answer_;
  bool answer_status_ = false;
  std::size_t answered_up_to_ = 0;  // the output read for questions so far
};

// How the program leaves the terminal: the give-back it writes last, from CAN to the main screen.
inline constexpr std::string_view kGiveBackEnd = "\x1b[?1049l";

}  // namespace narrowfont::testing
