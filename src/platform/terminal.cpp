// Console queries through the C library.
#include "platform/terminal.h"

#if defined(_WIN32)
#include <io.h>
#else
#include <sys/ioctl.h>
#include <unistd.h>
#endif

namespace cw::platform {
namespace {
// Output maps to descriptor 1 and every other value to descriptor 2.
int descriptor(StandardStream s) { return s == StandardStream::Output ? 1 : 2; }
}  // namespace

bool IsTerminal(StandardStream stream) {
#if defined(_WIN32)
  return _isatty(descriptor(stream)) != 0;
#else
  return isatty(descriptor(stream)) != 0;
#endif
}

int TerminalWidth(StandardStream stream) {
#if defined(_WIN32)
  (void)stream;
  return 0;
#else
  // A redirected stream gets 0 without the ioctl being called, and an ioctl failure also gives 0,
  // so 0 always means that no width is known.
  if (!IsTerminal(stream)) return 0;
  struct winsize ws {};
  if (ioctl(descriptor(stream), TIOCGWINSZ, &ws) != 0) return 0;
  return ws.ws_col;
#endif
}

}  // namespace cw::platform
