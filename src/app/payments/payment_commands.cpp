// The payment commands: the editor (open, preview, save) and deleting.
#include <optional>
#include <string>

#include "app/commands.hpp"
#include "app/context.hpp"
#include "app/kit/command_replies.hpp"
#include "app/modules.hpp"
#include "app/payments/payment_actions.hpp"
#include "app/payments/payment_editor.hpp"
#include "app/ports/platform.hpp"
#include "app/store/store.hpp"

namespace brightfold {

void registerPaymentCommands(CommandTable& table, AppContext& ctx) {
    table.addSync("payment_editor_init", [&ctx](const Json& args) -> Result<Json> {
        auto a = readArgs<PaymentEditorArgs>(args);
        if (!a) return fail(a.error());
        const std::optional<std::string> id = presentId(a.value().id);
        const Payment* payment = nullptr;
        if (id) {
            payment = findPayment(ctx.store.doc(), *id);
            if (!payment) return fail("Payment not found");
        }
        return Json(paymentEditorInit(ctx.store.doc(), payment, presentId(a.value().presetIncomeId),
                                      ctx.platform.now()));
    });

    table.addSync("payment_editor_preview", [&ctx](const Json& args) -> Result<Json> {
        auto a = readArgs<PaymentEditorArgs>(args);
        if (!a) return fail(a.error());
        return Json(paymentEditorPreview(ctx.store.doc(), a.value().draft));
    });

    table.addSync("payment_save", [&ctx](const Json& args) -> Result<Json> {
        auto a = readArgs<PaymentEditorArgs>(args);
        if (!a) return fail(a.error());
        auto record = paymentRecordFromDraft(ctx.store.doc(), a.value().draft);
        if (!record) return fail(record.error());
        auto note = savePayment(ctx.store.doc(), presentId(a.value().id), record.value(), ctx.platform.now());
        if (!note) return fail(note.error());
        return saveAndReply(ctx, note.value());
    });

    table.addSync("payment_delete", [&ctx](const Json& args) -> Result<Json> {
        auto id = stringArg(args, "id");
        if (!id) return fail(id.error());
        if (Status s = deletePayment(ctx.store.doc(), id.value()); !s) return fail(s.error());
        return saveAndReply(ctx, std::nullopt);
    });
}

}  // namespace brightfold
