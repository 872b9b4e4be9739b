// Merging snapshots into the document: creation, updates with rate history,
// churn and reopening, adoption of linked incomes, exclusions and payments.
#include "core/stripe_merge.hpp"

#include <gtest/gtest.h>

namespace brightfold {
namespace {

// The tests pass the time in rather than reading a clock, so createdAt has a fixed expected value.
constexpr TimeMs kNow = 1767225600000.0;  // 2026-01-01T00:00:00Z

// The customer id is derived from the subscription id, so sub_a belongs to cus_sub_a. A charge
// must carry that exact string to be linked to the income.
SubscriptionCandidate sub(const std::string& id, const std::string& name, double amount,
                          std::optional<std::string> until = std::nullopt) {
    SubscriptionCandidate c;
    c.stripeId = id;
    c.customerId = "cus_" + id;
    c.name = name;
    c.amount = amount;
    c.cadence = "monthly";
    c.since = "2025-01-15";
    c.until = std::move(until);
    c.periodStart = "2025-12-01";
    return c;
}

// Without a customer the resulting payment is not tied to any income.
ChargeCandidate chargeImport(const std::string& id, double amount,
                             std::optional<std::string> customer = std::nullopt) {
    ChargeCandidate c;
    c.stripeId = id;
    c.customerId = std::move(customer);
    c.amount = amount;
    c.date = "2025-12-01";
    c.note = "Order";
    return c;
}

// Sets no amount, customer or note, because a void is matched to a stored payment by its Stripe
// id.
ChargeCandidate chargeVoid(const std::string& id) {
    ChargeCandidate c;
    c.stripeId = id;
    c.date = "2025-12-01";
    c.voided = true;
    return c;
}

TEST(StripeMerge, CreatesIncomesAndPaymentsWithNotes) {
    DataDocument doc = defaultDocument();
    StripeSnapshot snap;
    snap.subs = {sub("sub_a", "Acme", 60), sub("sub_b", "Bea", 49.99, "2025-03-05")};
    // ch_1 names the customer of sub_a and ch_2 has none. ch_3 voids a payment that was not
    // stored, so it must add nothing to the counts, the total or the notes.
    snap.charges = {chargeImport("ch_1", 50, "cus_sub_a"), chargeImport("ch_2", 70.5),
                    chargeVoid("ch_3")};
    SyncSummary s = mergeStripeSnapshot(doc, snap, {}, {}, kNow);

    EXPECT_EQ(s.created, 2);
    EXPECT_EQ(s.payments, 2);
    EXPECT_DOUBLE_EQ(s.paymentsTotal, 120.5);
    // Amounts are printed without trailing zeros: 60 as $60, and 50 + 70.5 as $120.5. The payments
    // share one note, while each new income gets its own.
    EXPECT_EQ(s.notes, (std::vector<std::string>{
                           "Stripe sync: added Acme ($60 per month)",
                           "Stripe sync: added Bea ($49.99 per month, ends Mar 5, 2025)",
                           "Stripe sync: imported 2 payments ($120.5)"}));
    ASSERT_EQ(doc.incomes.size(), 2u);
    const Income& acme = doc.incomes[0];
    EXPECT_EQ(acme.source, "stripe");
    EXPECT_EQ(acme.stripeId, "sub_a");
    EXPECT_EQ(acme.stripeCustomerId, "cus_sub_a");
    EXPECT_EQ(acme.since, "2025-01-15");
    EXPECT_EQ(acme.createdAt, "2026-01-01T00:00:00.000Z");
    EXPECT_EQ(acme.id.size(), 8u);
    ASSERT_EQ(doc.payments.size(), 2u);
    // The income was created by this same merge, so subscriptions have to be applied before
    // charges for the link to be found.
    EXPECT_EQ(doc.payments[0].incomeId, acme.id);
    EXPECT_FALSE(doc.payments[1].incomeId);
    EXPECT_EQ(doc.payments[0].source, "stripe");
    EXPECT_EQ(doc.payments[0].note, "Order");

    // The same data again changes nothing and says nothing.
    const Json before = toJson(doc);
    // The clock is moved on by an hour, so a timestamp rewritten during an idle sync would show up
    // in the comparison with the earlier JSON.
    SyncSummary again = mergeStripeSnapshot(doc, snap, {}, {}, kNow + 3600000);
    EXPECT_TRUE(again.notes.empty());
    EXPECT_EQ(again.created + again.updated + again.churned + again.payments, 0);
    EXPECT_EQ(toJson(doc), before);

    StripeSnapshot one;
    one.charges = {chargeImport("ch_9", 5)};
    EXPECT_EQ(mergeStripeSnapshot(doc, one, {}, {}, kNow).notes,
              std::vector<std::string>{"Stripe sync: imported 1 payment ($5)"});
}

TEST(StripeMerge, FollowsStripeButKeepsTheUsersName) {
    DataDocument doc = defaultDocument();
    StripeSnapshot snap;
    snap.subs = {sub("sub_a", "Acme", 60)};
    (void)mergeStripeSnapshot(doc, snap, {}, {}, kNow);
    doc.incomes[0].name = "My best client";
    // The flag marks the name as the user's own. The candidate still says Acme, and the merge must
    // not copy that over.
    doc.incomes[0].nameEdited = true;

    snap.subs[0].amount = 80;
    snap.subs[0].periodStart = "2026-02-15";
    snap.subs[0].since = "2025-01-16";
    snap.subs[0].active = false;
    SyncSummary s = mergeStripeSnapshot(doc, snap, {}, {}, kNow);
    // Four fields change, yet just the new rate is reported, under the user's name. The moved
    // start and the pause are applied silently, and the income counts as updated once.
    EXPECT_EQ(s.notes, std::vector<std::string>{
                           "Stripe sync: My best client rate changed to $80 per month"});
    EXPECT_EQ(s.updated, 1);
    const Income& i = doc.incomes[0];
    EXPECT_EQ(i.name, "My best client");
    EXPECT_DOUBLE_EQ(i.amount, 80);
    EXPECT_EQ(i.since, "2025-01-16");
    EXPECT_FALSE(i.active);
    ASSERT_TRUE(i.rates);
    // The first price change creates the history: the old rate of 60 runs from the start date and
    // the new one of 80 from the current period start. The first entry takes the corrected start,
    // 2025-01-16, so it stays in line with since.
    ASSERT_EQ(i.rates->size(), 2u);
    EXPECT_EQ((*i.rates)[0].from, "2025-01-16");
    EXPECT_DOUBLE_EQ((*i.rates)[0].amount, 60);
    EXPECT_EQ((*i.rates)[1].from, "2026-02-15");

    // A second change in the same period replaces that period's entry.
    snap.subs[0].amount = 90;
    (void)mergeStripeSnapshot(doc, snap, {}, {}, kNow);
    ASSERT_EQ(doc.incomes[0].rates->size(), 2u);
    EXPECT_DOUBLE_EQ((*doc.incomes[0].rates)[1].amount, 90);
}

TEST(StripeMerge, ChurnMovedCancellationAndReopen) {
    DataDocument doc = defaultDocument();
    StripeSnapshot snap;
    snap.subs = {sub("sub_a", "Acme", 60)};
    (void)mergeStripeSnapshot(doc, snap, {}, {}, kNow);

    // Gaining an end date counts as churn at once, although this date lies after kNow.
    snap.subs[0].until = "2026-03-31";
    SyncSummary churned = mergeStripeSnapshot(doc, snap, {}, {}, kNow);
    EXPECT_EQ(churned.notes, std::vector<std::string>{"Stripe sync: Acme churned"});
    EXPECT_EQ(churned.churned, 1);
    EXPECT_EQ(doc.incomes[0].until, "2026-03-31");

    // Moving an existing end date is counted as churn again.
    snap.subs[0].until = "2026-04-30";
    EXPECT_EQ(mergeStripeSnapshot(doc, snap, {}, {}, kNow).churned, 1);

    // When Stripe no longer reports an end, the stored one must be cleared, or the income would
    // still stop on the old date.
    snap.subs[0].until.reset();
    EXPECT_EQ(mergeStripeSnapshot(doc, snap, {}, {}, kNow).notes,
              std::vector<std::string>{"Stripe sync: Acme reopened"});
    EXPECT_FALSE(doc.incomes[0].until);
}

TEST(StripeMerge, LinksAdoptAndExclusionsProtect) {
    DataDocument doc = defaultDocument();
    // A hand-entered income without a Stripe id, so the merge can find it just through the link
    // passed in below.
    Income manual;
    manual.id = "aaaa0001";
    manual.name = "Acme retainer";
    manual.amount = 55;
    manual.createdAt = "2025-01-01T00:00:00.000Z";
    doc.incomes.push_back(manual);
    Payment p;
    p.id = "pppp0001";
    p.amount = 10;
    p.date = "2025-11-01";
    p.source = "stripe";
    p.stripeId = "ch_x";
    doc.payments.push_back(p);

    StripeSnapshot snap;
    snap.subs = {sub("sub_a", "Acme", 60), sub("sub_skip", "Skip", 10)};
    snap.charges = {chargeVoid("ch_x"), chargeImport("ch_new", 5)};
    // The link maps a subscription id to an income id, so sub_a updates the manual income instead
    // of creating a second one, and 55 becomes 60. The exclusion set mixes subscription and charge
    // ids: sub_skip creates no income, ch_new no payment, and the void for ch_x is not applied.
    SyncSummary s = mergeStripeSnapshot(doc, snap, {{"sub_a", "aaaa0001"}},
                                        {"sub_skip", "ch_x", "ch_new"}, kNow);
    EXPECT_EQ(s.created, 0);
    EXPECT_EQ(s.notes,
              std::vector<std::string>{"Stripe sync: Acme retainer rate changed to $60 per month"});
    ASSERT_EQ(doc.incomes.size(), 1u);
    EXPECT_EQ(doc.incomes[0].source, "stripe");
    EXPECT_EQ(doc.incomes[0].stripeId, "sub_a");
    // Adoption sets this flag so that the user's name survives later syncs, in which the candidate
    // is still called Acme.
    EXPECT_EQ(doc.incomes[0].nameEdited, true);
    EXPECT_EQ(doc.incomes[0].name, "Acme retainer");
    ASSERT_EQ(doc.payments.size(), 1u);  // the excluded void did not remove it
}

TEST(StripeMerge, PaymentsFollowRefundsAndDisputes) {
    DataDocument doc = defaultDocument();
    StripeSnapshot snap;
    snap.charges = {chargeImport("ch_1", 100), chargeImport("ch_2", 40)};
    (void)mergeStripeSnapshot(doc, snap, {}, {}, kNow);

    // Partly refunded: the payment follows at its net amount, silently.
    snap.charges = {chargeImport("ch_1", 70)};
    snap.charges[0].date = "2025-12-02";
    // The payment is matched by Stripe id and updated in place, so 100 becomes 70 and the date
    // moves by a day.
    SyncSummary partial = mergeStripeSnapshot(doc, snap, {}, {}, kNow);
    EXPECT_TRUE(partial.notes.empty());
    EXPECT_DOUBLE_EQ(doc.payments[0].amount, 70);
    EXPECT_EQ(doc.payments[0].date, "2025-12-02");

    // The $40 in the note comes from the stored payment, as the void sets no amount. A void for an
    // id that is not stored is skipped without a note.
    snap.charges = {chargeVoid("ch_2"), chargeVoid("ch_unknown")};
    SyncSummary voided = mergeStripeSnapshot(doc, snap, {}, {}, kNow);
    EXPECT_EQ(voided.notes,
              std::vector<std::string>{"Stripe sync: removed refunded/disputed payment ($40)"});
    ASSERT_EQ(doc.payments.size(), 1u);
    EXPECT_EQ(doc.payments[0].stripeId, "ch_1");
}

}  // namespace
}  // namespace brightfold
