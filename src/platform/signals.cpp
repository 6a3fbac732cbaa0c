#include "platform/signals.h"

#include <csignal>
#include <initializer_list>

namespace {

// A signal handler can only leave a note; this is the process's one such note.
volatile std::sig_atomic_t received = 0;

void note(int signal) { received = signal; }

}  // namespace

void catchStopSignals() {
    struct sigaction sa {};
    sa.sa_handler = note;
    sigemptyset(&sa.sa_mask);
    for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaction(s, &sa, nullptr);
}

int stopSignal() { return received; }
