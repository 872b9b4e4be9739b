// Whole-process start-up figures of a desktop program: starts it, waits for
// the line "pages loaded" on its standard output, then sums the memory of the
// program and every process it started (WebKit's web and network processes).
// Runs the programs in turn (A, B, A, B, ...) and prints the medians, with
// the memory of each kind of process (by its command name).
//
//   desktop_startup_probe RUNS [--watcher] -- NAME CMD... [-- NAME CMD...]
//
// --watcher: a StatusNotifierWatcher with a host stands on the session bus,
// so that a tray application starts as it would under a panel.
#include <gio/gio.h>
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

// Figures of one run, summed over its process tree; main reuses the type for the medians. RSS
// counts a shared page in full for every process that maps it, while PSS splits it among them, so
// the PSS sum is the one that doesn't count shared memory repeatedly.
struct Sample {
    double startMs = 0;
    double rssMiB = 0;
    double pssMiB = 0;
    int processes = 0;
    // RSS and PSS by process name (WebKitWebProcess, WebKitNetworkProcess, ...).
    std::map<std::string, std::pair<double, double>> byName;
};

// Every live process and its parent.
std::map<int, int> parents() {
    std::map<int, int> out;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename();
        if (name.empty() || !std::isdigit(static_cast<unsigned char>(name[0]))) continue;
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        // A process can exit between the directory listing and this read; it is then left out.
        if (!std::getline(stat, line)) continue;
        // The command name stands in parentheses and may itself contain spaces or a closing
        // parenthesis, so the fields are read from after the last one. In "412 (a) b) S 88" that
        // leaves "S 88": state S, parent 88.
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

// Collects root and its descendants from one snapshot, repeating passes until none adds a process.
// One pass isn't enough, as a child can have a lower pid than its parent: with root 50, 60 under
// 50 and 40 under 60, the first pass adds 60 and the second 40. A process whose parent has exited
// gets a new parent and may drop out of the tree.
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

// Finds the first line that starts with key and converts its kB to MiB: "VmRSS: 2048 kB" gives 2.
// A file that can't be opened or lacks the key gives 0, so a process that has just exited adds no
// memory.
double kbField(const std::string& file, const char* key) {
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(key, 0) == 0) return std::stod(line.substr(std::strlen(key))) / 1024.0;
    }
    return 0;
}

// Starts the command with its output on a pipe, times it up to the marker line, measures its
// process tree and then ends it. If no pipe can be made, the result is all zeros.
Sample runOnce(const std::vector<std::string>& command) {
    int out[2];
    if (pipe(out) != 0) return {};
    // Taken before the fork, so the start time includes creating the process and loading the
    // program.
    const auto started = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        // Puts the child in a process group numbered by its own pid, which is what lets kill(-pid)
        // below reach the group without hitting the probe.
        setpgid(0, 0);
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        std::vector<char*> argv;
        for (const auto& a : command) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        // Reached only if execvp fails. _exit skips the exit handlers and stdio buffers copied
        // from the parent.
        _exit(127);
    }
    // The parent must drop its write end, or read would never report end of file when the program
    // exits without printing the marker.
    close(out[1]);
    Sample sample;
    std::string seen;
    char buffer[512];
    ssize_t n;
    // Output is accumulated because the marker may be split between two reads, such as "pages lo"
    // and "aded". The loop also ends at end of file or on an error, and startMs is then the time
    // up to that point.
    while ((n = read(out[0], buffer, sizeof buffer)) > 0) {
        seen.append(buffer, static_cast<size_t>(n));
        if (seen.find("pages loaded") != std::string::npos) break;
    }
    sample.startMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started)
            .count();
    // Let the start settle (idle callbacks, first layout) before measuring.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    for (int member : tree(pid)) {
        const std::string base = "/proc/" + std::to_string(member);
        const double rss = kbField(base + "/status", "VmRSS:");
        const double pss = kbField(base + "/smaps_rollup", "Pss:");
        std::ifstream commFile(base + "/comm");
        std::string comm;
        std::getline(commFile, comm);
        sample.rssMiB += rss;
        sample.pssMiB += pss;
        // Processes with the same name share one slot, so two web processes appear as their sum.
        auto& slot = sample.byName[comm];
        slot.first += rss;
        slot.second += pss;
        ++sample.processes;
    }
    // The group gets the signal first; the tree is then read again to reach descendants that moved
    // to another group.
    kill(-pid, SIGTERM);
    for (int member : tree(pid)) kill(member, SIGTERM);
    int status = 0;
    // Blocks until the program has exited and reaps it. The read end of the pipe stays open until
    // after this, so late output doesn't meet a closed pipe.
    waitpid(pid, &status, 0);
    close(out[0]);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    return sample;
}

// Accepts every item, reports a host; runs on a thread of its own.
void startWatcher() {
    std::thread([] {
        GMainContext* context = g_main_context_new();
        // GDBus delivers calls to the context that is the thread's default when the object is
        // registered, so this must come before the registration, and the loop below must run the
        // same context.
        g_main_context_push_thread_default(context);
        GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
        // Without a session bus the thread just ends, and the runs go on with no watcher.
        if (!bus) return;
        static const char* xml = R"XML(
<node><interface name="org.kde.StatusNotifierWatcher">
  <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
  <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
</interface></node>)XML";
        GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(xml, nullptr);
        static const GDBusInterfaceVTable vtable = {
            +[](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant*,
                GDBusMethodInvocation* invocation,
                gpointer) { g_dbus_method_invocation_return_value(invocation, nullptr); },
            +[](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GError**,
                gpointer) { return g_variant_new_boolean(TRUE); },
            nullptr,
            {nullptr}};
        g_dbus_connection_register_object(bus, "/StatusNotifierWatcher", info->interfaces[0],
                                          &vtable, nullptr, nullptr, nullptr);
        g_bus_own_name_on_connection(bus, "org.kde.StatusNotifierWatcher",
                                     G_BUS_NAME_OWNER_FLAGS_NONE, nullptr, nullptr, nullptr,
                                     nullptr);
        GMainLoop* loop = g_main_loop_new(context, FALSE);
        g_main_loop_run(loop);
    }).detach();
    // Gives the thread time to register the object and request the name before the first program
    // starts.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
}

// Takes a copy so that the caller's order survives sorting. An even count yields the upper middle
// value, so 10, 20, 30, 40 gives 30; an empty list gives 0.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s RUNS [--watcher] -- NAME CMD... [-- NAME CMD...]\n",
                     argv[0]);
        return 2;
    }
    // atoi turns text that isn't a number into 0, which is raised to one run here.
    const int runs = std::max(1, std::atoi(argv[1]));
    std::vector<std::pair<std::string, std::vector<std::string>>> programs;
    for (int i = 2; i < argc; ++i) {
        // Recognised only before the first "--"; after that the same word is part of a program's
        // name or command.
        if (programs.empty() && std::strcmp(argv[i], "--watcher") == 0) {
            startWatcher();
            continue;
        }
        // Each bare "--" opens a new program, so a measured command can't contain one as an
        // argument. In "5 -- app ./app -x -- bare ./bare", app gets the command "./app -x".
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
    std::vector<std::vector<Sample>> samples(programs.size());
    for (int r = 0; r < runs; ++r) {
        for (std::size_t p = 0; p < programs.size(); ++p)
            samples[p].push_back(runOnce(programs[p].second));
    }
    std::vector<std::pair<std::string, Sample>> results;
    for (std::size_t p = 0; p < programs.size(); ++p) {
        std::vector<double> start, rss, pss;
        std::map<std::string, std::pair<std::vector<double>, std::vector<double>>> byName;
        for (const Sample& s : samples[p]) {
            start.push_back(s.startMs);
            rss.push_back(s.rssMiB);
            pss.push_back(s.pssMiB);
            for (const auto& [comm, mem] : s.byName) {
                // A name is recorded only for the runs in which it appeared, so its median covers
                // those runs alone and the printed count can be lower than the number of runs.
                byName[comm].first.push_back(mem.first);
                byName[comm].second.push_back(mem.second);
            }
        }
        const std::string& name = programs[p].first;
        // The process count comes from the last run, unlike the other figures, which are medians.
        Sample m{median(start), median(rss), median(pss), samples[p].back().processes, {}};
        results.emplace_back(name, m);
        std::printf(
            "%-16s cold start %7.0f ms   RSS %6.1f MiB   PSS %6.1f MiB   (%d processes, median of "
            "%d)\n",
            name.c_str(), m.startMs, m.rssMiB, m.pssMiB, m.processes, runs);
        for (const auto& [comm, mem] : byName) {
            std::printf("    %-22s RSS %6.1f MiB   PSS %6.1f MiB   (in %zu of %d runs)\n",
                        comm.c_str(), median(mem.first), median(mem.second), mem.first.size(),
                        runs);
        }
    }
    // Every program against the last one (the baseline).
    if (results.size() >= 2) {
        const auto& [baseName, b] = results.back();
        // Stops before the last entry, so the baseline isn't compared with itself. Programs A, B
        // and C print A / C and B / C; 900 ms against 600 ms shows as 1.50x.
        for (std::size_t i = 0; i + 1 < results.size(); ++i) {
            const Sample& x = results[i].second;
            std::printf("ratio %s / %s: start %.2fx   RSS %.2fx   PSS %.2fx\n",
                        results[i].first.c_str(), baseName.c_str(), x.startMs / b.startMs,
                        x.rssMiB / b.rssMiB, x.pssMiB / b.pssMiB);
        }
    }
    return 0;
}
