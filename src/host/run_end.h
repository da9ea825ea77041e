// The end of a run, the same under every front end: the process's exit
// status and the lines that say why, each "zenobra: WHAT: why" on standard
// error.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/session.h"

namespace host {

// The exit statuses besides the program's own exit codes (0, 255 and the DOS
// error numbers).
inline constexpr int kRefusedStatus = 2;         // nothing ran: a bad command line, file or display
inline constexpr int kScriptRanOutStatus = 124;  // the program waits for a key the script does not have
inline constexpr int kOutputFailedStatus = 125;  // an output file could not be written
inline constexpr int kHelpUnwrittenStatus = 1;   // --help or --version could not be written

struct RunEnd {
  int status = 0;
  std::vector<std::string> lines;  // why the run did not end as the program ended it
  std::string fileFailure;         // after a run-time error: "FILE: the host's reason"
};

// A run refused before it started, for the one reason `why`.
RunEnd Refused(const std::string& why);

// The session of `options` around `host`; null, and the refusal reported,
// when a file the options name cannot be used (the status is then
// kRefusedStatus).
std::unique_ptr<Session> OpenSession(const SessionOptions& options, pc::Host& host);

// Runs `session` to its end and writes its outputs. The status is the
// program's exit code, 124 when a key script ran out (KeyScriptRanOut) or
// 125 when the trace or the dump could not be written; a run-time error
// after a DOS file service names the file and the host's reason.
RunEnd RunToEnd(Session& session);

// "zenobra: LINE" on standard error.
void Complain(const std::string& line);
// Each of the lines of `end` complained of (each without the "zenobra: "),
// then its file failure; returns its status.
int Report(const RunEnd& end);

}  // namespace host
