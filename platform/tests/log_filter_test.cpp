/*
 * Tests Filter::parse and Filter::allows. Directives are comma-separated, each a bare level or
 * target=level. The directive whose target matches the most path segments decides, and a later
 * directive for the same target replaces an earlier one. With no bare level, anything unmatched is
 * off. Parsing trims spaces, ignores empty directives and reports the first bad one with its text.
 */
#include <gtest/gtest.h>

#include <kelvo/platform/log_filter.hpp>

namespace kelvo::platform::log {
namespace {

TEST(LogFilter, MostSpecificTargetDecides) {
    const auto filter = Filter::parse(
        "warn,kelvo_builder=debug,kelvo_builder::buildah=TRACE,kelvo_builder::dockerfile=off");
    ASSERT_TRUE(filter) << filter.error();
    // kelvo_builder::buildahx does not match kelvo_builder::buildah, since matching is by whole
    // segments, so kelvo_builder=debug decides for it. kelvo_builder::dockerfile=off turns off
    // even Error for anything below it.
    const struct {
        Level level;
        const char* target;
        bool allowed;
    } cases[] = {
        {Level::Warn, "kelvo_cli", true},
        {Level::Info, "kelvo_cli", false},
        {Level::Debug, "kelvo_builder", true},
        {Level::Trace, "kelvo_builder", false},
        {Level::Debug, "kelvo_builder::builder", true},
        {Level::Trace, "kelvo_builder::buildah::executor", true},
        {Level::Error, "kelvo_builder::dockerfile::parser", false},
        {Level::Info, "kelvo_builder_extra", false},  // a prefix but not a path segment
        {Level::Debug, "kelvo_builder::buildahx", true},
        {Level::Trace, "kelvo_builder::buildahx", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(filter->allows(c.level, c.target), c.allowed)
            << c.target << " at level " << static_cast<int>(c.level);
    }
}

TEST(LogFilter, ParsesDirectiveForms) {
    // In "trace,off" the later bare level wins, and "my-crate.x" shows that hyphens and dots are
    // allowed in a target.
    const struct {
        const char* text;
        Level level;
        const char* target;
        bool allowed;
    } cases[] = {
        {"debug", Level::Debug, "any", true},
        {"debug", Level::Trace, "any", false},
        {"Info", Level::Info, "any", true},
        {"kelvo_cli=info", Level::Error, "other", false},  // no bare level: the rest is off
        {"kelvo_cli=info", Level::Info, "kelvo_cli::views", true},
        {"a=error,a=trace", Level::Trace, "a", true},  // the later directive wins
        {"trace,off", Level::Error, "a", false},
        {" info , a = debug ,", Level::Debug, "a", true},
        {"my-crate.x=warn", Level::Warn, "my-crate.x", true},
    };
    for (const auto& c : cases) {
        const auto filter = Filter::parse(c.text);
        ASSERT_TRUE(filter) << c.text << ": " << filter.error();
        EXPECT_EQ(filter->allows(c.level, c.target), c.allowed) << c.text;
    }
}

TEST(LogFilter, RejectsBadText) {
    // A text without '=' is taken as a level, so a bare target fails as an unknown level. The
    // split happens at the first '=', leaving "info=debug" as the level. A target may not be
    // empty, hold spaces or brackets, or have an empty segment.
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"", "empty log filter"},
        {" , ,", "empty log filter"},
        {"verbose", "invalid log directive \"verbose\": unknown level \"verbose\""},
        {"kelvo_cli", "invalid log directive \"kelvo_cli\": unknown level \"kelvo_cli\""},
        {"info,a=loud", "invalid log directive \"a=loud\": unknown level \"loud\""},
        {"a=", "invalid log directive \"a=\": unknown level \"\""},
        {"=info", "invalid log directive \"=info\": bad target \"\""},
        {"a b=info", "invalid log directive \"a b=info\": bad target \"a b\""},
        {"a:::b=info", "invalid log directive \"a:::b=info\": bad target \"a:::b\""},
        {"a::=info", "invalid log directive \"a::=info\": bad target \"a::\""},
        {"a[span]=info", "invalid log directive \"a[span]=info\": bad target \"a[span]\""},
        {"a=info=debug", "invalid log directive \"a=info=debug\": unknown level \"info=debug\""},
    };
    for (const auto& c : cases) {
        const auto filter = Filter::parse(c.text);
        ASSERT_FALSE(filter) << c.text;
        EXPECT_EQ(filter.error(), c.error);
    }
}

TEST(LogFilter, LevelThreshold) {
    // A filter built from a level alone lets that level and every more severe one through, for any
    // target.
    const Filter info(LevelFilter::Info);
    EXPECT_TRUE(info.allows(Level::Info, "x"));
    EXPECT_TRUE(info.allows(Level::Error, "x"));
    EXPECT_FALSE(info.allows(Level::Debug, "x"));
}

}  // namespace
}  // namespace kelvo::platform::log
