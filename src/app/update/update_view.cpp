/*
 * Derives the header button and the settings row from the update state, without changing or
 * keeping anything. Both parts use the same `offering` test and offer text, so they show and
 * disable the install together.
 */
#include "app/update/update_view.hpp"

namespace brightfold {

UpdateView updateView(UpdateStatus status, const std::optional<std::string>& version,
                      const std::string& appVersion, const std::string& detail) {
    UpdateView v;
    v.status = status;
    v.version = version;
    // Version 1.2.0 gives "Update to v1.2.0"; the text is used only while the status is available.
    const std::string offered = "Update to v" + version.value_or("");
    const bool offering = status == UpdateStatus::available || status == UpdateStatus::installing;

    v.header.visible = offering;
    if (offering) {
        v.header.disabled = status == UpdateStatus::installing;
        v.header.text = v.header.disabled ? "Installing update\xE2\x80\xA6" : offered;
    }

    UpdateRow& row = v.row;
    row.title = "Updates";
    row.statusTone = status == UpdateStatus::error ? UpdateTone::error : UpdateTone::muted;
    // The detail is copied only here, so in other statuses the row carries no old failure text.
    if (status == UpdateStatus::error) {
        row.status = "Couldn't check for updates";
        row.detail = detail;
    } else if (status == UpdateStatus::current) {
        row.status = "Version " + appVersion + " \xC2\xB7 up to date";
    } else {
        row.status = "Version " + appVersion;
    }
    // The action decides what the button starts: install while an update is offered or installing,
    // otherwise a check, also after an error.
    if (offering) {
        row.action = UpdateAction::install;
        row.buttonDisabled = status == UpdateStatus::installing;
        row.button = row.buttonDisabled ? "Installing\xE2\x80\xA6" : offered;
    } else {
        row.action = UpdateAction::check;
        row.buttonDisabled = status == UpdateStatus::checking;
        row.button = row.buttonDisabled ? "Checking\xE2\x80\xA6" : "Check for updates";
    }
    return v;
}

}  // namespace brightfold
