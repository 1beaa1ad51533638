// The command reader: turns input lines into engine messages on the command queue.
#pragma once

#include <string>

// What one input line leaves the reader to do.
enum class ReaderStep {
  GoOn,     // read the next line
  Quit,     // "quit" or "bye": run the shutdown sequence
  TooLong,  // a line of MaxLineChars + 1 or more characters: fatal, exit code 2
  Uci,      // "uci" in console mode: the UCI reader takes over
};

constexpr int MaxLineChars = 253;
constexpr int ExitNormal = 0;
constexpr int ExitTooLong = 2;

// Console dialogue (prompt, "d", farewell) until "xboard", "fritz" or "uci".
extern bool ConsoleMode;
// Between "edit" and "." (selects the edit-mode rows of the table).
extern bool readerEditMode;
// Between "analyze" and "exit": in the console "exit" quits outside it.
extern bool readerAnalysisMode;

// Console mode on, edit mode off (start of the run; tests).
void resetReader();

// Carries out one line as read, without its line end: logs it, posts messages
// or writes the reader's own replies. Does not run the shutdown sequence.
ReaderStep processCommandLine(const std::string& line);

// The farewell (console mode), the shutdown log lines, Quit posted and the
// queue seen empty, the debug log closed. Returns the exit code 0.
int runShutdown();

// Reads lines from the file descriptor one byte at a time until "quit"/"bye",
// end of input (both end as "quit") or an over-long line; returns the exit code.
int runCommandReader(int fd);

// Called on the engine thread when its loop has returned: a later shutdown
// then does not wait for a queue that nobody empties.
void engineThreadFinished();
