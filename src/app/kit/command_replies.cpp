/*
 * Treats an empty id as none and ends a saving command: the reply carries the note only after the
 * store has saved without an error.
 */
#include "app/kit/command_replies.hpp"

#include "app/context.hpp"
#include "app/kit/view_common.hpp"
#include "app/store/store.hpp"

namespace brightfold {

std::optional<std::string> presentId(const std::optional<std::string>& id) {
    return id && !id->empty() ? id : std::nullopt;
}

Result<SaveReply> saveAndReply(AppContext& ctx, const std::optional<std::string>& note) {
    if (Status saved = ctx.store.save(note); !saved) return fail(saved.error());
    return SaveReply{note};
}

}  // namespace brightfold
