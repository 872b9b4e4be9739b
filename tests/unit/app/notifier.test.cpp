/*
 * Pins down how the notifier remembers the desktop's permission: the first call queries it, asks
 * the user when it is not granted, and then shows or drops the notification. The fake platform
 * holds scripted answers and counts queries and requests, so a test sets the answers first and
 * then calls notifyUser. A grant or refusal is kept for later calls, while a failed query, request
 * or show leaves the cache unknown and the next call starts over.
 */
#include "app/notifier.hpp"

#include <gtest/gtest.h>

#include "support/fake_platform.hpp"

using namespace brightfold;
using brightfold::testing::FakePlatform;
using Permission = Notifier::Permission;

namespace {

TEST(Notifier, GrantedShowsWithoutAskingAndChecksOnce) {
    FakePlatform p;
    Notifier n(p);
    n.notifyUser("Goal reached", "A: $10 MRR");
    n.notifyUser("March recap", "body");
    EXPECT_EQ(p.permissionQueries, 1);
    EXPECT_EQ(p.permissionRequests, 0);
    ASSERT_EQ(p.notifications.size(), 2u);
    EXPECT_EQ(p.notifications[0].title, "Goal reached");
    EXPECT_EQ(p.notifications[0].body, "A: $10 MRR");
    EXPECT_EQ(n.permission(), Permission::granted);
}

TEST(Notifier, UndeterminedAsksOnceAndGrantedRequestShows) {
    FakePlatform p;
    p.permission = NotificationPermission::undetermined;
    Notifier n(p);
    n.notifyUser("t", "b");
    n.notifyUser("t", "b");
    EXPECT_EQ(p.permissionRequests, 1);
    EXPECT_EQ(p.notifications.size(), 2u);
}

TEST(Notifier, RefusalSilencesLaterNotificationsWithoutAskingAgain) {
    // A request that comes back still undetermined counts as a refusal too, so three calls cost
    // one query and one request.
    for (auto answer : {NotificationPermission::denied, NotificationPermission::undetermined}) {
        FakePlatform p;
        p.permission = NotificationPermission::undetermined;
        p.requestAnswer = answer;
        Notifier n(p);
        n.notifyUser("t", "b");
        n.notifyUser("t", "b");
        n.notifyUser("t", "b");
        EXPECT_EQ(n.permission(), Permission::refused);
        EXPECT_EQ(p.permissionQueries, 1);
        EXPECT_EQ(p.permissionRequests, 1);
        EXPECT_TRUE(p.notifications.empty());
    }
}

TEST(Notifier, DeniedStateStillAsksOnce) {
    FakePlatform p;
    p.permission = NotificationPermission::denied;
    p.requestAnswer = NotificationPermission::denied;
    Notifier n(p);
    n.notifyUser("t", "b");
    EXPECT_EQ(p.permissionRequests, 1);
    EXPECT_EQ(n.permission(), Permission::refused);
}

TEST(Notifier, ShowFailureResetsCacheSoNextCallAsksAgain) {
    FakePlatform p;
    Notifier n(p);
    p.notificationFails = true;
    n.notifyUser("t", "b");  // no exception, nothing reported
    // A failed show drops the cached grant, which is why the second call queries again and the
    // count reaches 2.
    EXPECT_EQ(n.permission(), Permission::unknown);
    p.notificationFails = false;
    n.notifyUser("t", "b");
    EXPECT_EQ(p.permissionQueries, 2);
    EXPECT_EQ(p.notifications.size(), 1u);
}

TEST(Notifier, FailedQueriesLeaveCacheUnknown) {
    FakePlatform p;
    p.permission = std::nullopt;
    Notifier n(p);
    n.notifyUser("t", "b");
    EXPECT_EQ(n.permission(), Permission::unknown);
    EXPECT_EQ(p.permissionRequests, 0);

    // The same notifier is kept through all three stages, so each further call proves that the
    // failure before it left nothing cached.
    p.permission = NotificationPermission::undetermined;
    p.requestAnswer = std::nullopt;
    n.notifyUser("t", "b");
    EXPECT_EQ(n.permission(), Permission::unknown);
    EXPECT_TRUE(p.notifications.empty());

    p.requestAnswer = NotificationPermission::granted;
    n.notifyUser("t", "b");
    EXPECT_EQ(p.notifications.size(), 1u);
}

}  // namespace
