// While a run lasts, SIGINT (Ctrl+C), SIGTERM (a line script's timeout, a
// shutdown), SIGHUP (a logout, a closed terminal), SIGQUIT (Ctrl+\) and
// SIGPIPE (the standard output closed: "| head -1", a dropped ssh link) ask
// it to stop instead of ending the program with the target powered: the run
// stops at its next stopping point and switches its targets off
// (run_stop.h). A second signal ends the program at once; SIGPIPE never
// does, as every later write to the closed output raises it again, and it
// stays ignored after the run, so that an output closed at any point ends the
// program by its result. The console's run begins with its wait for the
// project file. Outside a run, and where a signal was ignored when the run
// began (nohup), the other signals keep their usual effect.
#pragma once

#include <csignal>

namespace kv {

class CRunSignalGuard {
  public:
    // Forgets an earlier request and takes the signals over.
    CRunSignalGuard();
    // Gives the signals but SIGPIPE their previous effect back.
    ~CRunSignalGuard();
    CRunSignalGuard(const CRunSignalGuard&) = delete;
    CRunSignalGuard& operator=(const CRunSignalGuard&) = delete;

    // The signals a run takes over.
    static constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE};
    static constexpr int kCount = sizeof kSignals / sizeof kSignals[0];

  private:
    struct sigaction previous_[kCount] {};
    bool taken_[kCount] = {};
};

}  // namespace kv
