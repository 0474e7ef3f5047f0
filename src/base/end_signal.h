// The signals that ask the program to end (hang-up, termination, interrupt,
// quit, and every other whose default would end it, such as SIGUSR1, SIGALRM
// or SIGXCPU): their handlers only note the signal and wake whoever is
// waiting, so that a key wait or a print job wait can end in order and rescue
// unsaved work. SIGXFSZ is ignored, so that a write past a file-size limit
// fails and is reported instead of ending the program.
#pragma once

namespace korveda {

/// Thrown out of a key wait when no further key can come: the input ended, or
/// a hang-up or termination signal arrived (signal holds its number, 0 for end of input).
struct InputEnded {
  int signal = 0;
};

/// Installs the handlers once; later calls do nothing.
void InstallEndSignalHandlers();

/// The number of the first end signal that arrived, 0 while none has.
int PendingEndSignal();

/// Readable once a signal woke the waiters (end, resize); poll it beside the
/// descriptor waited on. -1 when no wake-up pipe could be made.
int SignalWakeFd();

/// Empties the wake-up pipe after a poll returned.
void DrainSignalWake();

/// Writes to the wake-up pipe; safe in a signal handler.
void WakeSignalWaiters();

}  // namespace korveda
