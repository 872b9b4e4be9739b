/*
 * Creates a uniquely named folder and ties its lifetime to one object.
 */
#include "adapters/update/temp_dir.hpp"

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

namespace brightfold::update {

Result<TempDir> TempDir::create(const std::string& prefix, std::string parent) {
    if (parent.empty()) {
        const char* tmp = std::getenv("TMPDIR");
        parent = tmp && *tmp ? tmp : "/tmp";
    }
    std::string pattern = parent + "/" + prefix + "XXXXXX";
    // mkdtemp writes the chosen name over the six X characters, so it needs a writable,
    // null-terminated copy.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!::mkdtemp(buffer.data()))
        return fail("A temporary folder cannot be created in " + parent + ".");
    return TempDir(std::string(buffer.data()));
}

TempDir::~TempDir() {
    // A moved-from object has an empty path and must delete nothing. The error_code form keeps
    // removal failures from throwing here.
    if (path_.empty()) return;
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

}  // namespace brightfold::update
