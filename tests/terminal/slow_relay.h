#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace narrowfont::testing {

// A slow link on loopback, between a client and a server of the test's own: what one side sends
// reaches the other `delay` later and at no more than `bytes_per_second`, each way, whatever the
// buffers on either side take. For the first connection to its port.
class SlowRelay {
 public:
  SlowRelay(int server_port, std::chrono::milliseconds delay, std::size_t bytes_per_second);
  ~SlowRelay();
  SlowRelay(const SlowRelay&) = delete;
  SlowRelay& operator=(const SlowRelay&) = delete;

  // The port to connect to, -1 if none could be opened.
  int port() const { return port_; }

 private:
  // One way of the link: what was read, when, waiting to be handed on.
  struct Way {
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::pair<std::chrono::steady_clock::time_point, std::string>> chunks;
    bool ended = false;
  };
  void Connect();
  void Read(int from, Way& way);
  void Write(Way& way, int to);

  int server_port_;
  std::chrono::milliseconds delay_;
  std::size_t bytes_per_second_;
  int listener_ = -1;
  int port_ = -1;
  std::atomic<int> client_{-1};
  std::atomic<int> server_{-1};
  std::atomic<bool> stopping_{false};
  Way to_server_;
  Way to_client_;
  std::vector<std::thread> threads_;
};

}  // namespace narrowfont::testing
