#pragma once

class QProcess;

namespace ChildProcess {

// The process started next by `process` ends (SIGTERM) when the test that
// started it dies, instead of living on without it. Linux only; elsewhere
// nothing.
void endWithParent(QProcess& process);

// Ends the process as SIGTERM does, killing it when it does not end within
// five seconds, and waits for it.
void stop(QProcess& process);

} // namespace ChildProcess
