// The data-file layer: every file the game reads from its data folder comes through one
// DataFiles, so a data source that is not a folder (an archive, an app bundle) is one class.
#include "platform/core/files.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "platform/base/log.h"
#include "platform/core/engine.h"
#include "platform/core/templates.h"
#include "platform/physics/physics.h"
#include "services/settings.h"
#include "support/harness.h"

namespace ink {
namespace {

// Data held in memory, as a packed build would.
class MemoryFiles : public DataFiles {
 public:
  // The transparent std::less<> lets find and count take a string_view directly, without building
  // a std::string first.
  std::map<std::string, std::string, std::less<>> files;
  // Mutable because read() is const. Each path asked for is noted before the lookup, so misses are
  // recorded as well as hits.
  mutable std::vector<std::string> reads;
  std::optional<std::string> read(std::string_view path, std::string* error) const override {
    reads.emplace_back(path);
    auto it = files.find(path);
    if (it != files.end()) return it->second;
    // The caller may pass null when it wants no message.
    if (error) *error = "no such file";
    return std::nullopt;
  }
  bool exists(std::string_view path) const override { return files.count(path) > 0; }
  std::string label(std::string_view path) const override { return "packed/" + std::string(path); }
  std::string where() const override { return "memory"; }
};

TEST(DataFiles, TheEngineReadsEverythingThroughItsFiles) {
  auto files = std::make_shared<MemoryFiles>();
  files->files["scenes.json"] =
      R"({"scenes": [{"name": "Tiny", "index": 0, "template": "Scenes/Tiny"},
                                                {"name": "Broken", "index": 1, "template": "Scenes/Broken"}]})";
  // The scene table says "Scenes/Tiny" without an extension, while the key here has one: the
  // engine adds ".json" before it asks the files.
  files->files["Scenes/Tiny.json"] = R"({"objects": [{"name": "Only"}]})";
  // Valid JSON with a number where the name belongs, so the read succeeds and the failure comes
  // later, when the scene is opened.
  files->files["Scenes/Broken.json"] = R"({"objects": [{"name": 7}]})";
  files->files["physics.json"] = R"({"gravity": [0, -3]})";
  files->files["settings.json"] = R"({"storeUri": "https://packed.example.com/store"})";

  testing::TempDir nowhere;  // an empty folder: nothing may come from the disk
  Engine::Config cfg;
  cfg.resourceDir = nowhere.path();
  cfg.files = files;
  Engine e(cfg);
  ASSERT_NE(e.sceneInfo("Tiny"), nullptr) << "the scene table comes from the files";
  ASSERT_TRUE(e.openScene(*e.sceneInfo("Tiny")));
  EXPECT_NE(e.scene().find("Only"), nullptr);
  EXPECT_EQ(e.scene().system<PhysicsWorld>().gravity(), Vec2(0, -3));
  EXPECT_EQ(Settings::of(e).storeUri, "https://packed.example.com/store");

  // Messages name the file as the layer labels it.
  LogCapture log;
  std::string err;
  EXPECT_FALSE(e.openScene(*e.sceneInfo("Broken"), &err));
  EXPECT_NE(err.find("packed/Scenes/Broken.json"), std::string::npos) << err;
  // Reading settings through Settings::of must leave its path in the list, which ties the value
  // above to this source.
  EXPECT_NE(std::find(files->reads.begin(), files->reads.end(), "settings.json"),
            files->reads.end());
}

TEST(DataFiles, AFolderServesOnlyWellFormedPathsInsideIt) {
  testing::TempDir dir;
  std::filesystem::create_directories(dir.path() / "data" / "Level");
  std::ofstream(dir.path() / "data" / "Level" / "001.json") << "{}";
  // A real file just outside the served folder: "../outside.json" would reach it if joined
  // blindly, so a refusal below can't be put down to a missing file.
  std::ofstream(dir.path() / "outside.json") << "secret";
  FolderFiles files(dir.path() / "data");

  std::string err;
  EXPECT_EQ(files.read("Level/001.json", &err), "{}");
  EXPECT_TRUE(files.exists("Level/001.json"));
  EXPECT_EQ(files.label("Level/001.json"), "data/Level/001.json");
  EXPECT_EQ(files.folder(), dir.path() / "data");

  // A well-formed path with nothing behind it gets a different message from the malformed paths
  // below.
  EXPECT_FALSE(files.read("Level/002.json", &err));
  EXPECT_EQ(err, "no such file");
  EXPECT_FALSE(files.read("Level", &err)) << "a folder is not a file";

  // Some of these, such as "./Level/001.json" and "Level//001.json", would resolve to the existing
  // file on many systems. They are refused all the same, because the check is on the spelling of
  // the path, not on where it leads.
  for (const char* bad : {"../outside.json", "Level/../../outside.json", "/etc/passwd", "",
                          "Level/", "./Level/001.json", "Level//001.json", "Level\\001.json"}) {
    EXPECT_FALSE(validDataPath(bad)) << bad;
    EXPECT_FALSE(files.exists(bad)) << bad;
    // The string is shared by all rounds, so without clearing it an old message could satisfy the
    // check.
    err.clear();
    EXPECT_FALSE(files.read(bad, &err)) << bad;
    EXPECT_NE(err.find("not a data path"), std::string::npos) << bad << ": " << err;
  }
}

}  // namespace
}  // namespace ink
