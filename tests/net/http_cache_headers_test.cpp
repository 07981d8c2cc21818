// The HTTP caching rules of tile downloads: the three date forms and impossible days, freshness
// from max-age and Expires in either order, conditional requests and path templates.
#include "net/http_cache_headers.h"

#include <gtest/gtest.h>

#include "net/raw_http.h"

namespace Tavrik {
namespace {

// The instant 08:49:37 GMT on that day, in seconds since the epoch, not its midnight.
constexpr std::int64_t kSixNovember1994 = 784111777;

// The day is checked against its month and year: 29 February passes in 2000, which 400 divides,
// and is refused in 1900 and 2019. Field widths count too: the first form needs a two-digit day,
// while the form without a comma pads a single digit with a space and needs a four-digit year.
TEST(ParseHttpDate, ReadsTheThreeFormsAndRefusesImpossibleDays) {
    const struct {
        const char* text;
        std::int64_t seconds;
    } cases[] = {
        {"Sun, 06 Nov 1994 08:49:37 GMT", kSixNovember1994},
        {"Sunday, 06-Nov-94 08:49:37 GMT", kSixNovember1994},
        {"Sun Nov  6 08:49:37 1994", kSixNovember1994},
        {"Sun Nov 16 08:49:37 1994", kSixNovember1994 + 10 * 86400},
        {"Tue, 29 Feb 2000 00:00:00 GMT", 951782400},
        {"Thu, 01 Jan 1970 00:00:00 GMT", 0},
        {"Sat, 01-Jan-00 00:00:00 GMT", 946684800},   // two-digit years below 70 are 20xx
        {"Wed, 31 Dec 1969 23:59:59 GMT", -1},        // one second before the epoch reads as -1 too
        {"Wed, 30 Feb 2000 00:00:00 GMT", -1},
        {"Thu, 29 Feb 1900 00:00:00 GMT", -1},
        {"Fri, 29 Feb 2019 00:00:00 GMT", -1},
        {"Sun, 06 Nov 1994 24:00:00 GMT", -1},
        {"Sun, 06 Nov 1994 08:60:00 GMT", -1},
        {"Sun, 06 Xyz 1994 08:49:37 GMT", -1},
        {"Sun, 06 Nov 1994 08:49", -1},
        {"Sun, 6 Nov 1994 08:49:37 GMT", -1},
        {"Sun Nov  6 08:49:37 94", -1},
        {"", -1},
        {"garbage", -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ParseHttpDate(c.text), c.seconds) << c.text;
    }
}

TEST(ParseHttpDate, FormatAndParseAgree) {
    // Covers the epoch itself, a leap day and the last second of 2099.
    for (const std::int64_t seconds : {std::int64_t{0}, kSixNovember1994, std::int64_t{951782400}, std::int64_t{4102444799}}) {
        EXPECT_EQ(ParseHttpDate(FormatHttpDate(seconds)), seconds) << FormatHttpDate(seconds);
    }
    EXPECT_EQ(FormatHttpDate(kSixNovember1994), "Sun, 06 Nov 1994 08:49:37 GMT");
}

// The record starts with an old tag, so a caller can tell a validator that was reset from one that
// was never touched.
TileRecord Read(const HttpHeaders& headers, std::int64_t now) {
    TileRecord record;
    record.tag = "stale";
    record.image = {1, 2, 3};
    ReadCacheHeaders(record, &headers, now);
    EXPECT_EQ(record.image.size(), 3u) << "the image is not touched";
    return record;
}

TEST(ReadCacheHeaders, MaxAgeWinsOverExpiresInEitherOrder) {
    constexpr std::int64_t now = 1700000000;
    const std::string future = FormatHttpDate(now + 99999);
    // Header maps iterate in an order of their own: both insertion orders, and a name in
    // another case, must give the same result.
    for (bool expiresFirst : {true, false}) {
        HttpHeaders headers;
        if (expiresFirst) headers.emplace("Expires", future);
        headers.emplace("CACHE-CONTROL", "public, max-age=3600");
        if (!expiresFirst) headers.emplace("expires", future);
        // Expires would give now + 99999, so 1700003600 shows that max-age decided in both rounds.
        EXPECT_EQ(Read(headers, now).expiry, now + 3600) << expiresFirst;
    }
    // Only a positive number that fits counts as max-age; zero, negative, empty, non-numeric or
    // overflowing values are passed over. Of two usable ones the last wins, so 10 then 20 gives
    // now + 20. Without a usable max-age a future Expires decides, and a past or unreadable one
    // falls back to the default freshness.
    const struct {
        const char* cacheControl;
        const char* expires;
        std::int64_t expiry;
    } cases[] = {
        {"max-age=abc", nullptr, now + kDefaultTileFreshnessSeconds},
        {"max-age=", nullptr, now + kDefaultTileFreshnessSeconds},
        {"max-age=0", nullptr, now + kDefaultTileFreshnessSeconds},
        {"max-age=-5", nullptr, now + kDefaultTileFreshnessSeconds},
        {"max-age=+60", nullptr, now + 60},
        {"max-age=+", nullptr, now + kDefaultTileFreshnessSeconds},
        {"max-age=99999999999999999999999", nullptr, now + kDefaultTileFreshnessSeconds},
        {" no-cache ,\tmax-age = 120 ,, ", nullptr, now + 120},
        {"max-age=10, max-age=20", nullptr, now + 20},
        {"max-age=abc", "Sun, 06 Nov 2050 08:49:37 GMT", 2551337377},
        {nullptr, "Sun, 06 Nov 1994 08:49:37 GMT", now + kDefaultTileFreshnessSeconds},
        {nullptr, "not a date", now + kDefaultTileFreshnessSeconds},
    };
    for (const auto& c : cases) {
        HttpHeaders headers;
        // A null entry leaves the header out, which is not the same as sending it empty.
        if (c.cacheControl != nullptr) headers.emplace("Cache-Control", c.cacheControl);
        if (c.expires != nullptr) headers.emplace("Expires", c.expires);
        EXPECT_EQ(Read(headers, now).expiry, c.expiry) << (c.cacheControl ? c.cacheControl : "") << " / "
                                                       << (c.expires ? c.expires : "");
    }
}

TEST(ReadCacheHeaders, ValidatorsAreResetWhenTheReplyOmitsThem) {
    HttpHeaders headers{{"ETag", "\"v2\""}};
    const TileRecord onlyTag = Read(headers, 1000);
    EXPECT_EQ(onlyTag.tag, "\"v2\"") << "quotes included";
    // -1 marks an unknown date, the same value ParseHttpDate returns for one it cannot read.
    EXPECT_EQ(onlyTag.lastModified, -1);
    headers = {{"Last-Modified", "Sun, 06 Nov 1994 08:49:37 GMT"}};
    const TileRecord onlyDate = Read(headers, 1000);
    // The "stale" tag set in Read is gone: an old validator must not be kept beside the newer
    // reply's data.
    EXPECT_EQ(onlyDate.tag, "");
    EXPECT_EQ(onlyDate.lastModified, kSixNovember1994);
    TileRecord none;
    // Null headers are allowed and count as a reply without caching headers.
    ReadCacheHeaders(none, nullptr, 1000);
    EXPECT_EQ(none.expiry, 1000 + kDefaultTileFreshnessSeconds);
}

TEST(AddConditionalHeaders, SendsTheValidatorsThatAreKnown) {
    RawHttp client;
    TileRecord record;
    // A default record has neither validator, so the request stays unconditional.
    AddConditionalHeaders(record, client);
    EXPECT_TRUE(client.requestHeaders.empty());
    record.tag = "\"abc\"";
    record.lastModified = kSixNovember1994;
    AddConditionalHeaders(record, client);
    ASSERT_EQ(client.requestHeaders.count("If-None-Match"), 1u);
    // The tag goes back with its quotes, exactly as ReadCacheHeaders stored it; they are part of
    // the value the server compares.
    EXPECT_EQ(client.requestHeaders.find("If-None-Match")->second, "\"abc\"");
    ASSERT_EQ(client.requestHeaders.count("If-Modified-Since"), 1u);
    EXPECT_EQ(client.requestHeaders.find("If-Modified-Since")->second, "Sun, 06 Nov 1994 08:49:37 GMT");
}

TEST(ExpandTilePath, ReplacesTheTileNumbersAndRefusesBrokenTemplates) {
    // The fields come in the order z, x, y, as the expected paths show.
    const TileKey tile{3, 5, 2};
    const struct {
        const char* pattern;
        const char* path;  // null: no request
    } cases[] = {
        {"/tile?z=%z&x=%x&y=%y", "/tile?z=3&x=5&y=2"},
        {"/%z/%x/%y.png", "/3/5/2.png"},
        {"/a%%b/%x", "/a%b/5"},
        {"/tile/%", nullptr},
        {"/tile/%q", nullptr},
    };
    for (const auto& c : cases) {
        std::string path;
        // A doubled percent sign stands for one; a lone one at the end or before an unknown letter
        // refuses the whole template. The path is compared only on success, so nothing is promised
        // about its content after a refusal.
        EXPECT_EQ(ExpandTilePath(c.pattern, tile, path), c.path != nullptr) << c.pattern;
        if (c.path != nullptr) {
            EXPECT_EQ(path, c.path);
        }
    }
}

}  // namespace
}  // namespace Tavrik
