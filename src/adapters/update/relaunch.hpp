// Handing the process over to a newly installed version. The old process
// starts the new one with BRIGHTFOLD_REPLACES_PID set to its own id and then
// ends; the new one waits for that process to be gone before it claims the
// single-instance name, so the handover never drops the new process.
#pragma once

#include <string>

#include "core/result.hpp"

namespace brightfold::update {

inline constexpr const char* kReplacesPidVariable = "BRIGHTFOLD_REPLACES_PID";

// Starts `executable` (no arguments) detached, with the variable set.
Status launchReplacement(const std::string& executable);

// In the new process: waits (at most `timeoutMs`) until the process named by
// the variable has ended, then clears the variable. Returns at once when it
// is not set.
void waitForReplacedProcess(int timeoutMs = 30000);

}  // namespace brightfold::update
