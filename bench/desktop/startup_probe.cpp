// Whole-process start-up figures of a desktop program: starts it, waits for
// the line "pages loaded" on its standard output, then sums the memory of the
// program and every process it started (WebKit's web and network processes).
// Runs each program several times and prints the medians.
//
//   desktop_startup_probe RUNS -- NAME CMD... [-- NAME CMD...]
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Sample {
    double startMs = 0;
    double rssMiB = 0;
    double pssMiB = 0;
    int processes = 0;
};

// Every live process and its parent.
std::map<int, int> parents() {
    std::map<int, int> out;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename();
        if (name.empty() || !std::isdigit(static_cast<unsigned char>(name[0]))) continue;
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        if (!std::getline(stat, line)) continue;
        const auto close = line.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream rest(line.substr(close + 2));
        char state;
        int ppid = 0;
        rest >> state >> ppid;
        out[std::stoi(name)] = ppid;
    }
    return out;
}

std::set<int> tree(int root) {
    const auto all = parents();
    std::set<int> members{root};
    bool grew = true;
    while (grew) {
        grew = false;
        for (const auto& [pid, ppid] : all) {
            if (members.count(ppid) && !members.count(pid)) {
                members.insert(pid);
                grew = true;
            }
        }
    }
    return members;
}

double kbField(const std::string& file, const char* key) {
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(key, 0) == 0) return std::stod(line.substr(std::strlen(key))) / 1024.0;
    }
    return 0;
}

Sample runOnce(const std::vector<std::string>& command) {
    int out[2];
    if (pipe(out) != 0) return {};
    const auto started = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        setpgid(0, 0);
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        std::vector<char*> argv;
        for (const auto& a : command) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    close(out[1]);
    Sample sample;
    std::string seen;
    char buffer[512];
    ssize_t n;
    while ((n = read(out[0], buffer, sizeof buffer)) > 0) {
        seen.append(buffer, static_cast<size_t>(n));
        if (seen.find("pages loaded") != std::string::npos) break;
    }
    sample.startMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    // Let the start settle (idle callbacks, first layout) before measuring.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    for (int member : tree(pid)) {
        const std::string base = "/proc/" + std::to_string(member);
        sample.rssMiB += kbField(base + "/status", "VmRSS:");
        sample.pssMiB += kbField(base + "/smaps_rollup", "Pss:");
        ++sample.processes;
    }
    kill(-pid, SIGTERM);
    for (int member : tree(pid)) kill(member, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    close(out[0]);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    return sample;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s RUNS -- NAME CMD... [-- NAME CMD...]\n", argv[0]);
        return 2;
    }
    const int runs = std::max(1, std::atoi(argv[1]));
    std::vector<std::pair<std::string, std::vector<std::string>>> programs;
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--") == 0) {
            programs.emplace_back();
            continue;
        }
        if (programs.empty()) continue;
        if (programs.back().first.empty()) {
            programs.back().first = argv[i];
        } else {
            programs.back().second.emplace_back(argv[i]);
        }
    }
    std::vector<std::pair<std::string, Sample>> results;
    for (const auto& [name, command] : programs) {
        std::vector<double> start, rss, pss;
        int processes = 0;
        for (int r = 0; r < runs; ++r) {
            Sample s = runOnce(command);
            start.push_back(s.startMs);
            rss.push_back(s.rssMiB);
            pss.push_back(s.pssMiB);
            processes = s.processes;
        }
        Sample m{median(start), median(rss), median(pss), processes};
        results.emplace_back(name, m);
        std::printf("%-12s cold start %7.0f ms   RSS %6.1f MiB   PSS %6.1f MiB   (%d processes, median of %d)\n",
                    name.c_str(), m.startMs, m.rssMiB, m.pssMiB, m.processes, runs);
    }
    if (results.size() >= 2) {
        const Sample& a = results[0].second;
        const Sample& b = results[1].second;
        std::printf("ratio %s / %s: start %.2fx   RSS %.2fx   PSS %.2fx\n", results[0].first.c_str(),
                    results[1].first.c_str(), a.startMs / b.startMs, a.rssMiB / b.rssMiB, a.pssMiB / b.pssMiB);
    }
    return 0;
}
