/*
 * Binds a listening socket to a loopback port that the system picks. A background thread then
 * accepts each connection, counts it and closes it at once, until the destructor sets stop_ and
 * joins the thread.
 */
#include "support/loopback_server.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace wexolt::test_support {

LoopbackServer::LoopbackServer() {
  socket_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  EXPECT_EQ(::bind(socket_, reinterpret_cast<sockaddr*>(&address), length), 0);
  EXPECT_EQ(::listen(socket_, 8), 0);
  ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length);
  port_ = ntohs(address.sin_port);
  thread_ = std::thread([this] { Serve(); });
}

LoopbackServer::~LoopbackServer() {
  stop_ = true;
  thread_.join();
  ::close(socket_);
}

void LoopbackServer::Serve() {
  while (!stop_) {
    pollfd wait{socket_, POLLIN, 0};
    // The 50 ms timeout makes the loop recheck stop_, so the destructor's join waits roughly that
    // long at most.
    if (::poll(&wait, 1, 50) > 0) {
      const int client = ::accept(socket_, nullptr, nullptr);
      if (client >= 0) {
        ++connections_;
        ::close(client);
      }
    }
  }
}

}  // namespace wexolt::test_support
