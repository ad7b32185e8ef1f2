// The settings file: mutate_settings beside a floor that does the same file
// steps with nlohmann::ordered_json, and Settings::load beside
// nlohmann::json::parse of the same file. 10 servers of 5 accounts with
// tokens, 30 saved themes of 39 colours and 20 rules, the memory store.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include "bench_ratios.hpp"
#include "dravik_quorin/config/changes.hpp"
#include "dravik_quorin/config/mutate.hpp"
#include "dravik_quorin/theme_data/palette.hpp"

namespace {

namespace fs = std::filesystem;
using namespace dravik_quorin::config;
namespace theme = dravik_quorin::theme_data;

struct World {
  fs::path root;
  std::shared_ptr<MemoryTokenStore> store = std::make_shared<MemoryTokenStore>();
  std::shared_ptr<SharedSettings> shared;
  std::string text;

  World() {
    std::string pattern = (fs::temp_directory_path() / "quorin-settings-bench-XXXXXX").string();
    // mkdtemp fills in the pattern in place and returns it. The variable must be set before the
    // first load, so that loading and saving stay inside this folder.
    root = ::mkdtemp(pattern.data());
    ::setenv("XDG_CONFIG_HOME", root.c_str(), 1);
    Settings s = Settings::load(store);
    for (int i = 0; i < 10; ++i) {
      const std::string server = s.add_server("Сервер " + std::to_string(i), "http://10.0.0." + std::to_string(i) + ":20070");
      // Each token is padded with 40 characters: server 3, account 2 gets "token-3-2" plus the
      // padding, 49 in all.
      for (int j = 0; j < 5; ++j) {
        (void)s.add_account(server, "user" + std::to_string(j), "Пользователь " + std::to_string(j),
                            "token-" + std::to_string(i) + "-" + std::to_string(j) + std::string(40, 'x'));
      }
    }
    for (int t = 0; t < 30; ++t) {
      theme::NamedTheme named;
      named.id = "theme-" + std::to_string(t);
      named.name = "Тема " + std::to_string(t);
      named.theme = theme::CustomTheme::from_app_theme(t % 2 ? "light" : "dark", t % 2 ? theme::kLightTheme : theme::kDarkTheme);
      for (int r = 0; r < 20; ++r) named.overrides.set(".rule-" + std::to_string(r), "color", "#" + std::to_string(100000 + r));
      s.saved_themes.push_back(std::move(named));
    }
    s.active_server_id = s.servers.front().id;
    // Saved before the settings are moved into shared, because the benchmarks and the text read
    // below depend on this file.
    if (!s.save()) std::abort();
    shared = SharedSettings::make(std::move(s));
    text = read(Settings::config_path());
  }
  ~World() {
    // With an error code, a failed removal is reported in ec instead of thrown from the
    // destructor.
    std::error_code ec;
    fs::remove_all(root, ec);
  }
  static std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
};

// Built by the first benchmark that asks and shared by the rest; the folder goes when the program
// exits.
World& world() {
  static World w;
  return w;
}

void BM_MutateLanguage(benchmark::State& state) {
  World& w = world();
  // Counted from here, so the calls made while building the world are left out.
  const std::size_t calls = w.store->calls();
  bool en = false;
  for (auto _ : state) {
    // Flipping the language gives every iteration a change to write: "en" first, then "ru".
    en = !en;
    mutate_settings(w.shared, [en](Settings& s) { set_language(s, en ? "en" : "ru"); });
  }
  state.counters["store_calls"] = static_cast<double>(w.store->calls() - calls);
  if (w.store->calls() != calls) state.SkipWithError("the token store was called");
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * w.text.size()));
}
// Wall time: the file steps wait on the disk, not on the processor.
BENCHMARK(BM_MutateLanguage)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The floor: the same content dumped by nlohmann, through the same file
// steps (temp file, fsync, link, rename, folder fsync).
void BM_FloorOrderedDump(benchmark::State& state) {
  World& w = world();
  // ordered_json keeps the file's key order. Parsing happens once, outside the timing, so the loop
  // pays only for the change, the dump and the file steps.
  nlohmann::ordered_json doc = nlohmann::ordered_json::parse(w.text);
  const fs::path folder = w.root / "floor";
  fs::create_directories(folder);
  const fs::path file = folder / "config.json", backup = folder / "config.json.bak";
  // Gives the first iteration a file to link as its backup. The temporary stream closes at the end
  // of the statement, so the content is written before the loop.
  std::ofstream(file) << "{}";
  bool en = false;
  for (auto _ : state) {
    en = !en;
    doc["language"] = en ? "en" : "ru";
    const std::string out = doc.dump(2);
    // The pattern is rebuilt every time because mkstemps overwrites its X characters with the
    // chosen name.
    std::string temp = (folder / "config.json.tmp-XXXXXX").string();
    const int fd = ::mkstemps(temp.data(), 0);
    // A short write counts as a failure. The sync comes before the rename so that the final name
    // does not point to data still waiting to reach the disk.
    if (fd < 0 || ::write(fd, out.data(), out.size()) != static_cast<ssize_t>(out.size()) || ::fsync(fd) != 0) std::abort();
    ::close(fd);
    ::unlink(backup.c_str());
    (void)::link(file.c_str(), backup.c_str());
    // The rename replaces the file in one step, while the backup link made just before keeps the
    // previous content reachable.
    if (::rename(temp.c_str(), file.c_str()) != 0) std::abort();
    // Syncing the folder makes the new directory entry durable, not just the file's content.
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    ::fsync(dir);
    ::close(dir);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * w.text.size()));
}
BENCHMARK(BM_FloorOrderedDump)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_Load(benchmark::State& state) {
  World& w = world();
  for (auto _ : state) {
    // Loads from disk and the token store each time; destroying the settings is timed too.
    Settings s = Settings::load(w.store);
    benchmark::DoNotOptimize(s);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * w.text.size()));
}
BENCHMARK(BM_Load)->Unit(benchmark::kMicrosecond);

void BM_NlohmannParse(benchmark::State& state) {
  World& w = world();
  for (auto _ : state) {
    // Parses the text already in memory, so no file read is included here.
    nlohmann::json doc = nlohmann::json::parse(w.text);
    benchmark::DoNotOptimize(doc);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * w.text.size()));
}
BENCHMARK(BM_NlohmannParse)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  // The strings repeat the benchmark function names, so renaming one means changing it here too.
  return bench_ratios::run(argc, argv,
                           {{"BM_MutateLanguage", "BM_FloorOrderedDump"}, {"BM_Load", "BM_NlohmannParse"}});
}
