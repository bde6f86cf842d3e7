/*
 * Runs the capture store on a temporary folder and reads back the files, their permissions, the
 * stderr lines and the health state. The store writes on its own thread, so the tests call close()
 * before they read samples; the health test also polls it while it runs. Discovery replies go
 * under discovery/ and data documents under data/, both named by a hash of their key. The last
 * test follows a reply through the machine to the file it leaves.
 */
#include "tavrin-dataview/capture.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "log_capture.hpp"
#include "machine_support.hpp"
#include "temp_dir.hpp"
#include "tavrin-dataview/params.hpp"

namespace tavrin_dataview {
namespace {

namespace fs = std::filesystem;
using testing::slurp;
using testing::TempDir;

// The zeroed st makes a path that cannot be read come out as mode 0, which matches no mode
// expected here. The mask drops the file type bits.
unsigned mode_of(const fs::path& p) {
  struct stat st{};
  ::stat(p.c_str(), &st);
  return st.st_mode & 0777;
}

TEST(CaptureStore, OpenLaysOutAPrivateCorpus) {
  TempDir tmp;
  const fs::path root = tmp.path / "corpus";
  auto store = CaptureStore::open(root);
  ASSERT_TRUE(store) << store.error();
  EXPECT_EQ(slurp(root / ".gitignore"), "# a captured production corpus (the replay fixture) -- never tracked\n*\n");
  EXPECT_EQ(slurp(root / ".gitignore").size(), 71u);
  EXPECT_EQ(mode_of(root / "data"), 0700u);
  EXPECT_EQ(mode_of(root / "discovery"), 0700u);
  (*store)->close();

  const fs::path other = tmp.path / "other";
  fs::create_directories(other);
  { std::ofstream(other / ".gitignore") << "mine\n"; }
  ASSERT_TRUE(CaptureStore::open(other));
  EXPECT_EQ(slurp(other / ".gitignore"), "mine\n");

  { std::ofstream(tmp.path / "file") << "x"; }
  EXPECT_FALSE(CaptureStore::open(tmp.path / "file"));
}

TEST(CaptureStore, SamplesAreWholeAndOverwritten) {
  TempDir tmp;
  auto store = *CaptureStore::open(tmp.path);
  // Pins the hash itself, because the sample file names are built from it: with another hash the
  // names of an existing corpus would no longer be found.
  EXPECT_EQ(capture_hash("types"), "bb7acfefaad7b3ba");
  const CaptureQueued first = store->capture_discovery("types", "", "");
  EXPECT_TRUE(first.queued);
  // Ids start at 1 and run across both kinds of sample, so the four calls here get 1 to 4.
  EXPECT_EQ(first.sample_id, 1u);
  // The hex escape ends at 1f because R is no hex digit, so this key is three bytes: T, the byte
  // 0x1f and R.
  store->capture_discovery("defaults", "T\x1fR", "{\"dataViewSpecs\":[]}");
  store->capture_data("{\"name\":\"v\"}", "doc-1");
  // Same spec, same hash, same file names: sample 4 replaces sample 3.
  EXPECT_EQ(store->capture_data("{\"name\":\"v\"}", "doc-two").sample_id, 4u);
  store->close();

  const fs::path disc = tmp.path / "discovery";
  const std::string empty_name = "types-" + capture_hash("");
  EXPECT_EQ(slurp(disc / (empty_name + ".json")), "");
  EXPECT_EQ(slurp(disc / (empty_name + ".key.json")), "");
  EXPECT_EQ(slurp(disc / (empty_name + ".capture.json")),
            R"({"sample_id":1,"document_utf8_bytes":0,"key_utf8_bytes":0})");
  const std::string defaults = "defaults-" + capture_hash("T\x1fR");
  EXPECT_EQ(slurp(disc / (defaults + ".key.json")), "T\x1fR");
  const fs::path data = tmp.path / "data" / capture_hash("{\"name\":\"v\"}");
  EXPECT_EQ(slurp(data.string() + ".json"), "doc-two");
  EXPECT_EQ(slurp(data.string() + ".spec.json"), "{\"name\":\"v\"}");
  // The sizes are those of the last write: 7 bytes for doc-two and 12 for the spec text.
  EXPECT_EQ(slurp(data.string() + ".capture.json"), R"({"sample_id":4,"document_utf8_bytes":7,"key_utf8_bytes":12})");
  EXPECT_EQ(mode_of(data.string() + ".json"), 0600u);
  for (const auto& e : fs::recursive_directory_iterator(tmp.path)) {
    EXPECT_FALSE(e.path().string().ends_with(".tmp")) << e.path();
  }
}

TEST(CaptureStore, BudgetBoundsBytesAndSamples) {
  CaptureBudget budget(100);
  EXPECT_FALSE(budget.try_take(101));
  EXPECT_TRUE(budget.try_take(100));
  EXPECT_FALSE(budget.try_take(1));
  budget.give_back(100);
  // Empty samples cost no bytes, but each holds one of 64 places. All 64 fit only because the two
  // refused takes above held none.
  for (int i = 0; i < 64; ++i) EXPECT_TRUE(budget.try_take(0)) << i;
  EXPECT_FALSE(budget.try_take(0));  // the 65th in flight
  budget.give_back(0);
  EXPECT_TRUE(budget.try_take(0));

  TempDir tmp;
  // The cost is key plus document: 4 + 10 = 14 bytes against a budget of 10. The later sample
  // costs 1 + 3 = 4 and fits.
  auto shared = std::make_shared<CaptureBudget>(10);
  auto store = *CaptureStore::open(tmp.path, shared);
  ::testing::internal::CaptureStderr();
  const CaptureQueued big = store->capture_data("spec", "0123456789");
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_FALSE(big.queued);
  EXPECT_EQ(err, fmt::format("[capture] skipped text sample {}: bytes=14 (capture budget full or sample too large)\n",
                             capture_hash("spec")));
  EXPECT_TRUE(store->capture_data("s", "doc").queued);
  store->close();
  EXPECT_EQ(shared->used(), 0u);  // written jobs return their permits
  EXPECT_EQ(shared->pending(), 0u);
}

TEST(CaptureStore, AfterCloseTheWriterIsGone) {
  TempDir tmp;
  auto store = *CaptureStore::open(tmp.path);
  store->close();
  ::testing::internal::CaptureStderr();
  // A closed store refuses on the spot and says so. The sample gets id 0, which cannot be mistaken
  // for a queued one, since those start at 1.
  const CaptureQueued q = store->capture_data("s", "d");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "[capture] the writer is gone; text sample was not queued\n");
  EXPECT_FALSE(q.queued);
  EXPECT_EQ(store->capture_data("s", "d").sample_id, 0u);
}

TEST(CaptureStore, AWriteFailureSkipsOnlyThatSample) {
  TempDir tmp;
  auto store = *CaptureStore::open(tmp.path);
  // A directory where the document file should go makes that sample fail.
  fs::create_directories(tmp.path / "data" / (capture_hash("bad") + ".json"));
  ::testing::internal::CaptureStderr();
  store->capture_data("bad", "x");
  store->capture_data("good", "y");
  store->close();
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("[capture] write failed ("), std::string::npos) << err;
  // The size record must not appear for a document that was never written.
  EXPECT_FALSE(fs::exists(tmp.path / "data" / (capture_hash("bad") + ".capture.json")));
  EXPECT_EQ(slurp(tmp.path / "data" / (capture_hash("good") + ".json")), "y");
}

// The store's health follows its writes: a sample that cannot be written
// makes it failing (and wakes the notifier once), the next sample that lands
// makes it resumed; the window's line says each.
TEST(CaptureStore, ItsHealthSaysWhenRecordingStopsAndResumes) {
  TempDir tmp;
  auto store = *CaptureStore::open(tmp.path);
  // The count is read only after close(), when the last sample has been handled and both changes
  // of state have been told.
  int wakes = 0;
  store->health()->set_notifier([&wakes] { ++wakes; });
  EXPECT_EQ(store->health()->state(), (CaptureHealth::State{false, false}));
  EXPECT_EQ(recording_line(store->health()->state()), "");
  // The data folder made a plain file, as a folder that stops being
  // writable: every sample fails.
  fs::remove_all(tmp.path / "data");
  std::ofstream(tmp.path / "data") << "not a folder";
  ::testing::internal::CaptureStderr();
  store->capture_data("a", "x");
  store->capture_data("b", "y");
  // Waits up to 500 times 10 ms, about 5 s, for the writer thread, and ends as soon as the first
  // failure shows.
  for (int i = 0; i < 500 && !store->health()->state().failing; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(store->health()->state(), (CaptureHealth::State{true, true}));
  // The folder back: the next sample lands.
  fs::remove(tmp.path / "data");
  // Nothing here makes the data folder again, so this sample landing shows that the store creates
  // it when it writes.
  store->capture_data("c", "z");
  store->close();
  ::testing::internal::GetCapturedStderr();
  // The first flag stays set after the resume. It tells a store that recovered from one that never
  // failed, whose line is empty.
  EXPECT_EQ(store->health()->state(), (CaptureHealth::State{true, false}));
  EXPECT_EQ(wakes, 2) << "one wake when recording stopped, one when it resumed";
  EXPECT_EQ(slurp(tmp.path / "data" / (capture_hash("c") + ".json")), "z");
}

TEST(CaptureStore, TheRecordingLineByState) {
  const struct {
    CaptureHealth::State state;
    const char* want;
  } cases[] = {
      {{false, false}, ""},
      {{true, true}, "Recording stopped \u2014 the capture folder cannot be written"},
      {{true, false},
       "Recording resumed \u2014 some answers were not recorded while the capture folder could not be written"},
  };
  for (const auto& c : cases) EXPECT_EQ(recording_line(c.state), c.want);
}

TEST(CaptureStore, TheMachineCapturesWhatItDecodes) {
  LogCapture log;
  TempDir tmp;
  auto store = *CaptureStore::open(tmp.path);
  DataViewMachine m(ToolSource::Keld);
  m.set_capture(store);
  testing::FakeSubmitter rest;
  // The poll queues the types call ahead of the data request, so sent[0] is the catalogue and
  // sent[1] the data. The replies are given in the same order, which makes the data document
  // sample 2 in the log line.
  m.poll(false, true);
  dataview::DataViewSpec spec;
  spec.name = "v";
  const RequestId id = m.request_data("k", spec);
  auto sent = m.submit_outbound(rest);
  const std::string doc = testing::tree_reply("n", {{"x", 1}});
  m.on_reply(sent[0].local, rest.reply(0, testing::tool_text(R"({"dataTypes":[]})")));
  const auth::RestOutcome outcome = testing::tool_text(doc);
  // The envelope is the whole reply body, which carries the document as an escaped string, so the
  // two sizes in the log line differ. Only the document goes to disk.
  const std::size_t envelope = std::get<auth::outcome::Reply>(outcome).body.size();
  m.on_reply(sent[1].local, rest.reply(1, outcome));
  store->close();
  ASSERT_EQ(m.take_data_results().size(), 1u);
  const std::string text = spec_text(spec);
  EXPECT_EQ(slurp(tmp.path / "data" / (capture_hash(text) + ".json")), doc);
  EXPECT_EQ(slurp(tmp.path / "discovery" / "types-bb7acfefaad7b3ba.json"), R"({"dataTypes":[]})");
  int lines = 0;
  for (const auto& l : log.lines()) {
    if (l.target != kMemoryLog) continue;
    ++lines;
    EXPECT_EQ(l.message, fmt::format("[data-memory] request={} spec={} envelope_utf8_bytes={} document_utf8_bytes={} "
                                     "capture_queued=true capture_sample=2",
                                     id, capture_hash(text), envelope, doc.size()));
  }
  EXPECT_EQ(lines, 1);
}

}  // namespace
}  // namespace tavrin_dataview
