#include "support/offline_network.h"

#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tarvox::testing {
namespace {

std::string failed(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

// A new namespace starts with its loopback interface down.
std::optional<std::string> bring_loopback_up() {
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return failed("socket");
  ifreq request{};
  std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
  std::optional<std::string> refusal;
  if (::ioctl(fd, SIOCGIFFLAGS, &request) != 0) {
    refusal = failed("reading the flags of lo");
  } else {
    request.ifr_flags = static_cast<short>(request.ifr_flags | IFF_UP);
    if (::ioctl(fd, SIOCSIFFLAGS, &request) != 0) refusal = failed("bringing lo up");
  }
  ::close(fd);
  return refusal;
}

}  // namespace

std::optional<std::string> enter_offline_network() {
  if (::unshare(CLONE_NEWNET) != 0) {
    return failed("no network namespace of its own for the test (run as root)");
  }
  return bring_loopback_up();
}

}  // namespace tarvox::testing
