/*
 * Runs a table of addresses through platform::isOpenableUrl: https and mailto pass, while plain
 * http, file, an empty host, blanks, line breaks, a leading dash and an empty string are refused.
 */
#include <gtest/gtest.h>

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
