#include "vrn_serve/site.h"

#include <algorithm>
#include <filesystem>

#include "serve_fixtures.h"
#include "support/captured_log.h"
#include "utils/log.h"
#include "vrn_serve/series_list.h"

namespace vrn::serve {
namespace {

using test::add;
using test::append;
using test::file_head;
using test::sample_chunk;
using test::shown;
using test::wait_until;
using vrn::test::TempDir;

constexpr char token[] = "a-token-of-20-letter";
const series::SeriesOptions options;

struct Ask {
    std::string method = "GET";
    std::string path = "/rta/metrics/dump";
    std::map<std::string, std::string> fields{};
    std::map<std::string, std::string> query{};
    std::string body{};

    Request request() const {
        Request request = {method, path, query, fields, {}, body};
        request.fields.try_emplace("host", "localhost:8420");
        if (const std::string *cookie = request.field("cookie"))
            request.cookies["vrn_session"] = *cookie;
        return request;
    }
};

std::string body_of(const Answer &answer) {
    std::string text = answer.body ? *answer.body : "";
    for (std::string piece; answer.next_piece && answer.next_piece(&piece);) text += piece;
    return text;
}

class SiteTest : public testing::Test {
  protected:
    Answer answer(const Ask &ask) { return site.answer(ask.request()); }
    std::string body(const Ask &ask) { return body_of(answer(ask)); }

    LiveStore store{{}, &options};
    Site site{
        {.access = {.token = {}, .host_names = {"metrics.example"}}, .shows_first = {}},
        &store,
        [] { return FollowState{.files = 3, .waiting = 2, .losses = 1, .has_caught_up = true}; }};
};

std::string field_of(const Answer &answer, const std::string &name) {
    for (const auto &[field, value] : answer.fields)
        if (field == name) return value;
    return "";
}

TEST_F(SiteTest, AnswersUnderAnyPrefix) {
    const struct {
        Ask ask;
        unsigned status;
        const char *field;
        const char *value;
    } cases[] = {
        {{.path = "/"}, 302, "Location", "rta/metrics/dump"},
        {{.path = "/some/prefix/"}, 302, "Location", "rta/metrics/dump"},
        {{}, 200, "Content-Type", "text/html; charset=utf-8"},
        {{.method = "HEAD", .path = "/some/prefix/rta/metrics/dump"},
         200,
         "Cache-Control",
         "no-store"},
        {{.method = "POST"}, 204, "", ""},
        {{.path = "/p/rta/metrics/dump/csv"},
         200,
         "Content-Type",
         "text/csv; charset=utf-8; header=present"},
        {{.path = "/rta/metrics/dump/csv", .query = {{"type", "none"}}}, 400, "", ""},
        {{.path = "/p/metrics"}, 200, "Content-Type", "text/plain; version=0.0.4; charset=utf-8"},
        {{.path = "/healthz"}, 200, "X-Content-Type-Options", "nosniff"},
        {{.path = "/favicon.ico"}, 204, "", ""},
        {{.path = "/rta/metrics/dumps"}, 404, "", ""},
        {{.method = "PUT"}, 405, "Allow", "GET, HEAD, POST"},
        {{.method = "HEAD", .path = "/rta/metrics/clear"}, 405, "Allow", "GET"},
        {{.method = "E", .path = "/metrics"}, 405, "Allow", "GET, HEAD"},
        {{.method = "", .path = ""}, 404, "", ""},
    };
    for (const auto &[ask, status, field, value] : cases) {
        SCOPED_TRACE(ask.method + " " + ask.path);
        const Answer answered = answer(ask);
        EXPECT_EQ(answered.status, status);
        EXPECT_EQ(field_of(answered, field), value);
        EXPECT_EQ(status >= 400, status >= 400 && answered.body->ends_with(".\n"));
    }
    EXPECT_EQ(body({.path = "/healthz"}), "ok\n");
}

TEST_F(SiteTest, LogsEachRequestInAShortLine) {
    vrn::test::CapturedLog log(VRN_LOG_DEBUG);
    answer({.path = "/\x1b[2J\nx"});
    answer({.method = std::string(5000, 'G')});
    EXPECT_EQ(log.take(), (std::vector<std::string>{"7 GET /\\x1b[2J\\x0ax: 404",
                                                    "7 " + std::string(200, 'G') + ": 405"}));
}

TEST_F(SiteTest, RefusesNamesAndPagesOfOthers) {
    const struct {
        std::map<std::string, std::string> fields;
        unsigned status;
    } cases[] = {
        {{{"host", "127.0.0.1:8420"}}, 200},
        {{{"host", "[::1]:8420"}}, 200},
        {{{"host", "192.168.7.7"}}, 200},
        {{{"host", "LocalHost"}}, 200},
        {{{"host", "metrics.example:443"}}, 200},
        {{{"host", "evil.example:8420"}}, 421},
        {{{"host", "127.0.0.1.evil.example"}}, 421},
        {{{"host", "localhost.evil.example"}}, 421},
        {{{"host", ""}}, 421},
        {{{"host", "["}}, 421},
        {{{"origin", "http://localhost:8420"}}, 200},
        {{{"origin", "https://metrics.example"}, {"host", "metrics.example"}}, 200},
        {{{"origin", "http://localhost"}}, 403},
        {{{"origin", "http://evil.example"}}, 403},
        {{{"origin", "null"}}, 403},
        {{{"origin", "http://evil.example?localhost:8420"}}, 403},
    };
    for (const auto &[fields, status] : cases) {
        SCOPED_TRACE(fields.begin()->first + ": " + fields.begin()->second);
        EXPECT_EQ(answer({.fields = fields}).status, status);
    }
    Request nameless = Ask{}.request();
    nameless.fields.clear();
    EXPECT_EQ(site.answer(nameless).status, 400);
}

TEST_F(SiteTest, ClearsOnlyForItsOwnPage) {
    const struct {
        std::map<std::string, std::string> fields;
        unsigned status;
    } cases[] = {
        {{}, 403},
        {{{"sec-fetch-site", "cross-site"}}, 403},
        {{{"sec-fetch-site", "same-site"}}, 403},
        {{{"sec-fetch-site", "none"}}, 403},  // typed by hand, or by a link from elsewhere
        {{{"sec-fetch-site", "cross-site"}, {"referer", "http://localhost:8420/"}}, 403},
        {{{"referer", "http://evil.example/localhost:8420/"}}, 403},
        {{{"referer", "http://localhost:8420@evil.example/"}}, 403},
        {{{"referer", "localhost:8420"}}, 403},
        {{{"sec-fetch-site", "same-origin"}}, 200},
        {{{"referer", "http://localhost:8420/p/rta/metrics/dump?x=1"}}, 200},
        {{{"origin", "http://localhost:8420"}}, 200},
    };
    for (const auto &[fields, status] : cases) {
        SCOPED_TRACE(fields.empty() ? "" : fields.begin()->second);
        add(&store, "m", "x", {{1, 1}});
        EXPECT_EQ(answer({.path = "/p/rta/metrics/clear", .fields = fields}).status, status);
        EXPECT_EQ(store.state().series, status == 200 ? 0 : 1);
    }
}

TEST_F(SiteTest, WritesExactCsv) {
    add(&store, "b", "two,\"fields\"\n|it's", {{1, 18446744073709551615U}, {2, 0}});
    add(&store, "a,b", "x", {{3, 9007199254740993U}});
    const auto intake = store.make_intake();
    intake->get_series<double>(intake->intern("f"), intake->intern_labels({})).push(4, 0.1);
    intake
        ->get_series<long>(intake->intern("i"), intake->intern_labels({{"z", "\xff\\"}, {"k", ""}}))
        .push(5, -9223372036854775807);
    store.take(*intake);
    const std::string head = "time,metric,labels,value\r\n";
    const std::string comma = "3,\"a,b\",at=x,9007199254740993\r\n";
    const std::string b =
        "1,b,\"at=two,\"\"fields\"\"\n|it's\",18446744073709551615\r\n"
        "2,b,\"at=two,\"\"fields\"\"\n|it's\",0\r\n";
    const Ask all = {.path = "/rta/metrics/dump/csv", .query = {{"type", "all"}}};
    EXPECT_EQ(body(all), head + comma + b + "4,f,,0.1\r\n5,i,k=|z=\xff\\,-9223372036854775807\r\n");
    const auto selected = [&](const char *names) {
        return body({.path = all.path, .query = {{"type", "selected"}, {"metrics", names}}});
    };
    EXPECT_EQ(selected("a%2Cb,none"), head + comma);
    EXPECT_EQ(selected("b,%zz"), head + b);
    EXPECT_EQ(selected(""), head);
}

TEST_F(SiteTest, GivesThePointsOfMetrics) {
    add(&store, "a", "x", {{1'000'000, 1}});
    add(&store, "b", "y", {{2'000'000, 2}, {3'000'000, 3}});
    std::vector<std::string> ids;
    store.read([&](const metrics::MetricsHistory &history) {
        for (const NamedSeries &series : list_series(history))
            ids.push_back(std::to_string(series.key.metric_id));
    });
    const auto points = [&](const std::string &metrics) {
        return body({.path = "/p/rta/metrics/data", .query = {{"metrics", metrics}}});
    };
    const std::string b = R"(":[{"label":"at=y","count":2,"x":[2000,1000],"y":[2,3]}])";
    EXPECT_EQ(points(ids[1] + ",17"), "{\"" + ids[1] + b + "}\n");
    EXPECT_EQ(std::ranges::count(points(ids[0] + "," + ids[1]), '['), 6);
    EXPECT_EQ(points("17"), "{}\n");
    for (const char *metrics : {"", "1,", "-1", "x", "99999999999999999999"})
        EXPECT_EQ(points(metrics), "The metrics are ids with commas between them.\n") << metrics;
}

TEST(SiteOfASmallStore, TellsWhatIsKeptAndThatSamplesHadToGo) {
    LiveStore store({.samples = 64, .max_bytes = 10'000, .keep_us = 60'000'000}, &options);
    Site site({}, &store, [] { return FollowState(); });
    const auto has_notice = [&](const std::string &notice) {
        return site.answer(Ask{}.request()).body->find("PAGE_OPTIONS.notice = '" + notice) !=
               std::string::npos;
    };
    const std::string kept = "Each series keeps its newest 64 samples of the last 60 s.';";
    EXPECT_TRUE(has_notice(kept));
    for (int i = 0; i < 20; ++i) add(&store, "m", std::to_string(i), {{1'000'000, 1}});
    EXPECT_TRUE(has_notice("Memory is short"));
    store.clear();
    EXPECT_TRUE(has_notice(kept));
}

// A writer of a sample each second, whose file is rotated every ten minutes, and clients meanwhile.
TEST(SiteOfGrowingFiles, KeepsUpForAnHour) {
    constexpr std::uint64_t second = 1'000'000;
    constexpr std::uint64_t kept = 600;
    const TempDir dir;
    const std::string path = dir.write("a.bin", file_head(1));
    LiveStore store({.samples = kept}, &options);
    Follower follower({dir.path()}, &options, &store);
    Site site({}, &store, [&] { return follower.state(); });
    std::string expected;
    for (std::uint64_t time = second; time <= 3600 * second; time += second) {
        append(path, sample_chunk("m", "x", time, time));
        if (time / second > 3600 - kept)
            expected += std::to_string(time) + ",m,at=x," + std::to_string(time) + " ";
        if (time % (60 * second) != 0) continue;
        wait_until([&] { return store.state().newest_us == time; });
        for (const char *target : {"/rta/metrics/dump", "/rta/metrics/dump/csv", "/metrics"})
            ASSERT_NE(body_of(site.answer(Ask{.path = target}.request())), "") << target;
        if (time % (600 * second) != 0) continue;
        std::filesystem::rename(path, dir.file("a." + std::to_string(time) + ".bin"));
        dir.write("a.bin", file_head(time));
    }
    EXPECT_EQ(shown(store), expected);
    EXPECT_EQ(store.state().taken_samples, 3600);
    EXPECT_EQ(follower.state().losses, 0);
}

TEST_F(SiteTest, TellsTheNewestValuesToPrometheus) {
    add(&store, "cpu.load", "a\"\\\n\xff",
        {{1'700'000'000'123'456, 1}, {1'700'000'001'000'002, 2}});
    add(&store, "cpu_load", "b", {{1'000'000, 3}});
    add(&store, "vrn_serve_files", "c", {{1'000'000, 4}});
    const auto intake = store.make_intake();
    const std::uint64_t id = intake->intern("1%");
    for (const metrics::LabelMap &labels :
         {metrics::LabelMap{{"a.b", "1"}}, {{"a_b", "1"}}, {{"__name__", "x"}}, {}})
        intake->get_series<double>(id, intake->intern_labels(labels)).push(2'000'000, 1e300 * 1e10);
    store.take(*intake);
    const std::string own = body({.path = "/metrics"});
    EXPECT_NE(
        own.find("# TYPE vrn_serve_file_losses_total counter\nvrn_serve_file_losses_total 1\n"),
        std::string::npos);
    const Ask open = {.path = "/metrics",
                      .fields = {{"accept", "application/openmetrics-text;version=1.0.0"}}};
    EXPECT_EQ(field_of(answer(open), "Content-Type"),
              "application/openmetrics-text; version=1.0.0; charset=utf-8");
    const std::string text = body(open);
    EXPECT_NE(text.find("# TYPE vrn_serve_file_losses counter\nvrn_serve_file_losses_total 1\n"),
              std::string::npos);
    EXPECT_EQ(text.substr(text.find("# HELP x1_")),
              "# HELP x1_ 1%\n"
              "x1_ +Inf 2.000000\n"
              "x1_{x__name__=\"x\"} +Inf 2.000000\n"
              "x1_{a_b=\"1\"} +Inf 2.000000\n"
              "x1_{a_b=\"1\",series=\"3\"} +Inf 2.000000\n"
              "# HELP cpu_load cpu.load\n"
              "cpu_load{at=\"a\\\"\\\\\\n\xef\xbf\xbd\"} 2 1700000001.000002\n"
              "# HELP cpu_load_ cpu_load\n"
              "cpu_load_{at=\"b\"} 3 1.000000\n"
              "# HELP vrn_serve_files_ vrn_serve_files\n"
              "vrn_serve_files_{at=\"c\"} 4 1.000000\n"
              "# EOF\n");
}

TEST_F(SiteTest, LetsItsPolicyRunTheScriptsOfThePageAlone) {
    add(&store, "m", "</script><script>alert(1)</script>", {{1, 1}});
    const Answer page = answer({});
    EXPECT_EQ(page.body->find("alert(1)</script>"), std::string::npos);
    const std::string policy = field_of(page, "Content-Security-Policy");
    EXPECT_TRUE(policy.starts_with("default-src 'none'; script-src 'unsafe-hashes' 'sha256-"));
    EXPECT_EQ(policy.find("'unsafe-inline'"), policy.find("style-src") + sizeof "style-src");
    // Another page, another script; the same content, the same page.
    EXPECT_EQ(answer({}).body, page.body);
    add(&store, "m", "x", {{2, 2}});
    EXPECT_NE(field_of(answer({}), "Content-Security-Policy"), policy);
}

TEST(SiteWithToken, LetsInThoseWhoKnowIt) {
    LiveStore store({}, &options);
    Site site({.access = {.token = token, .host_names = {}}, .shows_first = {}}, &store,
              [] { return FollowState(); });
    const auto answer = [&](const Ask &ask) { return site.answer(ask.request()); };
    for (const char *path : {"/rta/metrics/dump", "/rta/metrics/dump/csv", "/rta/metrics/data",
                             "/rta/metrics/clear", "/p/metrics"}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(field_of(answer({.path = path}), "WWW-Authenticate"), "Bearer");
        const std::string right = std::string("Bearer ") + token;
        for (const std::string &wrong : {right + "x", right.substr(0, 20), std::string("Bearer "),
                                         std::string(token), "Basic " + std::string(token)})
            EXPECT_EQ(answer({.path = path, .fields = {{"authorization", wrong}}}).status, 401);
        EXPECT_EQ(answer({.path = path,
                          .fields = {{"authorization", right}, {"sec-fetch-site", "same-origin"}},
                          .query = {{"metrics", "1"}}})
                      .status,
                  200);
    }
    EXPECT_EQ(answer({.path = "/healthz"}).status, 200);
    const Answer led =
        answer({.path = "/p/rta/metrics/dump/csv", .fields = {{"accept", "text/html"}}});
    EXPECT_EQ(led.status, 303);
    EXPECT_EQ(field_of(led, "Location"), "../../../login");

    const auto log_in = [&](const std::string &body, const std::string &origin) {
        return answer(
            {.method = "POST", .path = "/login", .fields = {{"origin", origin}}, .body = body});
    };
    const std::string origin = "http://localhost:8420";
    EXPECT_EQ(answer({.path = "/login"}).status, 200);
    for (const char *body : {"", "token=", "token=wrong", "TOKEN=a-token-of-20-letter"})
        EXPECT_EQ(log_in(body, origin).status, 403) << body;
    EXPECT_EQ(log_in(std::string("token=") + token, "http://evil.example").status, 403);
    const Answer in = log_in("token=a%2dtoken-of-20-letter&x=y", origin);
    EXPECT_EQ(in.status, 303);
    EXPECT_EQ(field_of(in, "Location"), "rta/metrics/dump");
    const std::string cookie = field_of(in, "Set-Cookie");
    EXPECT_TRUE(cookie.ends_with("; Path=/; HttpOnly; SameSite=Strict")) << cookie;
    EXPECT_EQ(cookie.find(token), std::string::npos);
    const std::string session = cookie.substr(12, 64);
    EXPECT_EQ(answer({.fields = {{"cookie", session}}}).status, 200);
    EXPECT_EQ(answer({.fields = {{"cookie", session.substr(1)}}}).status, 401);
    EXPECT_TRUE(field_of(site.answer(Ask{.method = "POST",
                                         .path = "/login",
                                         .fields = {{"origin", "https://localhost:8420"}},
                                         .body = std::string("token=") + token}
                                         .request()),
                         "Set-Cookie")
                    .ends_with("; Secure"));
}

TEST(ReadToken, RefusesWhatKeepsNobodyOut) {
    const TempDir dir;
    EXPECT_EQ(read_token(dir.write("t", "a-token-of-20-letter \r\nmore\n")), token);
    for (const char *text : {"", "\n", "short\n", "               \n"})
        EXPECT_THROW(read_token(dir.write("t", text)), std::runtime_error) << text;
    EXPECT_THROW(read_token(dir.file("none")), std::runtime_error);
}

}  // namespace
}  // namespace vrn::serve
