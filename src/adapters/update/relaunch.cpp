/*
 * Starts the new version as a child that learns this process's id from its environment, and in the
 * new process polls until that id has ended or a deadline passes. The wait reports nothing back,
 * so its caller cannot tell a timeout from a finished handover.
 */
#include "adapters/update/relaunch.hpp"

#include <signal.h>
#include <spawn.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace brightfold::update {

Status launchReplacement(const std::string& executable) {
    if (::access(executable.c_str(), X_OK) != 0)
        return fail("The new version cannot be started: " + executable);
    std::vector<std::string> env;
    // The "=" keeps variables whose names merely begin the same way from being dropped.
    const std::string prefix = std::string(kReplacesPidVariable) + "=";
    for (char** e = environ; e && *e; ++e)
        if (std::strncmp(*e, prefix.c_str(), prefix.size()) != 0) env.emplace_back(*e);
    env.push_back(prefix + std::to_string(::getpid()));
    // Built only after `env` is complete: adding a string could move the others and leave these
    // pointers dangling.
    std::vector<char*> envp;
    for (auto& item : env) envp.push_back(item.data());
    envp.push_back(nullptr);
    std::string program = executable;
    char* argv[] = {program.data(), nullptr};

    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // Its own process group, so it outlives this one's session handling.
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attr, 0);
    pid_t child = 0;
    int rc = posix_spawn(&child, executable.c_str(), nullptr, &attr, argv, envp.data());
    posix_spawnattr_destroy(&attr);
    if (rc != 0)
        return fail("The new version cannot be started: " + std::string(std::strerror(rc)));
    return {};
}

namespace {

// An ended process whose parent has not collected it yet (a zombie).
bool ended(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return true;
    // The process name may itself contain spaces and parentheses, so the last ')' is the one that
    // counts: in "42 (a) b) Z 1" the state found is Z.
    auto close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z';
}

}  // namespace

void waitForReplacedProcess(int timeoutMs) {
    const char* text = std::getenv(kReplacesPidVariable);
    if (!text) return;
    char* end = nullptr;
    long pid = std::strtol(text, &end, 10);
    ::unsetenv(kReplacesPidVariable);
    // Refuses 0 and negative ids, which kill() takes as process groups, and this process's own id,
    // which would only wait out the timeout.
    if (!end || *end != '\0' || pid <= 1 || pid == ::getpid()) return;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
        if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) return;
        // kill() still succeeds on a zombie, so its state has to be read separately.
        if (ended(static_cast<pid_t>(pid))) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

}  // namespace brightfold::update
