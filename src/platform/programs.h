// Other programs: starting a command line and opening a document with the desktop's handler, for the
// script commands that do so (the engine decides whether they may; this only does it).
#pragma once
#include <memory>
#include <string>

// A program the engine started. Dropping the handle of one that still runs leaves it running; it is
// collected in the background when it ends, so no finished program lingers in the process table.
class StartedProgram {
public:
    explicit StartedProgram(int pid) : pid_(pid) {}
    ~StartedProgram();
    StartedProgram(const StartedProgram&) = delete;
    StartedProgram& operator=(const StartedProgram&) = delete;
    // True once the program has ended.
    bool finished();
    int pid() const { return pid_; }

private:
    int pid_;
    bool finished_ = false;
};

// Runs a command line through /bin/sh with `workDir` (when not empty) as its working folder;
// null when it could not be started.
std::unique_ptr<StartedProgram> startCommandLine(const std::string& commandLine, const std::string& workDir);
// Opens a document or address with the desktop's default handler (xdg-open); false when the
// handler could not be started.
bool openDocument(const std::string& target, const std::string& workDir);
