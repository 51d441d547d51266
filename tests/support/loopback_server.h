#pragma once

#include <atomic>
#include <thread>

namespace wexolt::test_support {

// Counts the connections made to a port of the loopback address, on a port of its own choosing.
class LoopbackServer {
 public:
  LoopbackServer();
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  int Port() const { return port_; }
  int Connections() const { return connections_; }

 private:
  void Serve();

  int socket_ = -1;
  int port_ = 0;
  std::atomic<int> connections_ = 0;
  std::atomic<bool> stop_ = false;
  std::thread thread_;
};

}  // namespace wexolt::test_support
