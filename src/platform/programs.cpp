/*
 * Starts child processes with posix_spawnp and tracks them through StartedProgram, which polls
 * with waitpid and, when dropped while the child still runs, hands the wait to a detached thread
 * so the child is reaped. Command lines go through /bin/sh -c; documents go to xdg-open, whose
 * handle is dropped at once.
 */
#include "platform/programs.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <thread>
#include <vector>

extern char** environ;

namespace {

// Starts args[0] (looked up in PATH); -1 when it could not be started.
pid_t spawn(const std::vector<std::string>& args, const std::string& workDir) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!workDir.empty()) posix_spawn_file_actions_addchdir_np(&actions, workDir.c_str());
    pid_t pid = -1;
    // posix_spawnp searches PATH for argv[0]; any failure, a missing program included, gives -1.
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

}  // namespace

StartedProgram::~StartedProgram() {
    if (finished()) return;
    pid_t pid = pid_;
    std::thread([pid] {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
}

bool StartedProgram::finished() {
    if (finished_) return true;
    int status = 0;
    pid_t r = waitpid(pid_, &status, WNOHANG);
    // 0 means still running and EINTR means the poll was interrupted; any other result, an error
    // included, is taken as ended.
    if (r == 0 || (r < 0 && errno == EINTR)) return false;
    finished_ = true;  // ended (and collected), or no longer ours to wait for
    return true;
}

std::unique_ptr<StartedProgram> startCommandLine(const std::string& commandLine, const std::string& workDir) {
    pid_t pid = spawn({"/bin/sh", "-c", commandLine}, workDir);
    if (pid < 0) return nullptr;
    return std::make_unique<StartedProgram>(pid);
}

bool openDocument(const std::string& target, const std::string& workDir) {
    pid_t pid = spawn({"xdg-open", target}, workDir);
    if (pid < 0) return false;
    StartedProgram handler(pid);  // collected when it ends; the document stays open
    return true;
}
