// `zenobra --window` on Windows: the window around a session on the real
// clock.
#include <windows.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "host/frontends.h"
#include "host/real_time_host.h"
#include "host/run_end.h"
#include "host/session.h"
#include "host/windows/window_front_end.h"
#include "pc/machine.h"

namespace host::window {

int Run(CommandLine& commandLine) {
  windows::ControlEvents controls;
  windows::WindowFrontEnd frontEnd(controls, commandLine.scale.value_or(0));
  RealTimeHost host(frontEnd);
  const std::unique_ptr<Session> session = OpenSession(commandLine.session, host);
  if (!session) return kRefusedStatus;
  std::string error;
  if (!frontEnd.Open(error)) return Report(Refused(error));
  frontEnd.Start(session->machine());
  const RunEnd end = RunToEnd(*session);
  host.Finish(session->machine());
  controls.Finished();
  return Report(end);
}

}  // namespace host::window
