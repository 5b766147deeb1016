// Whether the standard streams are consoles, and how wide the console is.
#pragma once

namespace cw::platform {

enum class StandardStream { Output, Error };

// True when the stream is attached to a console.
bool IsTerminal(StandardStream stream);

// The console's width in columns; 0 when the stream is not a console.
int TerminalWidth(StandardStream stream);

}  // namespace cw::platform
