/*
 * Relays one TCP connection on loopback through two queues, one for each direction, each filled by
 * a Read thread and emptied by a Write thread. Read stamps what arrives with its time; Write holds
 * it back until the delay has passed, then lets it out in paced slices. The constructor opens the
 * listening port and starts Connect, which accepts, dials the server and runs the four threads.
 * The destructor shuts the sockets down and joins before it closes them.
 */
#include "terminal/slow_relay.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

namespace narrowfont::testing {
namespace {

using Clock = std::chrono::steady_clock;

// The link hands bytes on in slices this far apart.
constexpr std::chrono::milliseconds kSlice{10};

sockaddr_in Loopback(int port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  return address;
}

}  // namespace

SlowRelay::SlowRelay(int server_port, std::chrono::milliseconds delay, std::size_t bytes_per_second)
    : server_port_(server_port), delay_(delay), bytes_per_second_(bytes_per_second) {
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address = Loopback(0);
  socklen_t size = sizeof address;
  if (listener_ < 0 ||
      ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener_, 1) != 0 ||
      ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    return;
  }
  port_ = ntohs(address.sin_port);
  threads_.emplace_back([this] { Connect(); });
}

SlowRelay::~SlowRelay() {
  stopping_ = true;
  // Shutdown, unlike close, ends a blocked accept or read while the descriptor number stays taken,
  // so no thread can meet a reused number before the join.
  for (const int socket_fd : {listener_, client_.load(), server_.load()}) {
    if (socket_fd >= 0) ::shutdown(socket_fd, SHUT_RDWR);
  }
  for (Way* way : {&to_server_, &to_client_}) {
    const std::lock_guard lock(way->mutex);
    way->ended = true;
    way->changed.notify_all();
  }
  for (std::thread& thread : threads_) thread.join();
  for (const int socket_fd : {listener_, client_.load(), server_.load()}) {
    if (socket_fd >= 0) ::close(socket_fd);
  }
}

void SlowRelay::Connect() {
  const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
  if (client < 0 || stopping_) {
    if (client >= 0) ::close(client);
    return;
  }
  const int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const sockaddr_in address = Loopback(server_port_);
  if (server < 0 ||
      ::connect(server, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    ::close(client);
    if (server >= 0) ::close(server);
    return;
  }
  client_ = client;
  server_ = server;
  // The threads below end when their sockets are shut down; this one has started them all
  // before the destructor joins it.
  std::thread reads_client([this] { Read(client_, to_server_); });
  std::thread writes_server([this] { Write(to_server_, server_); });
  std::thread reads_server([this] { Read(server_, to_client_); });
  std::thread writes_client([this] { Write(to_client_, client_); });
  reads_client.join();
  writes_server.join();
  reads_server.join();
  writes_client.join();
}

void SlowRelay::Read(int from, Way& way) {
  char buffer[16384];
  for (;;) {
    const ssize_t got = ::read(from, buffer, sizeof buffer);
    // Taken only after the blocking read, so that Write can go on emptying the queue while the
    // peer is silent.
    const std::lock_guard lock(way.mutex);
    if (got <= 0) {
      way.ended = true;
      way.changed.notify_all();
      return;
    }
    way.chunks.emplace_back(Clock::now(), std::string(buffer, static_cast<std::size_t>(got)));
    way.changed.notify_all();
  }
}

void SlowRelay::Write(Way& way, int to) {
  // The rate as bytes per slice: 4000 a second gives 4000 * 10 / 1000 = 40. The floor of 1 matters
  // below 100 a second, where the division gives 0 and would leave empty slices and a zero divisor
  // for the sleep.
  const std::size_t slice_bytes =
      std::max<std::size_t>(1, bytes_per_second_ * static_cast<std::size_t>(kSlice.count()) / 1000);
  for (;;) {
    std::string slice;
    {
      std::unique_lock lock(way.mutex);
      way.changed.wait(lock, [&] { return !way.chunks.empty() || way.ended; });
      // The end of input alone does not stop the loop: what is still queued goes out first, each
      // chunk after its delay.
      if (way.chunks.empty()) break;
      const Clock::time_point due = way.chunks.front().first + delay_;
      if (Clock::now() < due) {
        way.changed.wait_until(lock, due, [&] { return stopping_.load(); });
        if (stopping_) return;
        continue;
      }
      std::string& front = way.chunks.front().second;
      slice = front.substr(0, slice_bytes);
      front.erase(0, slice.size());
      if (front.empty()) way.chunks.pop_front();
    }
    if (::write(to, slice.data(), slice.size()) != static_cast<ssize_t>(slice.size())) return;
    // A short slice waits in proportion: 20 bytes of 40 sleep 5 ms, not 10.
    std::this_thread::sleep_for(kSlice * slice.size() / slice_bytes);
  }
  ::shutdown(to, SHUT_WR);
}

}  // namespace narrowfont::testing
