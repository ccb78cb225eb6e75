// Fields read from outside: the wrong type or a number out of range is as
// good as missing, and never a throw (the browser build cannot catch one).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "engine/base/JsonField.h"

namespace {

TEST(JsonField, TheWrongTypeOrRangeGivesTheFallback) {
    const nlohmann::json j = nlohmann::json::parse(
        R"({"text":"a","number":7,"big":5000000000,"negative":-3,"truth":true,"list":[1],"real":1.5})");
    EXPECT_EQ(eng::jsonField(j, "text", "x"), "a");
    EXPECT_EQ(eng::jsonField(j, "number", "x"), "x");
    EXPECT_EQ(eng::jsonField(j, "missing", "x"), "x");
    EXPECT_EQ(eng::jsonField(j, "number", 0), 7);
    EXPECT_EQ(eng::jsonField(j, "text", 0), 0);
    EXPECT_EQ(eng::jsonField(j, "real", 0), 0);
    EXPECT_EQ(eng::jsonField(j, "big", 0), 0) << "past an int";
    EXPECT_EQ(eng::jsonField(j, "big", int64_t{0}), 5000000000);
    EXPECT_EQ(eng::jsonField(j, "negative", uint32_t{1}), 1u);
    EXPECT_EQ(eng::jsonField(j, "negative", 0), -3);
    EXPECT_TRUE(eng::jsonField(j, "truth", false));
    EXPECT_FALSE(eng::jsonField(j, "number", false));
    EXPECT_EQ(eng::jsonField(j, "list", "x"), "x");
    EXPECT_EQ(eng::jsonField(nlohmann::json::parse("[1]"), "text", "x"), "x") << "not an object";
    EXPECT_EQ(eng::jsonField(nlohmann::json::parse("bad", nullptr, false), "text", "x"), "x");
}

}  // namespace
