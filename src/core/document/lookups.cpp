// Ids and lookups of the document.
#include <array>
#include <cstddef>
#include <exception>
#include <random>
#include <string>

#include "core/document.hpp"

namespace brightfold {

std::string newId() {
    // A version-4 UUID from the operating system's random source; the id is
    // the first 8 hex digits of its text form.
    thread_local std::random_device device = [] {
        // The kernel's generator (getrandom), else /dev/urandom; the library
        // default (which may be a CPU instruction) only when neither exists.
        for (const char* token : {"getentropy", "/dev/urandom"}) {
            try {
                return std::random_device(token);
            } catch (const std::exception&) {
            }
        }
        return std::random_device();
    }();
    std::array<unsigned char, 16> bytes{};
    for (std::size_t i = 0; i < bytes.size(); i += 4) {
        const unsigned int word = device();
        for (std::size_t j = 0; j < 4; ++j) {
            bytes[i + j] = static_cast<unsigned char>((word >> (8 * j)) & 0xffu);
        }
    }
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0fu) | 0x40u);  // version 4
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3fu) | 0x80u);  // RFC 4122 variant
    static constexpr char hex[] = "0123456789abcdef";
    std::string id;
    id.reserve(8);
    for (std::size_t i = 0; i < 4; ++i) {
        id.push_back(hex[bytes[i] >> 4]);
        id.push_back(hex[bytes[i] & 0x0f]);
    }
    return id;
}

const Goal* primaryGoal(const DataDocument& doc) {
    if (doc.goals.empty()) return nullptr;
    if (doc.primaryGoalId) {
        for (const Goal& g : doc.goals) {
            if (g.id == *doc.primaryGoalId) return &g;
        }
    }
    return &doc.goals.front();
}

Goal* primaryGoal(DataDocument& doc) {
    return const_cast<Goal*>(primaryGoal(static_cast<const DataDocument&>(doc)));
}

const Income* findIncome(const DataDocument& doc, const std::string& id) {
    for (const Income& i : doc.incomes) {
        if (i.id == id) return &i;
    }
    return nullptr;
}

Income* findIncome(DataDocument& doc, const std::string& id) {
    return const_cast<Income*>(findIncome(static_cast<const DataDocument&>(doc), id));
}

}  // namespace brightfold
