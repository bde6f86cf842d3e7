#include "tavrin-client/boot_settings.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <climits>
#include <fstream>

#include "temp_dir.hpp"

using namespace tavrin_client;
namespace fs = std::filesystem;
using Map = std::map<std::string, std::string, std::less<>>;
using Lines = std::vector<std::string>;

namespace {
os::Env one(const char* name, const std::string& value) { return os::Env::from_map(Map{{name, value}}); }
const os::Env kNone = os::Env::from_map({});
// The mode's name as the mode table spells it, for failure messages.
std::string_view mode_name(RunMode mode) {
  switch (mode) {
    case RunMode::Live: return "LIVE";
    case RunMode::Capture: return "CAPTURE";
    case RunMode::Replay: return "REPLAY";
    case RunMode::Mock: return "MOCK";
  }
  return "?";
}
}  // namespace

TEST(BootSettings, RebuildCap) {
  auto zero = rebuild_cap_from_env(one("DASH_REBUILD_CAP", "0"), 3);
  EXPECT_EQ(zero.value, 3u);
  EXPECT_EQ(zero.lines, Lines{"[viewer] DASH_REBUILD_CAP=0 refused: a zero cap defers every rung crossing forever "
                              "(livelock); keeping 3"});
  auto five = rebuild_cap_from_env(one("DASH_REBUILD_CAP", " +5 "), 3);
  EXPECT_EQ(five.value, 5u);
  EXPECT_EQ(five.lines, Lines{"[viewer] rebuild cap = 5 (DASH_REBUILD_CAP)"});
  for (const char* v : {"-5", "x", ""}) {
    auto r = rebuild_cap_from_env(one("DASH_REBUILD_CAP", v), 3);
    EXPECT_EQ(r.value, 3u) << v;
    EXPECT_TRUE(r.lines.empty()) << v;
  }
}

TEST(BootSettings, AbSkips) {
  auto r = parse_ab_skips(" NoText , x, , nopills,notext ");
  EXPECT_EQ(r.value, (std::array<bool, 7>{false, true, false, false, false, false, true}));
  EXPECT_EQ(r.lines,
            (Lines{"[viewer] DASH_AB: unknown skip(s) [\"x\"] ignored -- the names are [\"nofar\", \"notext\", "
                   "\"norects\", \"noground\", \"noband\", \"novignette\", \"nopills\"]",
                   "[viewer] A/B SKIPS (DASH_AB): [\"notext\", \"nopills\"] -- a measurement run, the picture is wrong "
                   "on purpose"}));

  auto only_unknown = parse_ab_skips("Bogus");
  EXPECT_EQ(only_unknown.value, (std::array<bool, 7>{}));
  ASSERT_EQ(only_unknown.lines.size(), 2u);
  EXPECT_NE(only_unknown.lines[0].find("[\"bogus\"]"), std::string::npos);  // folded form
  EXPECT_EQ(only_unknown.lines[1],
            "[viewer] A/B SKIPS (DASH_AB): [] -- a measurement run, the picture is wrong on purpose");

  EXPECT_TRUE(parse_ab_skips("  ").lines.empty());
  EXPECT_TRUE(ab_skips_from_env(kNone).lines.empty());

  // Pieces trimmed of Unicode white space, empty ones skipped, names folded;
  // an unknown name written escaped.
  struct Case {
    const char* text;
    std::array<bool, 7> value;
    const char* unknown;  // in the first line; nullptr: no unknown names
  } cases[] = {
      {"  NoFar, ,TEXT , notext\t", {true, true, false, false, false, false, false}, "[\"text\"]"},
      {"\xC2\xA0nofar\xE2\x80\x83,\xE3\x80\x80NOPILLS", {true, false, false, false, false, false, true}, nullptr},
      {"a\nb", {}, "\"a\\nb\""},
  };
  for (const Case& c : cases) {
    const auto got = parse_ab_skips(c.text);
    EXPECT_EQ(got.value, c.value) << c.text;
    ASSERT_EQ(got.lines.size(), c.unknown ? 2u : 1u) << c.text;
    if (c.unknown) {
      EXPECT_NE(got.lines[0].find(c.unknown), std::string::npos) << got.lines[0];
    }
  }
}

// Unknown names are outside text of any number and length: the line names
// the first eight, each cut to 40 bytes, and counts the rest.
TEST(BootSettings, AbSkipsUnknownNamesAreCappedAndCounted) {
  std::string many;
  for (int i = 0; i < 60000; ++i) many += fmt::format("zz{},", i);
  many += std::string(500, 'q') + ",notext";
  auto r = parse_ab_skips(many);
  EXPECT_TRUE(r.value[1]);
  ASSERT_EQ(r.lines.size(), 2u);
  EXPECT_LT(r.lines[0].size(), 600u);
  EXPECT_TRUE(r.lines[0].starts_with("[viewer] DASH_AB: unknown skip(s) [\"zz0\", \"zz1\", "));
  EXPECT_NE(r.lines[0].find("\"zz7\"] and 59993 more ignored -- the names are"), std::string::npos) << r.lines[0];
  auto long_name = parse_ab_skips(std::string(45, 'a') + "\xC3\xA9" + std::string(300, 'b'));
  EXPECT_NE(long_name.lines[0].find("[\"" + std::string(40, 'a') + "\xE2\x80\xA6\"] ignored"), std::string::npos)
      << long_name.lines[0];
  auto cut_at_sequence = parse_ab_skips(std::string(39, 'a') + "\xC3\xA9" + std::string(10, 'b'));
  EXPECT_NE(cut_at_sequence.lines[0].find("[\"" + std::string(39, 'a') + "\xE2\x80\xA6\"]"), std::string::npos)
      << cut_at_sequence.lines[0];
}

TEST(BootSettings, ViewerValueLines) {
  EXPECT_EQ(raster_k_from_env(one("DASH_RASTER_K", "12")).lines, Lines{"[viewer] raster budget K = 12 (DASH_RASTER_K)"});
  EXPECT_EQ(raster_k_from_env(one("DASH_RASTER_K", "-1")).value, std::nullopt);
  EXPECT_EQ(glass_g_from_env(one("DASH_GLASS_G", "4")).lines, Lines{"[viewer] glass cap G = 4 (DASH_GLASS_G)"});
  EXPECT_TRUE(glass_g_from_env(kNone).lines.empty());

  auto charge = gpu_ms_per_mtexel_from_env(one("DASH_GPU_MS_PER_MTEXEL", " 0.5 "));
  EXPECT_EQ(charge.value, 0.5f);
  EXPECT_EQ(charge.lines, Lines{"[viewer] GPU charge = 0.5 ms/Mtexel (DASH_GPU_MS_PER_MTEXEL)"});
  auto allowance = raster_ms_from_env(one("DASH_RASTER_MS", "6"));
  EXPECT_EQ(allowance.lines, Lines{"[viewer] raster allowance = 6 ms (DASH_RASTER_MS)"});

  auto margin = preview_margin_from_env(one("DASH_PREVIEW_MARGIN", "20"));
  EXPECT_EQ(margin.value, 8.0f);
  EXPECT_EQ(margin.lines, Lines{"[viewer] preview margin x8 (DASH_PREVIEW_MARGIN)"});
  EXPECT_EQ(preview_margin_from_env(one("DASH_PREVIEW_MARGIN", "0.25")).value, 1.0f);
}

TEST(BootSettings, NonFiniteAndNegativeKnobsAreUnusable) {
  struct Knob {
    const char* name;
    Reading<std::optional<float>> (*read)(const os::Env&);
  } knobs[] = {{"DASH_GPU_MS_PER_MTEXEL", &gpu_ms_per_mtexel_from_env},
               {"DASH_RASTER_MS", &raster_ms_from_env},
               {"DASH_PREVIEW_MARGIN", &preview_margin_from_env}};
  for (const auto& k : knobs) {
    for (const char* v : {"nan", "NaN", "inf", "-inf", "-1", "1e40", "x", ""}) {
      auto r = k.read(one(k.name, v));
      EXPECT_EQ(r.value, std::nullopt) << k.name << '=' << v;
      EXPECT_TRUE(r.lines.empty()) << k.name << '=' << v;
    }
    EXPECT_TRUE(k.read(one(k.name, "2")).value) << k.name;
  }
}

TEST(BootSettings, ExactAndRawSwitches) {
  EXPECT_TRUE(tier2_from_env(one("DASH_TIER2", "false")).value);
  EXPECT_TRUE(tier2_from_env(one("DASH_TIER2", " 0")).value);
  auto off = tier2_from_env(one("DASH_TIER2", "0"));
  EXPECT_FALSE(off.value);
  EXPECT_EQ(off.lines, Lines{"[viewer] tier 2 OFF: previews at the stage extent (DASH_TIER2=0)"});

  EXPECT_FALSE(preview_breath_from_env(one("DASH_PREVIEW_BREATH", "yes")).value);
  EXPECT_EQ(preview_breath_from_env(one("DASH_PREVIEW_BREATH", "1")).lines,
            Lines{"[viewer] preview breath ON: 3D previews pulse and re-raster (DASH_PREVIEW_BREATH=1)"});

  auto clip = no_stage_clip_from_env(one("DASH_NO_STAGE_CLIP", ""));
  EXPECT_TRUE(clip.value);
  EXPECT_EQ(clip.lines.size(), 1u);
  EXPECT_FALSE(no_stage_clip_from_env(kNone).value);

  EXPECT_TRUE(golden_clock_requested(one("DASH_GOLDEN", "")));
  EXPECT_FALSE(golden_clock_requested(kNone));

  struct PhaseLoopCase {
    std::optional<std::string> value;
    bool on;
  } phase_loop_cases[] = {{" 1 ", true}, {" 1\n", true}, {"1", true}, {"true", false}, {"", false}, {std::nullopt, false}};
  for (const auto& c : phase_loop_cases) {
    const os::Env env = c.value ? one("DASH_PHASE_LOOP", *c.value) : kNone;
    EXPECT_EQ(phase_loop_from_env(env), c.on) << c.value.value_or("unset");
  }
  EXPECT_EQ(phase_ms_from_env(one("DASH_PHASE_MS", " 4.5 ")), 4.5);
  for (const char* v : {"0", "-2", "x", "nan"}) EXPECT_EQ(phase_ms_from_env(one("DASH_PHASE_MS", v)), std::nullopt) << v;
}

TEST(BootSettings, StallMs) {
  // 0, unset and anything but a trimmed unsigned count inject nothing and
  // say nothing.
  for (const char* v : {"0", "", "25ms", "-3", "x"}) {
    EXPECT_EQ(stall_ms_from_env(one("DASH_STALL_MS", v)).value, std::nullopt) << v;
    EXPECT_TRUE(stall_ms_from_env(one("DASH_STALL_MS", v)).lines.empty()) << v;
  }
  EXPECT_EQ(stall_ms_from_env(kNone).value, std::nullopt);
  EXPECT_EQ(stall_ms_from_env(one("DASH_STALL_MS", " 25 ")).value, 25u);
  // Past what the steady clock's nanoseconds hold, the stall is held there.
  EXPECT_EQ(stall_ms_from_env(one("DASH_STALL_MS", "18446744073709551615")).value,
            std::optional<std::uint64_t>(9223372036854ull));
  auto r = stall_ms_from_env(one("DASH_STALL_MS", " 40 "));
  EXPECT_EQ(r.value, 40u);
  EXPECT_EQ(r.lines, Lines{"[app] DASH_STALL_MS=40: a 40 ms sleep injected into the root's frame after the "
                           "acquire-first guard, before encoding, every 30 frames (marked stall.injected)"});
}

TEST(BootSettings, DataWorkers) {
  struct Case {
    std::optional<std::string> value;
    std::uint32_t want;
  } cases[] = {{std::nullopt, 100}, {"0", 1}, {"500", 128}, {"word", 100}, {" 16 ", 16}};
  for (const auto& c : cases) {
    auto env = c.value ? one("DASH_DATA_WORKERS", *c.value) : kNone;
    auto r = data_workers_from_env(env);
    EXPECT_EQ(r.value, c.want);
    EXPECT_EQ(r.lines, Lines{"[rest] data pool: " + std::to_string(c.want) + " worker(s) (DASH_DATA_WORKERS)"});
  }
}

TEST(BootSettings, DataPrepLimit) {
  auto unset = data_prep_limit_from_env(kNone);
  ASSERT_TRUE(unset);
  EXPECT_EQ(unset->value, 4u);
  EXPECT_EQ(unset->lines, Lines{"[rest] data response admission: 4 (DASH_DATA_PREP_LIMIT; default 4)"});

  auto unlimited = data_prep_limit_from_env(one("DASH_DATA_PREP_LIMIT", " -1 "));
  ASSERT_TRUE(unlimited);
  EXPECT_EQ(unlimited->value, std::nullopt);
  EXPECT_EQ(unlimited->lines, Lines{"[rest] data response admission: unlimited (DASH_DATA_PREP_LIMIT=-1)"});

  auto limit = data_prep_limit_from_env(one("DASH_DATA_PREP_LIMIT", "+128"));
  ASSERT_TRUE(limit);
  EXPECT_EQ(limit->value, 128u);
  EXPECT_EQ(limit->lines, Lines{"[rest] data response admission: 128 (DASH_DATA_PREP_LIMIT; default 4)"});

  for (const char* v : {"0", "129", "-2", "", "  ", "four", "99999999999"}) {
    auto r = data_prep_limit_from_env(one("DASH_DATA_PREP_LIMIT", v));
    ASSERT_FALSE(r) << v;
    EXPECT_EQ(r.error(), (Refusal{"DASH_DATA_PREP_LIMIT must be -1 (unlimited) or an integer in 1..=128; unset "
                                  "defaults to 4",
                                  1, RefusalChannel::Logged}))
        << v;
  }
  auto bad = data_prep_limit_from_env(one("DASH_DATA_PREP_LIMIT", "4\xFF"));
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error(), (Refusal{"invalid DASH_DATA_PREP_LIMIT: \"4\\xFF\"", 1, RefusalChannel::Logged}));
}

TEST(ReplaySpec, DirectoryAndCount) {
  struct Case {
    const char* text;
    ReplaySpec want;
  } cases[] = {
      {"caps", {"caps", std::nullopt}},
      {"caps:3", {"caps", 3}},
      {"caps: 3 ", {"caps", 3}},
      {"caps:0", {"caps", 1}},
      {"C:\\caps", {"C:\\caps", std::nullopt}},
      {"C:\\caps:3", {"C:\\caps", 3}},
      {"caps:", {"caps:", std::nullopt}},
      {":5", {":5", std::nullopt}},
      {"a:b", {"a:b", std::nullopt}},
      {"caps:-1", {"caps:-1", std::nullopt}},
      {"caps:+4", {"caps", 4}},
      {"caps:99999999999999999999", {"caps:99999999999999999999", std::nullopt}},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_replay_spec(c.text), c.want) << c.text;
}

class ModeDecisionTest : public ::testing::Test {
 protected:
  testing_support::TempDir tmp;
  fs::path outside() const { return tmp.path() / "caps"; }
  std::expected<ModeDecision, Refusal> decide(Map m) {
    return decide_mode(os::Env::from_map(std::move(m)), tmp.path() / "no-workspace");
  }
};

TEST_F(ModeDecisionTest, Modes) {
  struct Case {
    Map env;
    RunMode want;
  } cases[] = {
      {{}, RunMode::Live},  // the build default PROD is live
      {{{"TAVRIN_LIVE", "0"}}, RunMode::Mock},
      {{{"TAVRIN_LIVE", "0"}, {"DASH_REPLAY", outside().string()}}, RunMode::Replay},
      {{{"TAVRIN_LIVE", "0"}, {"DASH_REPLAY", "   "}}, RunMode::Mock},
      {{{"DASH_CAPTURE", outside().string()}}, RunMode::Capture},
      {{{"DASH_CAPTURE", ""}}, RunMode::Live},
  };
  for (auto& c : cases) {
    auto d = decide(c.env);
    ASSERT_TRUE(d) << d.error().message;
    EXPECT_EQ(d->mode, c.want) << mode_name(c.want);
  }
  auto replay = decide({{"TAVRIN_LIVE", "0"}, {"DASH_REPLAY", "  " + outside().string() + ":0  "}});
  ASSERT_TRUE(replay);
  EXPECT_EQ(replay->replay, (ReplaySpec{outside().string(), 1}));
  // A count of 0 is taken as 1, and a line says so: one dashboard opens.
  EXPECT_EQ(replay->lines, (std::vector<std::string>{
                               "[app] DASH_REPLAY: the count :0 counts as :1, so one dashboard opens on the ring -- "
                               "leave :N off to open every captured dashboard"}));
  for (const std::string& other : {outside().string() + ":1", outside().string() + ":+3", outside().string()}) {
    auto quiet = decide({{"TAVRIN_LIVE", "0"}, {"DASH_REPLAY", other}});
    ASSERT_TRUE(quiet);
    EXPECT_TRUE(quiet->lines.empty()) << other;
  }

  auto passive = decide({{"DASH_CAPTURE", outside().string()}, {"DASH_CAPTURE_PASSIVE", "1"}});
  ASSERT_TRUE(passive);
  EXPECT_TRUE(passive->capture->passive);
  auto not_passive = decide({{"DASH_CAPTURE", outside().string()}, {"DASH_CAPTURE_PASSIVE", " 1"}});
  EXPECT_FALSE(not_passive->capture->passive);
}

TEST_F(ModeDecisionTest, Refusals) {
  const auto bad_env = [](const std::string& shown, const std::string& what) {
    return "[app] TAVRIN_ENV \"" + shown + "\" is not a usable environment name: " + what +
           " -- the name becomes the folder TAVRIN_<name>, so only A-Z, a-z, 0-9, '_' and '-' may appear";
  };
  const std::string capture_needs_live =
      "[app] DASH_CAPTURE records the LIVE service's dashboards; set TAVRIN_LIVE=1 (or unset DASH_CAPTURE)";
  struct Case {
    Map env;
    Refusal want;
  } cases[] = {
      {{{"DASH_CAPTURE_PASSIVE", "1"}},
       {"[app] DASH_CAPTURE_PASSIVE=1 requires DASH_CAPTURE=<directory>", 1, RefusalChannel::StderrOnly}},
      // A replay runs only with the live flag off, and the refusal says what
      // to set: with TAVRIN_LIVE unset (as a replay is started from the
      // README), empty, or 1.
      {{{"DASH_REPLAY", outside().string()}},
       {"[app] DASH_REPLAY needs TAVRIN_LIVE=0: TAVRIN_LIVE is unset, so this run would be LIVE -- set TAVRIN_LIVE=0 "
        "to replay (or unset DASH_REPLAY)",
        1, RefusalChannel::Logged}},
      {{{"TAVRIN_LIVE", " "}, {"DASH_REPLAY", outside().string()}},
       {"[app] DASH_REPLAY needs TAVRIN_LIVE=0: TAVRIN_LIVE is empty, so this run would be LIVE -- set TAVRIN_LIVE=0 "
        "to replay (or unset DASH_REPLAY)",
        1, RefusalChannel::Logged}},
      {{{"TAVRIN_LIVE", "1"}, {"DASH_REPLAY", outside().string()}},
       {"[app] DASH_REPLAY needs TAVRIN_LIVE=0: TAVRIN_LIVE=1 asks for the LIVE service, which a replay stands in for "
        "-- set TAVRIN_LIVE=0 to replay (or unset DASH_REPLAY)",
        1, RefusalChannel::Logged}},
      {{{"TAVRIN_LIVE", "0"}, {"DASH_REPLAY", outside().string()}, {"DASH_CAPTURE", outside().string()}},
       {capture_needs_live, 1, RefusalChannel::Logged}},
      {{{"TAVRIN_LIVE", "0"}, {"DASH_CAPTURE", outside().string()}}, {capture_needs_live, 1, RefusalChannel::Logged}},
      // The environment name becomes a folder name, in every mode; the
      // refusal says what is wrong with it, the name escaped.
      {{{"TAVRIN_ENV", "a/b"}}, {bad_env("a/b", "it holds \"/\""), 1, RefusalChannel::Logged}},
      {{{"TAVRIN_LIVE", "0"}, {"TAVRIN_ENV", " ../x "}}, {bad_env("../x", "it holds \".\""), 1, RefusalChannel::Logged}},
      {{{"TAVRIN_ENV", "PR OD"}}, {bad_env("PR OD", "it holds \" \""), 1, RefusalChannel::Logged}},
      {{{"TAVRIN_ENV", "Ünd"}}, {bad_env("Ünd", "it holds \"Ü\""), 1, RefusalChannel::Logged}},
      {{{"TAVRIN_ENV", "x\n[app] forged"}},
       {bad_env("x\\n[app] forged", "it holds \"\\n\""), 1, RefusalChannel::Logged}},
      {{{"TAVRIN_ENV", std::string(249, 'a')}},
       {bad_env(std::string(64, 'a') + "…",
                "it is 249 bytes long, and TAVRIN_<name> must fit one folder name (248 bytes at most)"),
        1, RefusalChannel::Logged}},
  };
  for (auto& c : cases) {
    auto d = decide(c.env);
    ASSERT_FALSE(d) << c.want.message;
    EXPECT_EQ(d.error(), c.want);
  }
  ASSERT_TRUE(decide({{"TAVRIN_ENV", "Dev_2-x"}}));
}

// Directories quoted into lines keep a line break inside the line: a forged
// line cannot appear in the log or on standard error.
TEST_F(ModeDecisionTest, QuotedSettingsStayOnOneLine) {
  fs::create_directories(tmp.path() / "repo" / ".git");
  const fs::path repo = tmp.path() / "repo";
  auto r = decide({{"TAVRIN_LIVE", "0"}, {"DASH_REPLAY", (repo / "x\n[app] forged").string()}});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message.find('\n'), std::string::npos) << r.error().message;
  EXPECT_TRUE(r.error().message.starts_with("[app] DASH_REPLAY: " + (repo / "x\\n[app] forged").string() + " is inside"))
      << r.error().message;
  EXPECT_EQ(capture_store_refusal("/caps\r\n", "x\ny").message,
            "[app] DASH_CAPTURE: cannot write /caps\\r\\n (x\\ny) -- refusing to start");
  EXPECT_EQ(replay_arm_refusal("a\nb").message, "[app] DASH_REPLAY: a\\nb -- refusing to start the MOCK in its place");
}

TEST_F(ModeDecisionTest, RepositoryRuleRefusesCaptureInsideARepository) {
  fs::create_directories(tmp.path() / "repo" / ".git");
  fs::path repo = tmp.path() / "repo";
  auto d = decide({{"DASH_CAPTURE", (repo / "data" / "cap").string()}});
  ASSERT_FALSE(d);
  EXPECT_EQ(d.error(), (Refusal{"[app] DASH_CAPTURE: " + (repo / "data" / "cap").string() + " is inside the repository (" +
                                    repo.string() +
                                    ") -- a capture is production data; use _pallix_stage or fixtures-local or a "
                                    "directory outside the tree",
                                1, RefusalChannel::Logged}));
  auto r = decide({{"TAVRIN_LIVE", "0"}, {"DASH_REPLAY", (repo / "x").string() + ":2"}});
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().message.starts_with("[app] DASH_REPLAY: " + (repo / "x").string() + " is inside"));
}

// A directory that does not fit PATH_MAX stops the start with the usual
// refusal line and exit 1 (the rule itself is the data view tab's).
TEST(ModeDecisionRepository, LongPathsAreRefused) {
  std::string dir;
  while (dir.size() + 2 <= 10 * 1024) dir += "/a";
  auto d = decide_mode(os::Env::from_map({{"TAVRIN_LIVE", "0"}, {"DASH_REPLAY", dir}}), fs::path("/nonexistent-ws"));
  ASSERT_FALSE(d);
  EXPECT_EQ(d.error().exit_code, 1);
  EXPECT_TRUE(d.error().message.starts_with("[app] DASH_REPLAY: /a/a/a")) << d.error().message.substr(0, 300);
  EXPECT_NE(d.error().message.find("10240 bytes long"), std::string::npos) << d.error().message.substr(0, 400);
}

TEST(BootRefusals, LaterRefusalTexts) {
  auto both = live_config_refusal(std::string("no secret"), std::string("bad url"));
  EXPECT_EQ(both.errors, (Lines{"[app] LIVE but the auth config failed: no secret",
                                "[app] LIVE but the REST config failed: bad url"}));
  EXPECT_EQ(both.refusal, (Refusal{"[app] refusing to start the MOCK when LIVE was asked for -- TAVRIN_LIVE=0 runs "
                                   "the mock",
                                   1, RefusalChannel::Logged}));
  EXPECT_EQ(live_config_refusal(std::nullopt, std::string("x")).errors.size(), 1u);

  EXPECT_EQ(capture_store_refusal("/caps", "Permission denied"),
            (Refusal{"[app] DASH_CAPTURE: cannot write /caps (Permission denied) -- refusing to start", 1,
                     RefusalChannel::Logged}));
  EXPECT_EQ(no_control_pool_refusal(),
            (Refusal{"[app] LIVE but the app has no control-plane pool -- the fed shells' pumps ride it; refusing "
                     "to start",
                     1, RefusalChannel::Logged}));
  EXPECT_EQ(replay_arm_refusal("empty store"),
            (Refusal{"[app] DASH_REPLAY: empty store -- refusing to start the MOCK in its place", 1,
                     RefusalChannel::Logged}));
}

