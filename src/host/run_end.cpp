#include "host/run_end.h"

#include <cstdio>
#include <stdexcept>

#include "host/key_script.h"
#include "pc/dos.h"

namespace host {

RunEnd Refused(const std::string& why) { return {kRefusedStatus, {why}, ""}; }

std::unique_ptr<Session> OpenSession(const SessionOptions& options, pc::Host& host) {
  try {
    return std::make_unique<Session>(options, host);
  } catch (const std::runtime_error& error) {
    Report(Refused(error.what()));
    return nullptr;
  }
}

RunEnd RunToEnd(Session& session) {
  RunEnd end;
  try {
    try {
      end.status = session.Run();
    } catch (const KeyScriptRanOut& ranOut) {
      session.Finish();
      return {kScriptRanOutStatus, {"key script ran out at frame " + std::to_string(ranOut.frame)}, ""};
    }
  } catch (const std::runtime_error& error) {  // from Finish
    return {kOutputFailedStatus, {error.what()}, ""};
  }
  const pc::Dos::Failure& failure = session.machine().dos().lastFailure();
  if (failure.error != 0 && end.status == failure.error) {
    end.fileFailure = failure.name + ": " + failure.reason;
  }
  return end;
}

void Complain(const std::string& line) { std::fprintf(stderr, "zenobra: %s\n", line.c_str()); }

int Report(const RunEnd& end) {
  for (const std::string& line : end.lines) Complain(line);
  if (!end.fileFailure.empty()) Complain(end.fileFailure);
  return end.status;
}

}  // namespace host
