// A key store that keeps the key in this process only: for unit tests and for
// the dev transport when it runs without a keyring.
#include <mutex>

#include "app/ports/stripe.hpp"

namespace brightfold {
namespace {

class MemoryKeyStore final : public KeyStore {
public:
    Status store(const std::string& key) override {
        std::lock_guard lock(mutex_);
        key_ = key;
        return Status::success();
    }
    Result<std::optional<std::string>> read() override {
        std::lock_guard lock(mutex_);
        return key_;
    }
    Status clear() override {
        std::lock_guard lock(mutex_);
        key_.reset();
        return Status::success();
    }

private:
    std::mutex mutex_;
    std::optional<std::string> key_;
};

}  // namespace

std::unique_ptr<KeyStore> makeMemoryKeyStore() { return std::make_unique<MemoryKeyStore>(); }

}  // namespace brightfold
