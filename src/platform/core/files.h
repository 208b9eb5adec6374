// The game's data files (templates, levels, scenes, physics and build settings, the window
// icon), read by data path: relative, '/'-separated, with no empty, "." or ".." part
// ("Level/007.json"). Everything the game loads from its data folder goes through one
// DataFiles, so a build whose data lives elsewhere (an app bundle's assets, a packed archive)
// swaps this one class and nothing else.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace ink {

// True for a well-formed data path (see above); anything else never reaches the disk.
bool validDataPath(std::string_view path);

class DataFiles {
 public:
  virtual ~DataFiles() = default;
  // The whole file; nullopt with `error` set to one line ("no such file", "cannot read: ...")
  // when it cannot be had.
  virtual std::optional<std::string> read(std::string_view path,
                                          std::string* error = nullptr) const = 0;
  virtual bool exists(std::string_view path) const = 0;
  // The file as messages name it: the data folder's own name and the path
  // ("data/Level/007.json"), short enough for one line.
  virtual std::string label(std::string_view path) const = 0;
  // Where the data comes from, for the log ("/usr/share/inkfall").
  virtual std::string where() const = 0;
  // The folder on disk, for the few readers that need a real file (a file:// URL); empty
  // when the data is not a folder.
  virtual std::filesystem::path folder() const { return {}; }
};

// Data files in a folder on disk.
class FolderFiles : public DataFiles {
 public:
  explicit FolderFiles(std::filesystem::path root) : root_(std::move(root)) {}
  std::optional<std::string> read(std::string_view path,
                                  std::string* error = nullptr) const override;
  bool exists(std::string_view path) const override;
  std::string label(std::string_view path) const override;
  std::string where() const override { return root_.string(); }
  std::filesystem::path folder() const override { return root_; }

 private:
  std::filesystem::path root_;
};

}  // namespace ink
