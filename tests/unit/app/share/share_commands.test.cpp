// The share dialog's view and commands over a real store: the switch rules,
// the UTC-dated file name, and copy and save drawing through the renderer.
#include <gtest/gtest.h>

#include <fstream>
#include <future>
#include <iterator>

#include "app/commands.hpp"
#include "app/context.hpp"
#include "app/main_fixtures.hpp"
#include "app/modules.hpp"
#include "app/notifier.hpp"
#include "app/share/share_dialog.hpp"
#include "app/store/store.hpp"
#include "support/fake_platform.hpp"
#include "support/temp_dir.hpp"

namespace brightfold {
namespace {

TEST(ShareDialogView, SwitchRowsFollowGoalsAndActiveIncomes) {
    DataDocument doc = defaultDocument();
    ShareDialogView v = shareDialogView(doc, {});
    ASSERT_EQ(v.rows.size(), 3u);
    EXPECT_EQ(v.rows[0].description, "Set a goal to include it");
    EXPECT_FALSE(v.rows[0].on);
    EXPECT_FALSE(v.rows[0].enabled);
    EXPECT_EQ(v.rows[1].description, "Add an income to include it");
    EXPECT_FALSE(v.rows[1].on);
    EXPECT_FALSE(v.rows[1].enabled);
    EXPECT_TRUE(v.rows[2].enabled);
    EXPECT_FALSE(v.rows[2].on);

    doc.goals = {test::goal("g", "Ten k", 10000)};
    doc.incomes = {test::income("a", "Alpha", 100)};
    doc.incomes[0].active = false;  // a paused income does not count
    ShareOptions options;
    options.showGoal = false;
    options.hideAmounts = true;
    v = shareDialogView(doc, options);
    EXPECT_EQ(v.rows[0].description, "Meter toward your primary goal");
    EXPECT_TRUE(v.rows[0].enabled);
    EXPECT_FALSE(v.rows[0].on);
    EXPECT_FALSE(v.rows[1].enabled);
    EXPECT_TRUE(v.rows[2].on);
    doc.incomes[0].active = true;
    v = shareDialogView(doc, {});
    EXPECT_EQ(v.rows[1].description, "MRR over time, all time");
    EXPECT_TRUE(v.rows[1].on);
}

TEST(ShareDialogView, DefaultFileNameCarriesTheUtcDate) {
    // 23:30 UTC on 5 March is already 6 March in Kolkata and still 5 March in
    // New York; the name follows UTC in every zone the tests run under.
    const TimeMs lateEvening = 1741217400000;  // 2025-03-05T23:30:00Z
    EXPECT_EQ(shareDefaultFileName(lateEvening), "brightfold-2025-03-05.png");
}

class RecordingPlatform : public testing::FakePlatform {
public:
    std::optional<std::string> saveFileDialog(const FileDialogOptions& o) override {
        dialogs.push_back(o);
        return answer;
    }
    Status writeClipboardImage(const std::vector<std::uint8_t>& png) override {
        clipboard = png;
        return {};
    }
    std::vector<FileDialogOptions> dialogs;
    std::optional<std::string> answer;
    std::vector<std::uint8_t> clipboard;
};

class ShareCommands : public ::testing::Test {
protected:
    void SetUp() override {
        platform.wall = test::noon(2025, 12, 15);
        ASSERT_TRUE(store.open().ok());
        store.doc().incomes = {test::income("a", "Alpha", 4300)};
        registerShareCommands(table, ctx);
    }

    // Replies may come from the render thread; wait for the one reply.
    Result<Json> call(const std::string& name, const Json& args = Json::object()) {
        auto promise = std::make_shared<std::promise<Result<Json>>>();
        auto future = promise->get_future();
        table.dispatch(name, args, [promise](Result<Json> r) { promise->set_value(std::move(r)); });
        return future.get();
    }

    testing::TempDir dir;
    RecordingPlatform platform;
    Notifier notifier{platform};
    DocumentStore store{platform, notifier, dir.file("brightfold.json")};
    AppContext ctx{platform, store, notifier};
    CommandTable table;
};

TEST_F(ShareCommands, CopySavePreviewDrawTheSameCard) {
    auto preview = call("share_card_render", {{"options", {{"theme", "dark"}}}});
    ASSERT_TRUE(preview.ok()) << preview.error();
    EXPECT_EQ(preview.value()["width"], 2400);
    EXPECT_EQ(preview.value()["height"], 1260);
    const std::string dataUrl = preview.value()["dataUrl"];

    ASSERT_TRUE(call("share_card_copy", {{"options", {{"theme", "dark"}}}}).ok());
    ASSERT_FALSE(platform.clipboard.empty());

    platform.answer = dir.file("card.png");
    auto saved = call("share_card_save", {{"options", {{"theme", "dark"}}}});
    ASSERT_TRUE(saved.ok()) << saved.error();
    EXPECT_EQ(saved.value()["saved"], true);
    ASSERT_EQ(platform.dialogs.size(), 1u);
    EXPECT_EQ(platform.dialogs[0].defaultName, "brightfold-2025-12-15.png");
    ASSERT_EQ(platform.dialogs[0].filters.size(), 1u);
    EXPECT_EQ(platform.dialogs[0].filters[0].name, "PNG image");
    EXPECT_EQ(platform.dialogs[0].filters[0].extensions, std::vector<std::string>{"png"});
    std::ifstream in(*platform.answer, std::ios::binary);
    std::vector<std::uint8_t> file((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
    EXPECT_EQ(file, platform.clipboard);
    EXPECT_EQ(dataUrl.rfind("data:image/png;base64,", 0), 0u);
    EXPECT_GT(dataUrl.size(), file.size());
}

TEST_F(ShareCommands, CancelledSaveWritesNothingAndBadOptionsAreRefused) {
    platform.answer.reset();
    auto cancelled = call("share_card_save");
    ASSERT_TRUE(cancelled.ok());
    EXPECT_EQ(cancelled.value()["saved"], false);
    EXPECT_EQ(platform.dialogs.size(), 1u);

    platform.answer = dir.file("no-such-folder/card.png");
    EXPECT_FALSE(call("share_card_save").ok());

    auto bad = call("share_card_render", {{"options", {{"metric", "eur"}}}});
    ASSERT_FALSE(bad.ok());
    EXPECT_NE(bad.error().find("metric"), std::string::npos);
    EXPECT_FALSE(call("share_card_copy", {{"options", {{"hideAmounts", 1}}}}).ok());
    EXPECT_TRUE(platform.clipboard.empty());
}

}  // namespace
}  // namespace brightfold
