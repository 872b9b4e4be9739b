// The texts of the update state: the dashboard header's button and the
// settings view's "Updates" row.
#pragma once

#include <optional>
#include <string>

#include "app/contract.hpp"
#include "app/update/update_state.hpp"

namespace brightfold {

// Shown while an update is offered or installing.
struct UpdateHeaderButton {
    bool visible = false;
    std::string text;  // "Update to v1.2.0" | "Installing update…"
    bool disabled = false;
};
BF_CONTRACT(UpdateHeaderButton, visible, text, disabled)

enum class UpdateTone { muted, error };
BF_ENUM(UpdateTone, (muted, "muted"), (error, "error"))

enum class UpdateAction { check, install };
BF_ENUM(UpdateAction, (check, "check"), (install, "install"))

BF_ENUM(UpdateStatus, (idle, "idle"), (checking, "checking"), (available, "available"),
        (current, "current"), (installing, "installing"), (error, "error"))

struct UpdateRow {
    std::string title;   // "Updates"
    std::string status;  // "Version 1.0.7" | "… · up to date" | "Couldn't check for updates"
    UpdateTone statusTone = UpdateTone::muted;
    std::string detail;  // why the last attempt failed, for the tooltip; empty otherwise
    std::string button;  // "Check for updates" | "Checking…" | "Update to v1.2.0" | "Installing…"
    UpdateAction action = UpdateAction::check;
    bool buttonDisabled = false;
};
BF_CONTRACT(UpdateRow, title, status, statusTone, detail, button, action, buttonDisabled)

struct UpdateView {
    UpdateStatus status = UpdateStatus::idle;
    std::optional<std::string> version;
    UpdateHeaderButton header;
    UpdateRow row;
};
BF_CONTRACT(UpdateView, status, version, header, row)

UpdateView updateView(UpdateStatus status, const std::optional<std::string>& version,
                      const std::string& appVersion, const std::string& detail = {});

}  // namespace brightfold
