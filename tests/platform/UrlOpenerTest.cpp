/*
 * Checks the two conditions on opening a link: isOpenableUrl judges the address by its text, and
 * UrlGate judges the moment. The gate is handed the time in milliseconds, so no test has to wait.
 */
#include <gtest/gtest.h>

#include "platform/headless/UrlGate.h"
#include "platform/headless/UrlOpener.h"

TEST(UrlOpener, OnlyWebAndMailAddressesLeaveTheGame) {
    struct Case {
        const char* url;
        bool opens;
    } cases[] = {
        {"https://quillop.game", true},
        {"mailto:hello@quillop.game", true},
        {"http://quillop.game", false},
        {"file:///etc/passwd", false},
        {"https://", false},
        {"https://a b", false},
        {"https://quillop.game\n--help", false},
        {"-https://quillop.game", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(platform::isOpenableUrl(c.url), c.opens) << c.url;
}

TEST(UrlOpener, AtMostOneLinkASecondAndNoneWhileAReplayPlays) {
    platform::UrlGate gate(false);
    // A burst of taps: the first opens, the rest of its second do not.
    const struct {
        int64_t at;
        bool opens;
    } taps[] = {{5000, true}, {5000, false}, {5400, false}, {5999, false},
                {6000, true}, {6001, false}, {9000, true}};
    // One gate takes the taps in order. The second counts from the last link opened, not from the
    // last tap: 5999 is refused, yet 6000 opens.
    for (const auto& t : taps) EXPECT_EQ(gate.allow(t.at), t.opens) << t.at;

    platform::UrlGate replay(true);
    for (int64_t at : {0, 2000, 60000}) EXPECT_FALSE(replay.allow(at)) << at;
}
