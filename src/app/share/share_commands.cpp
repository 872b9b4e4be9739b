// The share dialog's commands. Every picture — the preview, the copied image
// and the saved file — comes from the one renderer, drawn on the share worker
// from a scene taken of the document when the command arrives.
#include <glib.h>

#include <memory>
#include <string_view>

#include "app/commands.hpp"
#include "app/context.hpp"
#include "app/modules.hpp"
#include "app/ports/platform.hpp"
#include "app/share/share_dialog.hpp"
#include "app/share/share_worker.hpp"
#include "app/store/files.hpp"
#include "app/store/store.hpp"

namespace brightfold {

namespace {

std::string base64(const std::vector<std::uint8_t>& bytes) {
    gchar* text = g_base64_encode(bytes.data(), bytes.size());
    std::string out(text);
    g_free(text);
    return out;
}

// Runs `then` on the main loop with the card for the options, or replies
// with the argument error.
void withCard(AppContext& ctx, ShareRenderWorker& worker, const Json& args, bool preview,
              CommandReply reply, std::function<void(ShareCardImage, CommandReply)> then) {
    auto options = shareOptionsArg(args);
    if (!options) return reply(fail(options.error()));
    ShareCardScene scene = shareCardScene(ctx.store.doc(), options.value(), ctx.platform.now());
    worker.submit(
        std::move(scene), preview,
        [reply = std::move(reply), then = std::move(then)](Result<ShareCardImage> image) mutable {
            if (!image) return reply(fail(image.error()));
            then(std::move(image).value(), std::move(reply));
        });
}

}  // namespace

void registerShareCommands(CommandTable& table, AppContext& ctx) {
    auto worker = std::make_shared<ShareRenderWorker>(ctx.platform);

    table.addSyncRaw<ShareArgs, ShareDialogView>(
        "share_dialog_view", [&ctx](const Json& args) -> Result<ShareDialogView> {
            auto options = shareOptionsArg(args);
            if (!options) return fail(options.error());
            return shareDialogView(ctx.store.doc(), options.value());
        });

    // The preview: a newer request drops an older one still waiting.
    table.addRaw<ShareArgs, ShareCardPicture>(
        "share_card_render", [&ctx, worker](const Json& args, CommandReply reply) {
            withCard(ctx, *worker, args, true, std::move(reply),
                     [](ShareCardImage image, CommandReply r) {
                         r(Json(ShareCardPicture{"data:image/png;base64," + base64(image.png),
                                                 image.width, image.height}));
                     });
        });

    table.addRaw<ShareArgs, std::nullptr_t>(
        "share_card_copy", [&ctx, worker](const Json& args, CommandReply reply) {
            withCard(ctx, *worker, args, false, std::move(reply),
                     [&ctx](ShareCardImage image, CommandReply r) {
                         if (Status s = ctx.platform.writeClipboardImage(image.png); !s)
                             return r(fail(s.error()));
                         r(Json(nullptr));
                     });
        });

    // Asks for the path first; a cancelled dialog draws and writes nothing.
    table.addRaw<ShareArgs, ShareSaveResult>("share_card_save", [&ctx, worker](const Json& args,
                                                                               CommandReply reply) {
        if (auto options = shareOptionsArg(args); !options) return reply(fail(options.error()));
        FileDialogOptions dialog{
            "Save share card", shareDefaultFileName(ctx.platform.now()), {{"PNG image", {"png"}}}};
        std::optional<std::string> path = ctx.platform.saveFileDialog(dialog);
        if (!path || path->empty()) return reply(Json(ShareSaveResult{}));
        withCard(ctx, *worker, args, false, std::move(reply),
                 [p = *path](ShareCardImage image, CommandReply r) {
                     std::string_view bytes(reinterpret_cast<const char*>(image.png.data()),
                                            image.png.size());
                     if (Status s = replaceFileDurably(posixFileSystem(), p, bytes); !s)
                         return r(fail(s.error()));
                     r(Json(ShareSaveResult{true, p}));
                 });
    });
}

}  // namespace brightfold
