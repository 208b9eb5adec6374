// The analytics component and its SDK: events as JSON lines, the dependency check and its
// continuation, FetchComplete's statuses and lines, and how GetData applies the values.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <thread>

#include "platform/store/prefs.h"
#include "services/analytics_manager.h"
#include "services/applovin_bridge.h"
#include "services/fakes.h"
#include "services/local_analytics.h"
#include "services/nimbra_bridge.h"
#include "services/sdks.h"
#include "services/service_objects.h"
#include "support/harness.h"

namespace inkfall {
namespace {

using ink::LogCapture;
using ink::testing::Harness;
using ink::testing::TempDir;

// Splits on line breaks, so a raw break inside an event name would show up as an extra line. A
// file that cannot be opened gives an empty list, which the size checks in the tests then catch.
std::vector<std::string> readLines(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

TEST(LocalAnalytics, AppendsOneJsonLinePerEventToTheFile) {
  TempDir dir;
  auto file = dir.path() / "analytics.jsonl";
  // The temporary stream closes at the end of this statement, so the earlier line is on disk
  // before the logger opens the file.
  std::ofstream(file) << R"({"time":"2026-01-01T00:00:00.000Z","name":"earlier"})" << '\n';
  {
    LocalAnalytics a(file);
    a.logEvent("app_open");
    a.logEvent("Playing_mode_1_level_7");
    // Quotes and a line break have to be escaped in the JSON. Written raw, the break would split
    // this event in two and give five lines where 1 + 3 = 4 are expected.
    a.logEvent("odd \"name\"\nwith a break");
  }
  // Read after the block above has destroyed the logger, so nothing is still being written.
  auto lines = readLines(file);
  ASSERT_EQ(lines.size(), 4u) << "appended, never truncated; one line per event";
  std::regex iso(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z)");
  std::vector<std::string> names;
  for (auto& l : lines) {
    auto j = nlohmann::json::parse(l);
    ASSERT_TRUE(j.contains("time") && j.contains("name")) << l;
    // regex_match needs the whole string to fit, so the three-digit milliseconds and the closing Z
    // are both required.
    EXPECT_TRUE(std::regex_match(j["time"].get<std::string>(), iso)) << l;
    names.push_back(j["name"]);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"earlier", "app_open", "Playing_mode_1_level_7",
                                             "odd \"name\"\nwith a break"}));
}

// A short run: the engine goes while the worker's check is still on its way to logging the
// app-open event. The event is written all the same, before the process would end.
TEST(LocalAnalytics, AnAppOpenStillOnTheWorkerAtExitIsWritten) {
  // The real check, with its continuation held up as a loaded machine might hold it.
  struct SlowCheck : LocalAnalytics {
    using LocalAnalytics::LocalAnalytics;
    // Runs the real check and wraps its continuation, so the 200 ms pause happens on the worker,
    // before the component hears the result and logs app_open. The block below can then end while
    // the event is still unwritten.
    void checkAndFixDependencies(std::function<void(DependencyStatus)> done) override {
      LocalAnalytics::checkAndFixDependencies([done](DependencyStatus status) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        done(status);
      });
    }
  };
  TempDir dir;
  auto file = dir.path() / "analytics.jsonl";
  {
    ink::Engine::Config cfg;
    cfg.headless = true;
    cfg.dataDir = dir.path();
    ink::Engine engine(cfg);
    testing::Fakes fakes;
    // The slow logger takes the place of the fake analytics, while the remote config and ads stay
    // fake. The test keeps no reference to it, so its lifetime ends with whoever holds it after
    // this call.
    ServiceSdks::install(engine, std::make_shared<SlowCheck>(file), fakes.remote, fakes.ads);
    engine.openEmptyScene();
    createServiceObjects(engine.scene());
    engine.run(2);  // the analytics component has started its check
  }
  auto lines = readLines(file);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("\"name\":\"app_open\""), std::string::npos) << lines[0];
}

TEST(LocalAnalytics, TheDependencyCheckFinishesOnAWorkerThread) {
  TempDir dir;
  std::ofstream(dir.path() / "blocker") << "a file where a folder should be";
  struct Case {
    std::filesystem::path file;
    // The first row needs a folder that does not exist yet and must still be available. The second
    // cannot work, because its parent is a regular file.
    bool available;
  } cases[] = {{dir.path() / "sub" / "analytics.jsonl", true},
               {dir.path() / "blocker" / "analytics.jsonl", false},
               {{}, true}};  // no data directory: events stay in memory
  for (auto& c : cases) {
    std::atomic<bool> done{false};
    std::thread::id where;
    // Starts as a failure, so an available result can only have come from the callback.
    DependencyStatus status = DependencyStatus::UnavailableOther;
    {
      LocalAnalytics a(c.file);
      a.checkAndFixDependencies([&](DependencyStatus s) {
        status = s;
        where = std::this_thread::get_id();
        // Set last, so once it is true the status and the thread id have been written as well. The
        // test reads all three only after the logger's destructor has waited for the worker.
        done = true;
      });
    }  // the destructor waits for the check
    ASSERT_TRUE(done) << c.file;
    EXPECT_NE(where, std::this_thread::get_id());
    EXPECT_EQ(status == DependencyStatus::Available, c.available) << c.file;
  }
}

// Holds both asynchronous steps in the test's hands. After the constructor the dependency check
// has been requested but not answered; finishCheckOnWorker() answers it from another thread, which
// logs app_open and starts a fetch if the status is Available; the remote fake's finish() then
// delivers the outcome and values. A test that wants values applied has to go through these in
// that order.
class Analytics : public ::testing::Test {
 protected:
  Analytics() {
    fakes.install(h.engine());
    objs = createServiceObjects(h.scene());
    h.run(2);  // start steps: the dependency check is asked for
  }
  // Both accessors go through the live bridge, so they cannot be used once its object has been
  // destroyed.
  AnalyticsManager& manager() { return *NimbraBridge::instance(h.engine())->analyticsManager(); }
  PromotionManager& promo() { return *NimbraBridge::instance(h.engine())->promotionManager(); }
  Harness h{false};
  testing::Fakes fakes;
  ServiceObjects objs;
};

TEST_F(Analytics, AnAvailableCheckLogsAppOpenAndStartsAFreshFetchFromTheWorker) {
  ASSERT_TRUE(fakes.analytics->checkRequested());
  EXPECT_EQ(manager().dependencyStatus(), DependencyStatus::UnavailableOther) << "until it ends";
  LogCapture log;
  // The checks that follow rely on the continuation having run by the time this returns, and the
  // returned id shows which thread it ran on.
  std::thread::id worker = fakes.analytics->finishCheckOnWorker(DependencyStatus::Available);
  EXPECT_NE(worker, std::this_thread::get_id());
  EXPECT_EQ(manager().dependencyStatus(), DependencyStatus::Available);
  EXPECT_EQ(fakes.analytics->events(), std::vector<std::string>{"app_open"});
  EXPECT_EQ(fakes.remote->fetches, 1);
  EXPECT_EQ(fakes.remote->lastExpiration, 0.0) << "never a cached answer";
  EXPECT_TRUE(log.contains("Fetching data..."));
  EXPECT_FALSE(log.contains("Fetch completed")) << "the outcome waits for the main thread";
}

TEST_F(Analytics, AnUnavailableCheckLogsItsStatusAndDoesNothingElse) {
  h.prefs().setFloat("TimeShowAds", 30);
  LogCapture log;
  fakes.analytics->finishCheckOnWorker(DependencyStatus::UnavailableUpdateRequired);
  // Gives any work put off to a later frame the chance to run, so the absences checked below mean
  // something.
  h.run(3);
  EXPECT_EQ(manager().dependencyStatus(), DependencyStatus::UnavailableUpdateRequired);
  EXPECT_EQ(
      log.count("Could not resolve all analytics SDK dependencies: UnavailableUpdateRequired"), 1u);
  EXPECT_TRUE(fakes.analytics->events().empty()) << "no app-open event";
  EXPECT_EQ(fakes.remote->fetches, 0);
  EXPECT_FALSE(log.contains("Fetching data..."));
  EXPECT_FLOAT_EQ(h.prefs().getFloat("TimeShowAds", -1), 30.f);
  // Applying fetched values writes this key as well, so its absence shows that no values were
  // applied.
  EXPECT_FALSE(h.prefs().hasKey("Applovin_TimeShowAds"));
}

TEST_F(Analytics, FetchCompleteLogsTheTaskAndTheLastFetchStatusAndAppliesOnlySuccess) {
  using S = LastFetchStatus;
  using R = FetchFailureReason;
  // The first flag leads to "Fetch canceled." and the second to "Fetch encountered an error.";
  // with neither set the task logs success.
  FetchTask ok{false, false, true}, faulted{false, true, true}, canceled{true, false, true};
  struct Case {
    const char* name;
    FetchTask task;
    ConfigInfo info;
    // The first line comes from the task and the second, where there is one, from the last fetch
    // status. A throttled fetch therefore logs success and then the throttle's end time. A failure
    // with the reason Invalid adds no second line.
    std::vector<std::string> lines;
    bool applied;
  } cases[] = {
      {"success", ok, {S::Success}, {"Fetch completed successfully!"}, true},
      {"error",
       faulted,
       {S::Failure, R::Error},
       {"Fetch encountered an error.", "Fetch failed for unknown reason"},
       false},
      {"canceled",
       canceled,
       {S::Failure, R::Error},
       {"Fetch canceled.", "Fetch failed for unknown reason"},
       false},
      {"throttled",
       ok,
       {S::Failure, R::Throttled, "2026-12-23T13:00:00Z"},
       {"Fetch completed successfully!", "Fetch throttled until 2026-12-23T13:00:00Z"},
       false},
      {"other failure", ok, {S::Failure, R::Invalid}, {"Fetch completed successfully!"}, false},
      {"pending",
       ok,
       {S::Pending},
       {"Fetch completed successfully!", "Latest Fetch call still pending."},
       false},
      // The service's own word decides, whatever became of the task.
      {"faulted task, successful fetch",
       faulted,
       {S::Success},
       {"Fetch encountered an error."},
       true},
  };
  fakes.analytics->finishCheckOnWorker(DependencyStatus::Available);
  for (auto& c : cases) {
    // Put back in every round, because a row that applies its values leaves 20 behind.
    h.prefs().setFloat("Applovin_TimeShowAds", 45);
    int activations = fakes.remote->activations;
    auto continuation = manager().FetchDataAsync();
    // Capturing starts after the fetch has been requested. "Fetching data..." also begins with
    // "Fetch" and would otherwise be picked up by the prefix filter below.
    LogCapture log;
    // Every row delivers the same 20, so whether the preference becomes 20 or stays at 45 depends
    // on the status alone.
    fakes.remote->finish(c.task, c.info, {{"game_time_show_ad", "20"}});
    std::vector<std::string> fetchLines;
    for (auto& l : log.lines())
      if (l.rfind("Fetch", 0) == 0 || l.rfind("Latest", 0) == 0) fetchLines.push_back(l);
    EXPECT_EQ(fetchLines, c.lines) << c.name;
    EXPECT_EQ(fakes.remote->activations - activations, c.applied ? 1 : 0) << c.name;
    EXPECT_FLOAT_EQ(h.prefs().getFloat("Applovin_TimeShowAds", -1), c.applied ? 20.f : 45.f)
        << c.name;
    // The continuation has to finish in every row, including those that apply nothing.
    EXPECT_TRUE(continuation->finished) << c.name;
  }
}

TEST_F(Analytics, GetDataStoresWholeIntervalsAndKeepsTheOldOneForAnythingElse) {
  struct Case {
    const char* value;  // nullptr: the server does not define the key
    float stored;
  } cases[] = {{"0", 0}, {"30", 30},   {"120", 120}, {nullptr, 45},
               {"", 45}, {"soon", 45}, {"-5", 45},   {"12.5", 45}};
  fakes.analytics->finishCheckOnWorker(DependencyStatus::Available);
  for (auto& c : cases) {
    h.prefs().setFloat("TimeShowAds", 45);
    h.prefs().setFloat("Applovin_TimeShowAds", 45);
    std::map<std::string, std::string> values;
    // Keeps a key the server does not define apart from one defined as empty text. Both leave 45
    // in place, as do words, negative numbers and fractions, while 0 is a valid interval and is
    // stored.
    if (c.value) values["game_time_show_ad"] = c.value;
    manager().FetchDataAsync();
    fakes.remote->finish({false, false, true}, {LastFetchStatus::Success}, values);
    EXPECT_FLOAT_EQ(h.prefs().getFloat("TimeShowAds", -1), c.stored) << (c.value ? c.value : "-");
    EXPECT_FLOAT_EQ(h.prefs().getFloat("Applovin_TimeShowAds", -1), c.stored)
        << (c.value ? c.value : "-");
  }
}

TEST_F(Analytics, GetDataSetsUpTheBannerAsABottomLeftSquareOf15PercentOfTheWidth) {
  // Width and height differ so that the source of the size shows: 15% of 1000 is 150, where 15% of
  // 600 would be 90.
  h.engine().setScreenSize({1000, 600});
  fakes.analytics->finishCheckOnWorker(DependencyStatus::Available);
  // Finishes the fetch that the available check started by itself; no separate request is needed.
  fakes.remote->finish({false, false, true}, {LastFetchStatus::Success},
                       {{"crosspromotion_url_game", "https://games.example.com/ink"},
                        {"image_url_game", "http://127.0.0.1:9/banner.png"}});
  EXPECT_EQ(promo().CrossPromotionUrl, "https://games.example.com/ink");
  EXPECT_EQ(promo().imageUrl(), "http://127.0.0.1:9/banner.png");
  EXPECT_FLOAT_EQ(promo().bannerSize().x, 150);
  EXPECT_FLOAT_EQ(promo().bannerSize().y, 150) << "the height is taken from the width too";
  EXPECT_EQ(promo().bannerPosition(), CrossPromotionPosition::BottomLeft);
  EXPECT_EQ(NimbraBridge::instance(h.engine())->GetConfig("crosspromotion_url_game"),
            "https://games.example.com/ink");
  EXPECT_EQ(NimbraBridge::instance(h.engine())->GetConfig("nothing"), "");
}

TEST_F(Analytics, AContinuationArrivingAfterTheComponentWentAppliesNothing) {
  h.prefs().setFloat("TimeShowAds", 30);
  fakes.analytics->finishCheckOnWorker(DependencyStatus::Available);
  h.engine().persistentScene().destroy(objs.nimbra);
  // The fetch is still open when the component goes. The frame completes the destruction, so the
  // answer below arrives with nobody left to apply it, and the stored 30 must not become 5.
  h.run(1);
  ink::LogCapture log;
  fakes.remote->finish({false, false, true}, {LastFetchStatus::Success},
                       {{"game_time_show_ad", "5"}});
  EXPECT_FALSE(log.contains("Fetch completed"));
  EXPECT_FLOAT_EQ(h.prefs().getFloat("TimeShowAds", -1), 30.f);
}

}  // namespace
}  // namespace inkfall
