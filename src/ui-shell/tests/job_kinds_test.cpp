// The job kinds' submitters: lanes, labels, queue order and what an owner
// receives when the computation fails.
#include "ui-shell/job_kinds.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using ui_shell::ResultMailbox;
using ui_shell::WorkerPool;
namespace jobs = ui_shell::jobs;

// Results carry either a value or the failure marker of their request.
struct Outcome {
  std::string text;
  bool failed = false;
};

// A pool of one worker that the test can hold on a gate.
struct OnePool {
  // mu, cv and wakes stand above pool because its wake callback uses them through this: members
  // are destroyed in reverse order, so they outlast the pool.
  std::mutex mu;
  std::condition_variable cv;
  int wakes = 0;
  WorkerPool pool = WorkerPool::create(1, "jobs-test", [this] {
    std::lock_guard lock(mu);
    ++wakes;
    cv.notify_all();
  });
  // Declared after the pool, so destroyed before it. If a test ends early without open(), the
  // promise's destructor makes the shared state ready with broken_promise, and the waiting gate
  // job returns.
  std::promise<void> gate;
  std::shared_future<void> opened = gate.get_future().share();

  void hold() {
    // With the single worker stuck in this job, whatever is submitted next stays queued until
    // open(). The job holds its own copy of the shared future.
    pool.submit_free("gate", [f = opened](const ui_shell::Waker&) { f.wait(); });
  }
  // Once per pool: a second set_value throws std::future_error.
  void open() { gate.set_value(); }
  template <class T>
  std::optional<T> await(ResultMailbox<T>& box) {
    // Polls for about a second and gives up with nullopt. The value is taken out of the box, so a
    // second await would wait for a new one.
    for (int i = 0; i < 500; ++i) {
      if (auto v = box.take()) return v;
      std::this_thread::sleep_for(2ms);
    }
    return std::nullopt;
  }
};

TEST(JobKinds, APreviewCutStartsAheadOfQueuedWork) {
  OnePool p;
  p.hold();
  std::mutex order_mu;
  std::vector<std::string> order;
  auto note = [&](std::string s) {
    std::lock_guard lock(order_mu);
    order.push_back(std::move(s));
  };
  ResultMailbox<Outcome> built, cut;
  jobs::submit_build<Outcome>(
      p.pool, "tab-1", "Rates", 4, built, [&] { note("build"); return Outcome{"rows"}; },
      [] { return Outcome{"", true}; });
  int cut_wakes = 0;
  jobs::submit_cut<Outcome>(
      p.pool, "d-7", cut, [&] { ++cut_wakes; },
      [&] { note("cut"); return jobs::Measured<Outcome>{Outcome{"picture"}, 3.5}; },
      [] { return Outcome{"", true}; });
  p.open();
  // Waiting for the build is enough: the one worker ran the cut before it, so the picture is in
  // its box and cut_wakes has been written by now.
  ASSERT_TRUE(p.await(built).has_value());
  const auto picture = cut.take();
  ASSERT_TRUE(picture.has_value());
  EXPECT_EQ(picture->text, "picture");
  EXPECT_EQ(order, (std::vector<std::string>{"cut", "build"}));
  EXPECT_EQ(cut_wakes, 1);  // the submitter's waker, not the pool's
  EXPECT_EQ(jobs::cut_lane("d-7"), "cut:d-7");
}

TEST(JobKinds, EveryFailingComputationStillAnswersItsOwner) {
  // Each kind with a mailbox, failing: the owner receives its failure value
  // and the standard-error line names the request.
  struct Case {
    const char* name;
    std::function<void(const WorkerPool&, ResultMailbox<Outcome>, std::function<void()> wake)> submit;
    std::string line;  // empty: the pool's own containment line
  };
  // Shared by the kinds whose computation takes no argument and returns a bare Outcome; cut and
  // fit have other signatures and throw from their own lambdas.
  auto boom = []() -> Outcome { throw std::runtime_error("boom"); };
  auto failed = [] { return Outcome{"", true}; };
  std::vector<Case> cases = {
      {"cut",
       [&](const WorkerPool& pool, ResultMailbox<Outcome> box, std::function<void()> wake) {
         jobs::submit_cut<Outcome>(
             pool, "d-1", box, wake, []() -> jobs::Measured<Outcome> { throw std::runtime_error("cut"); }, failed);
       },
       ""},
      {"chart preview",
       [&](const WorkerPool& pool, ResultMailbox<Outcome> box, auto) {
         jobs::submit_chart_preview<Outcome>(pool, "tab-2", "Prices", 9, box, boom, failed);
       },
       "[pipeline] the preview job on Prices (serial 9) panicked; the dialog keeps its picture\n"},
      {"build",
       [&](const WorkerPool& pool, ResultMailbox<Outcome> box, auto) {
         jobs::submit_build<Outcome>(pool, "tab-3", "Rates", 12, box, boom, failed);
       },
       "[pipeline] the build for Rates (serial 12) panicked; the tab keeps its last rows\n"},
      {"fit",
       [&](const WorkerPool& pool, ResultMailbox<Outcome> box, auto) {
         jobs::submit_fit<Outcome>(
             pool, "tab-4", "Rates", box, [](text_engine::FontSystem&) -> Outcome { throw std::runtime_error("fit"); },
             failed);
       },
       "[pipeline] the column fit on Rates panicked; the table's widths stand\n"},
      {"capture",
       [&](const WorkerPool& pool, ResultMailbox<Outcome> box, auto) {
         jobs::submit_capture<Outcome>(pool, "tab-5", box, boom, failed);
       },
       "[pipeline] a personal capture panicked; the tab's last text stands\n"},
      {"reproject",
       [&](const WorkerPool& pool, ResultMailbox<Outcome> box, auto) {
         jobs::submit_reproject<Outcome>(pool, "inspector", box, boom, failed);
       },
       "[pipeline] the reprojection for inspector panicked; the tab resolves inline\n"},
      {"resolve",
       [&](const WorkerPool& pool, ResultMailbox<Outcome> box, auto) {
         jobs::submit_inspect_resolve<Outcome>(pool, 31, box, boom, [] { return Outcome{"raw body", true}; });
       },
       "[inspector] the data half of ask 31 panicked; the body lands as text\n"},
  };
  for (Case& c : cases) {
    OnePool p;
    ResultMailbox<Outcome> box;
    // Bumped on the pool's thread right after the result is posted, so the
    // test may see the result first: read it only through the atomic.
    std::atomic<int> own_wakes = 0;
    testing::internal::CaptureStderr();
    c.submit(p.pool, box, [&] { ++own_wakes; });
    const auto got = p.await(box);
    // The result is awaited first: the line has to be out before the result is posted, or the
    // capture would end without it.
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(got.has_value()) << c.name;
    EXPECT_TRUE(got->failed) << c.name;
    if (!c.line.empty()) { EXPECT_NE(err.find(c.line), std::string::npos) << c.name << ": " << err; }
    if (std::string(c.name) == "cut") {
      // Among these cases the cut alone is given the submitter's wake. Its bump can trail the
      // result, so wait for it, which also lets the worker finish with own_wakes before the scope
      // ends.
      for (int i = 0; i < 500 && own_wakes.load() == 0; ++i) std::this_thread::sleep_for(2ms);
      EXPECT_EQ(own_wakes.load(), 1);
    }
  }
}

TEST(JobKinds, InspectorFailuresCarryTheirFixedValues) {
  OnePool p;
  ResultMailbox<Outcome> changes;
  // This failure callback takes a text, unlike the others: the submitter passes in
  // kChangesFailedText, which the test finds unchanged in the result.
  jobs::submit_inspect_changes<Outcome>(
      p.pool, changes, []() -> Outcome { throw std::runtime_error("x"); },
      [](std::string text) { return Outcome{std::move(text), true}; });
  const auto c = p.await(changes);
  ASSERT_TRUE(c.has_value());
  EXPECT_EQ(c->text, jobs::kChangesFailedText);

  // The mode job computes under the shared cache's lock, and a panic lands
  // the prepared fallback.
  auto lock = std::make_shared<std::mutex>();
  ResultMailbox<Outcome> mode;
  bool was_locked = false;
  jobs::submit_inspect_mode<Outcome>(
      p.pool, mode, lock,
      [&]() -> Outcome {
        was_locked = !lock->try_lock();
        throw std::runtime_error("tree");
      },
      Outcome{"fallback tree", true});
  const auto m = p.await(mode);
  ASSERT_TRUE(m.has_value());
  EXPECT_EQ(m->text, "fallback tree");
  EXPECT_TRUE(was_locked);
  EXPECT_TRUE(lock->try_lock());  // released after the panic
  lock->unlock();
}

TEST(JobKinds, ANewerBuildSupersedesTheQueuedOne) {
  OnePool p;
  // Held so that all three builds meet in the queue; with a free worker the first could start
  // before the second arrives.
  p.hold();
  ResultMailbox<Outcome> box;
  std::atomic<int> runs{0};
  // The lane is the same each time, so serial 2 replaces 1 and 3 replaces 2 while queued; 1 and 2
  // are never computed, hence one run and the text 3.
  for (int serial = 1; serial <= 3; ++serial) {
    jobs::submit_build<Outcome>(
        p.pool, "tab-9", "Rates", serial, box,
        [&runs, serial] {
          ++runs;
          return Outcome{std::to_string(serial)};
        },
        [] { return Outcome{"", true}; });
  }
  p.open();
  const auto got = p.await(box);
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(got->text, "3");
  EXPECT_EQ(runs.load(), 1);
}

// Records the thread that destroys it, which tells where drop_on_pool let a list go. The declared
// destructor would suppress implicit moves, so the move constructor is spelled out, and that in
// turn leaves the type without a copy: a list has one owner at a time.
struct Bundle {
  std::vector<int> rows;
  // Written by whichever thread releases the bundle, read by the test's.
  std::shared_ptr<std::atomic<std::thread::id>> released_on;
  bool empty() const { return rows.empty(); }
  Bundle() = default;
  Bundle(Bundle&&) = default;
  ~Bundle() {
    // A moved-from bundle has a null released_on and writes nothing, so the emptied shell left in
    // the caller cannot overwrite the id stored by the real release.
    if (released_on) released_on->store(std::this_thread::get_id());
  }
};

TEST(JobKinds, RetiredListsAreReleasedOffTheCallerUnlessEmpty) {
  OnePool p;
  auto where = std::make_shared<std::atomic<std::thread::id>>();
  {
    Bundle empty;
    empty.released_on = where;
    jobs::drop_on_pool(p.pool, std::move(empty));
  }
  EXPECT_EQ(where->load(), std::this_thread::get_id());
  auto off = std::make_shared<std::atomic<std::thread::id>>();
  {
    Bundle full;
    full.rows = {1, 2, 3};
    full.released_on = off;
    jobs::drop_on_pool(p.pool, std::move(full));
  }
  // A default thread id stands for no thread, here not released yet. The store happens on the
  // worker, so poll before comparing.
  for (int i = 0; i < 500 && off->load() == std::thread::id(); ++i) std::this_thread::sleep_for(2ms);
  EXPECT_NE(off->load(), std::thread::id());
  EXPECT_NE(off->load(), std::this_thread::get_id());
}

TEST(CsvExport, WritesAPrivateFileInThePerUserFolder) {
  // The process id keeps test processes running side by side apart, and the folder is cleared
  // first in case an earlier process with that id left one.
  const auto root = std::filesystem::temp_directory_path() / ("csv-export-" + std::to_string(::getpid()));
  std::filesystem::remove_all(root);
  std::filesystem::create_directories(root);
  const os::Env env = os::Env::from_map({{"HOME", root.string()}});
  testing::internal::CaptureStderr();
  // The slash in the name is written as %2F, so the whole of it becomes one file name inside the
  // folder. The body is 4 + 4 = 8 bytes, the count in the returned line.
  const std::string line = jobs::export_csv("a,b\n1,2\n", "../agentdata-export.csv", env);
  testing::internal::GetCapturedStderr();
  const auto dir = root / ".cache" / "tavrin-client" / "exports";
  const auto file = dir / "..%2Fagentdata-export.csv";  // one plain name, never a climb out
  EXPECT_EQ(line, "[data] exported 8 bytes of CSV to " + file.string() +
                      " (a file ask is the host's -- the temp file until one exists)\n");
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat(dir.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  std::ifstream in(file);
  std::string body((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(body, "a,b\n1,2\n");
  std::filesystem::remove_all(root);

  // Without a per-user folder the export fails with a line and writes nothing.
  testing::internal::CaptureStderr();
  // An empty environment map: the failure comes back as the returned line, not as an exception.
  const std::string failed = jobs::export_csv("x", "agentdata-export.csv", os::Env::from_map({}));
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(failed,
            "[data] CSV export to agentdata-export.csv failed: no per-user folder for exports: HOME is not set\n");
}

TEST(CsvExport, RunsOnItsLaneAndDeliversNothing) {
  OnePool p;
  const auto root = std::filesystem::temp_directory_path() / ("csv-lane-" + std::to_string(::getpid()));
  std::filesystem::remove_all(root);
  std::filesystem::create_directories(root);
  testing::internal::CaptureStderr();
  std::atomic<bool> rendered{false};
  jobs::submit_csv_export(
      p.pool, [&] { rendered = true; return std::string("k\n"); }, "out.csv",
      os::Env::from_map({{"XDG_RUNTIME_DIR", root.string()}}));
  // XDG_RUNTIME_DIR leads straight to the client's folder, without the .cache and exports levels
  // used under HOME.
  const auto file = root / "tavrin-client" / "out.csv";
  // No mailbox takes part, so the file itself is the sign that the job ran.
  for (int i = 0; i < 500 && !std::filesystem::exists(file); ++i) std::this_thread::sleep_for(2ms);
  testing::internal::GetCapturedStderr();
  EXPECT_TRUE(rendered.load());
  EXPECT_TRUE(std::filesystem::exists(file));
  EXPECT_EQ(p.wakes, 0);
  std::filesystem::remove_all(root);
}

}  // namespace
