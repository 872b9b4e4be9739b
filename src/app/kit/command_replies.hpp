// What every saving command shares: reading an optional id and answering
// with the save's note.
#pragma once

#include <optional>
#include <string>

#include "app/kit/view_common.hpp"
#include "core/json.hpp"
#include "core/result.hpp"

namespace brightfold {

struct AppContext;

// An id argument that may be absent: null and "" both mean none.
std::optional<std::string> presentId(const std::optional<std::string>& id);

// Saves with the note and answers {"note": note}, or the save's error text.
Result<SaveReply> saveAndReply(AppContext& ctx, const std::optional<std::string>& note);

}  // namespace brightfold
