// The payment commands: the editor (open, preview, save) and deleting.
#include <optional>
#include <string>

#include "app/commands.hpp"
#include "app/context.hpp"
#include "app/kit/command_args.hpp"
#include "app/kit/command_replies.hpp"
#include "app/modules.hpp"
#include "app/payments/payment_actions.hpp"
#include "app/payments/payment_editor.hpp"
#include "app/ports/platform.hpp"
#include "app/store/store.hpp"

namespace brightfold {

// Each handler parses its arguments, returns the first error it meets, and leaves the real work to
// the editor and action functions. The two editor commands only read the document; save and delete
// change it and then finish through saveAndReply. The handlers hold ctx by reference, so it must
// outlive the table.
void registerPaymentCommands(CommandTable& table, AppContext& ctx) {
    table.addSyncRaw<PaymentEditorArgs, PaymentEditorInit>(
        "payment_editor_init", [&ctx](const Json& args) -> Result<PaymentEditorInit> {
            auto a = readArgs<PaymentEditorArgs>(args);
            if (!a) return fail(a.error());
            const std::optional<std::string> id = presentId(a.value().id);
            const Payment* payment = nullptr;
            // No id opens a blank editor. An id that matches nothing is an error, so a payment
            // deleted meanwhile does not turn into a new one.
            if (id) {
                payment = findPayment(ctx.store.doc(), *id);
                if (!payment) return fail("Payment not found");
            }
            return paymentEditorInit(ctx.store.doc(), payment, presentId(a.value().presetIncomeId),
                                     ctx.platform.now());
        });

    // Takes the same arguments as the save but uses only the draft, so it can run while the user
    // is still typing.
    table.addSyncRaw<PaymentEditorArgs, PaymentEditorPreview>(
        "payment_editor_preview", [&ctx](const Json& args) -> Result<PaymentEditorPreview> {
            auto a = readArgs<PaymentEditorArgs>(args);
            if (!a) return fail(a.error());
            return paymentEditorPreview(ctx.store.doc(), a.value().draft);
        });

    table.addSyncRaw<PaymentEditorArgs, SaveReply>(
        "payment_save", [&ctx](const Json& args) -> Result<SaveReply> {
            auto a = readArgs<PaymentEditorArgs>(args);
            if (!a) return fail(a.error());
            // The draft is checked and converted before the document is touched, so an invalid one
            // changes nothing.
            auto record = paymentRecordFromDraft(ctx.store.doc(), a.value().draft);
            if (!record) return fail(record.error());
            auto note = savePayment(ctx.store.doc(), presentId(a.value().id), record.value(),
                                    ctx.platform.now());
            if (!note) return fail(note.error());
            // Reached only once the change has succeeded. The note is empty when an existing
            // payment was edited.
            return saveAndReply(ctx, note.value());
        });

    table.addSyncRaw<IdArgs, SaveReply>(
        "payment_delete", [&ctx](const Json& args) -> Result<SaveReply> {
            auto id = stringArg(args, "id");
            if (!id) return fail(id.error());
            // A failed delete returns here, so saveAndReply does not run for an unknown id.
            if (Status s = deletePayment(ctx.store.doc(), id.value()); !s) return fail(s.error());
            return saveAndReply(ctx, std::nullopt);
        });
}

}  // namespace brightfold
