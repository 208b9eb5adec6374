// The window on a desktop: no display is said plainly instead of running invisibly, the
// window takes the game's icon, and text finds its font through fontconfig.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>

#include "platform/core/files.h"
#include "platform/io/window.h"
#include "platform/render/render_text.h"
#include "support/harness.h"

namespace ink {
namespace {

// Sets (or with null unsets) an environment variable for one test.
class EnvVar {
 public:
  EnvVar(const char* name, const char* value) : name_(name) {
    // The old value is copied into a string before setenv runs, because the pointer getenv returns
    // may stop being valid once the environment changes.
    if (const char* old = std::getenv(name)) old_ = old;
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  // Runs on every way out of the scope, including the early return of a failed ASSERT, so a
  // failing test does not leak its settings into the next one.
  ~EnvVar() {
    if (old_)
      setenv(name_, old_->c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  // Borrowed, not copied: the name must outlive this object, which the string literals used here
  // do.
  const char* name_;
  // Empty means the variable was unset, which differs from set to an empty string; the destructor
  // relies on this to choose between setenv and unsetenv.
  std::optional<std::string> old_;
};

TEST(StartVideo, NoDisplayIsSaidWithoutStartingSdl) {
  // The driver variable is cleared too, since a windowless driver named there would let startVideo
  // succeed without a display.
  EnvVar display("DISPLAY", nullptr), wayland("WAYLAND_DISPLAY", nullptr),
      driver("SDL_VIDEODRIVER", nullptr);
  std::string why;
  EXPECT_FALSE(startVideo("org.inkfall.Test", &why));
  EXPECT_EQ(why, "no display: DISPLAY and WAYLAND_DISPLAY are not set");
  EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
}

TEST(StartVideo, ADisplayThatDoesNotAnswerIsNoDisplayEither) {
  // SDL falls back to its offscreen driver here; the game must not run invisibly on it.
  ASSERT_FALSE(std::filesystem::exists("/tmp/.X11-unix/X4747"));
  // X11 display :N listens on the socket XN, so with X4747 absent nothing answers on :4747.
  EnvVar display("DISPLAY", ":4747"), wayland("WAYLAND_DISPLAY", nullptr),
      driver("SDL_VIDEODRIVER", nullptr);
  std::string why;
  EXPECT_FALSE(startVideo("org.inkfall.Test", &why));
  EXPECT_NE(why.find("cannot "), std::string::npos) << why;
  EXPECT_NE(why.find("DISPLAY=:4747"), std::string::npos) << why;
  EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u) << "nothing left started";
}

TEST(StartVideo, AWindowlessDriverAskedForByNameIsHonoured) {
  for (const char* name : {"dummy", "offscreen"}) {
    EnvVar display("DISPLAY", nullptr), driver("SDL_VIDEODRIVER", name);
    std::string why;
    EXPECT_TRUE(startVideo("org.inkfall.Test", &why)) << name << ": " << why;
    EXPECT_STREQ(SDL_GetCurrentVideoDriver(), name);
    // Without this the dummy driver would still be running when the second pass asks for
    // offscreen, and later tests that expect video to be down would fail.
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
  }
}

TEST(WindowIcon, TheGamesIconDecodesAndRubbishIsRefused) {
  EnvVar driver("SDL_VIDEODRIVER", "dummy");
  std::unique_ptr<Window> w = Window::open({});
  ASSERT_TRUE(w);
  std::string err;
  std::optional<std::string> svg = FolderFiles(INKFALL_SOURCE_DATA_DIR).read("icon.svg", &err);
  ASSERT_TRUE(svg) << err;
  EXPECT_TRUE(w->setIcon(*svg, 64, &err)) << err;
  EXPECT_FALSE(w->setIcon("not a picture", 64, &err));
  EXPECT_NE(err.find("cannot decode the icon"), std::string::npos) << err;
}

TEST(Fonts, TheDefaultIsFoundThroughFontconfig) {
  // A fontconfig of our own that knows one folder, holding a copy of DejaVu Sans under
  // another file name: the copy is what the lookup must return.
  const std::filesystem::path dejavu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  ASSERT_TRUE(std::filesystem::exists(dejavu)) << "fonts-dejavu-core (scripts/setup.sh)";
  testing::TempDir dir;
  std::filesystem::create_directories(dir.path() / "fonts");
  std::filesystem::copy_file(dejavu, dir.path() / "fonts" / "CopyOfSans.ttf");
  // The stream is a temporary that closes at the end of this statement, so the configuration is
  // fully on disk before the lookup reads it.
  std::ofstream(dir.path() / "fonts.conf")
      << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig><dir>"
      << (dir.path() / "fonts").string() << "</dir><cachedir>" << (dir.path() / "cache").string()
      << "</cachedir></fontconfig>\n";
  // setenv copies the value, so the temporary path string may go away afterwards. Both overrides
  // are unset because either could replace the fontconfig result.
  EnvVar config("FONTCONFIG_FILE", (dir.path() / "fonts.conf").c_str()),
      font("INKFALL_FONT", nullptr), bold("INKFALL_FONT_BOLD", nullptr);
  std::vector<std::string> regular = fonts::fontFiles(false);
  ASSERT_FALSE(regular.empty());
  EXPECT_EQ(regular.front(), (dir.path() / "fonts" / "CopyOfSans.ttf").string());
  EXPECT_EQ(regular.back(), dejavu.string()) << "Debian's file stays the last resort";
}

TEST(Fonts, AnOverrideIsTheOnlyChoice) {
  testing::TempDir dir;
  std::ofstream(dir.path() / "Mine.ttf") << "x";
  std::string mine = (dir.path() / "Mine.ttf").string();
  {
    // The inner block restores these variables before the bold override is tried alone below.
    EnvVar font("INKFALL_FONT", mine.c_str()), bold("INKFALL_FONT_BOLD", nullptr);
    EXPECT_EQ(fonts::fontFiles(false), std::vector<std::string>{mine});
    EXPECT_EQ(fonts::fontFiles(true), std::vector<std::string>{mine}) << "no Mine-Bold.ttf";
    // Once this sibling exists, the same call moves from Mine.ttf to Mine-Bold.ttf, so the answer
    // must not be remembered from the call before.
    std::ofstream(dir.path() / "Mine-Bold.ttf") << "x";
    EXPECT_EQ(fonts::fontFiles(true),
              std::vector<std::string>{(dir.path() / "Mine-Bold.ttf").string()});
  }
  EnvVar font("INKFALL_FONT", nullptr), bold("INKFALL_FONT_BOLD", "/fonts/B.ttf");
  EXPECT_EQ(fonts::fontFiles(true), std::vector<std::string>{"/fonts/B.ttf"});
}

}  // namespace
}  // namespace ink
