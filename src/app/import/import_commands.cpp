// The import dialog's commands. The file is chosen in the platform's open
// dialog and read here (never a path from the page), opened and re-read on
// the background worker, and only the finished view model or import comes
// back to the main loop, where the document is changed and saved.
//
//   import_open          open dialog, read and parse (with the choices remembered
//                        for the file's layout): {status, session, choices, failure}
//   import_dialog_view   {session, choices?} → the view model
//   import_commit        {session, choices}  → {imported, note}
//   import_close         {session}: the file is let go
#include <memory>

#include "app/background.hpp"
#include "app/commands.hpp"
#include "app/context.hpp"
#include "app/import/import_actions.hpp"
#include "app/import/import_dialog.hpp"
#include "app/import/import_layouts.hpp"
#include "app/kit/command_args.hpp"
#include "app/kit/view_common.hpp"
#include "app/modules.hpp"
#include "app/ports/platform.hpp"
#include "app/store/store.hpp"

namespace brightfold {

namespace {

// The one file open in the dialog. Lives on the main loop.
struct ImportState {
    explicit ImportState(Platform& platform) : worker(platform) {}
    int lastSession = 0;
    int session = 0;  // 0: none open
    std::shared_ptr<const ImportFile> file;
    BackgroundWorker worker;
};

Result<std::shared_ptr<const ImportFile>> sessionFile(const ImportState& state, const Json& args) {
    auto it = args.find("session");
    if (it == args.end() || !it->is_number_integer())
        return fail("missing required argument `session`");
    if (state.session == 0 || it->get<int>() != state.session || !state.file)
        return fail("This import is no longer open.");
    return state.file;
}

Result<ImportChoices> choicesArg(const Json& args, const ImportFile& file) {
    auto it = args.find("choices");
    if (it == args.end() || it->is_null()) return initialImportChoices(file);
    try {
        return it->get<ImportChoices>();
    } catch (const Json::exception&) {
        return fail("invalid argument `choices`: expected the import choices");
    }
}

std::vector<ImportSource> sourcesOf(const DataDocument& doc) {
    std::vector<ImportSource> out;
    for (const Income* income : incomesByName(doc)) out.push_back({income->id, income->name});
    return out;
}

}  // namespace

void registerImportCommands(CommandTable& table, AppContext& ctx) {
    auto state = std::make_shared<ImportState>(ctx.platform);

    table.addRaw<NoArgs, ImportOpened>("import_open", [&ctx, state](const Json&,
                                                                    CommandReply reply) {
        FileDialogOptions dialog{"Import payments", "", {{"CSV", {"csv", "tsv", "txt"}}}};
        std::optional<std::string> path = ctx.platform.openFileDialog(dialog);
        if (!path || path->empty())
            return reply(
                Json(ImportOpened{ImportOpenStatus::cancelled, 0, std::nullopt, std::nullopt}));
        // A new file replaces the one open before.
        state->session = 0;
        state->file.reset();
        state->worker.submit(
            "",
            [weak = std::weak_ptr(state), reply, p = *path,
             layouts =
                 rememberedLayouts(ctx.store.doc().settings)]() -> BackgroundWorker::MainTask {
                auto opened = std::make_shared<Result<ImportFile>>(openImportFile(p));
                if (*opened) *opened = withRememberedLayout(std::move(*opened).value(), layouts);
                return [weak, reply, opened] {
                    ImportOpened answer{ImportOpenStatus::failed, 0, std::nullopt, std::nullopt};
                    {
                        // Let go of the state before replying: the reply may
                        // end the state's last user.
                        auto state = weak.lock();
                        if (!state) return;
                        if (!*opened) {
                            answer.failure = importFailureView(opened->error());
                        } else {
                            state->file =
                                std::make_shared<const ImportFile>(std::move(*opened).value());
                            state->session = ++state->lastSession;
                            answer = {ImportOpenStatus::opened, state->session,
                                      initialImportChoices(*state->file), std::nullopt};
                        }
                    }
                    reply(Json(answer));
                };
            },
            [reply] {
                reply(Json(
                    ImportOpened{ImportOpenStatus::failed, 0, std::nullopt,
                                 importFailureView("Couldn't read the file: not enough memory.")}));
            });
    });

    // Computed on the worker; a newer request replaces one still waiting. A
    // file read in another encoding or split anew is kept for the next view.
    table.addRaw<ImportSessionArgs, ImportDialogView>(
        "import_dialog_view", [&ctx, state](const Json& args, CommandReply reply) {
            auto file = sessionFile(*state, args);
            if (!file) return reply(fail(file.error()));
            auto choices = choicesArg(args, *file.value());
            if (!choices) return reply(fail(choices.error()));
            const DataDocument& doc = ctx.store.doc();
            auto existing = std::make_shared<PaymentCounts>(paymentCounts(doc));
            state->worker.submit(
                "view",
                [weak = std::weak_ptr(state), session = state->session, reply, f = file.value(),
                 c = choices.value(), existing, sources = sourcesOf(doc),
                 currency = doc.settings.currency]() -> BackgroundWorker::MainTask {
                    auto read = fileForChoices(f, c);
                    if (!read) return [reply, error = read.error()] { reply(fail(error)); };
                    auto view = std::make_shared<Json>(
                        importDialogView(*read.value(), c, *existing, sources, currency));
                    return [weak, session, reply, view, read = read.value()] {
                        if (auto state = weak.lock();
                            state && state->session == session && state->file)
                            state->file = read;
                        reply(std::move(*view));
                    };
                },
                [reply] { reply(fail("superseded")); });
        });

    table.addRaw<ImportSessionArgs, ImportResult>("import_commit", [&ctx, state](
                                                                       const Json& args,
                                                                       CommandReply reply) {
        auto file = sessionFile(*state, args);
        if (!file) return reply(fail(file.error()));
        auto choices = choicesArg(args, *file.value());
        if (!choices) return reply(fail(choices.error()));
        // The file is spent: a second press imports nothing twice.
        state->session = 0;
        state->file.reset();
        state->worker.submit(
            "",
            [&ctx, reply, f = file.value(), c = choices.value()]() -> BackgroundWorker::MainTask {
                auto read = fileForChoices(f, c);
                if (!read) return [reply, error = read.error()] { reply(fail(error)); };
                // Every good row: which were imported before is decided on
                // the main loop, against the document as it is then.
                ImportChoices all = c;
                all.includeDuplicates = true;
                auto candidates = std::make_shared<std::vector<ImportCandidate>>(
                    importableCandidates(*read.value(), all, {}));
                return [&ctx, reply, c, candidates, read = read.value()] {
                    if (!ctx.store.ready())
                        return reply(fail("The data file is not open, so nothing was imported."));
                    DataDocument& doc = ctx.store.doc();
                    markImportedBefore(*candidates, paymentCounts(doc));
                    if (!c.includeDuplicates)
                        std::erase_if(*candidates,
                                      [](const ImportCandidate& x) { return x.duplicate; });
                    const int n = static_cast<int>(candidates->size());
                    std::optional<std::string> note =
                        importPayments(doc, *candidates, c.incomeId, ctx.platform.now());
                    if (!note) return reply(Json(ImportResult{0, std::nullopt}));
                    rememberLayout(doc.settings, read->layoutKey,
                                   {read->encoding, read->separator, columnsOf(c)});
                    if (Status saved = ctx.store.save(note); !saved)
                        return reply(fail(saved.error()));
                    reply(Json(ImportResult{n, note}));
                };
            },
            [reply] { reply(fail("The import could not be finished.")); });
    });

    table.addSyncRaw<ImportSessionArgs, std::nullptr_t>(
        "import_close", [state](const Json& args) -> Result<std::nullptr_t> {
            if (sessionFile(*state, args)) {
                state->session = 0;
                state->file.reset();
            }
            return nullptr;
        });
}

}  // namespace brightfold
