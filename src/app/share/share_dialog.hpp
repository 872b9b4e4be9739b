// The share dialog's view model: its labels, the two segmented choices and
// the three switch rows with their on, enabled and description rules.
#pragma once

#include <string>
#include <vector>

#include "app/contract.hpp"
#include "app/share/share_options.hpp"
#include "core/document.hpp"

namespace brightfold {

struct ShareChoice {
    std::string value;
    std::string label;
};
BF_CONTRACT(ShareChoice, value, label)

struct ShareSegment {
    std::string label;
    std::vector<ShareChoice> choices;
};
BF_CONTRACT(ShareSegment, label, choices)

enum class ShareSwitch { showGoal, showChart, hideAmounts };
BF_ENUM(ShareSwitch, (showGoal, "showGoal"), (showChart, "showChart"), (hideAmounts, "hideAmounts"))

struct ShareSwitchRow {
    ShareSwitch key = ShareSwitch::showGoal;
    std::string label;
    std::string description;
    bool on = false;
    bool enabled = true;
};
BF_CONTRACT(ShareSwitchRow, key, label, description, on, enabled)

struct ShareStatusTexts {
    std::string copied;
    std::string saved;
    std::string failed;
};
BF_CONTRACT(ShareStatusTexts, copied, saved, failed)

struct ShareDialogView {
    std::string title;
    std::string previewAlt;
    ShareSegment metric;
    ShareSegment appearance;
    std::vector<ShareSwitchRow> rows;
    std::string copyLabel;
    std::string saveLabel;
    ShareStatusTexts status;
};
BF_CONTRACT(ShareDialogView, title, previewAlt, metric, appearance, rows, copyLabel, saveLabel,
            status)

ShareDialogView shareDialogView(const DataDocument& doc, const ShareOptions& options);

// The picture for the preview, and what copy and save draw.
struct ShareCardPicture {
    std::string dataUrl;  // data:image/png;base64,...
    int width = 0;
    int height = 0;
};
BF_CONTRACT(ShareCardPicture, dataUrl, width, height)

struct ShareSaveResult {
    bool saved = false;  // false when the save dialog was cancelled
    std::string path;
};
BF_CONTRACT(ShareSaveResult, saved, path)

// The save dialog's default name: brightfold-YYYY-MM-DD.png with the UTC date.
std::string shareDefaultFileName(TimeMs now);

}  // namespace brightfold
