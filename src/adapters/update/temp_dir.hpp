// A private temporary folder (mode 0700) that is removed with everything in
// it when the object goes away.
#pragma once

#include <string>

#include "core/result.hpp"

namespace brightfold::update {

class TempDir {
public:
    // Creates "<parent>/<prefix>XXXXXX"; parent defaults to $TMPDIR or /tmp.
    static Result<TempDir> create(const std::string& prefix, std::string parent = {});
    TempDir(TempDir&& other) noexcept : path_(std::move(other.path_)) { other.path_.clear(); }
    TempDir& operator=(TempDir&&) = delete;
    TempDir(const TempDir&) = delete;
    ~TempDir();

    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    explicit TempDir(std::string path) : path_(std::move(path)) {}
    std::string path_;
};

}  // namespace brightfold::update
