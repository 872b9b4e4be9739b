// The argument objects of the host's own commands.
#pragma once

#include <string>

#include "app/contract.hpp"

namespace brightfold {

// The texts paired with these values below are the page names Host::onPageLoaded takes, "main" and
// "popover", so the two must change together.
enum class PageName { main, popover };
BF_ENUM(PageName, (main, "main"), (popover, "popover"))

struct PageReadyArgs {
    PageName page = PageName::main;
};
BF_CONTRACT(PageReadyArgs, page)

struct TrayTitleArgs {
    std::string title;
};
BF_CONTRACT(TrayTitleArgs, title)

struct TextFileArgs {
    std::string path;
    std::string contents;
};
BF_CONTRACT(TextFileArgs, path, contents)

struct BinaryFileArgs {
    std::string path;
    // Base64 text, because the arguments are JSON, which has no type for raw bytes.
    std::string dataBase64;
};
BF_CONTRACT(BinaryFileArgs, path, dataBase64)

struct HotkeyArgs {
    bool enabled = false;
};
BF_CONTRACT(HotkeyArgs, enabled)

}  // namespace brightfold
