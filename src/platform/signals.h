// Stop signals: SIGINT, SIGTERM and SIGHUP mean the player or the system asked the engine to end, so
// the engine ends at once, without the quit confirmation, shutting down as it does for `end`.
#pragma once

// Installs the handlers; they only note the signal, which the message pump then acts on.
void catchStopSignals();
// The stop signal received so far, or 0.
int stopSignal();
