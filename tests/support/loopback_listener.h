#pragma once
// A TCP socket listening on 127.0.0.1, at a port the system picks, for the
// stations that tests run by hand.

namespace tarvox::testing {

struct LoopbackListener {
  int fd = -1;
  int port = 0;
};

// Throws when the socket cannot be made; the caller closes `fd`.
LoopbackListener listen_on_loopback();

}  // namespace tarvox::testing
