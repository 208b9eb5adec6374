// Build settings: the values a build is configured with (store page, ad SDK key and ad units,
// remote-settings address, the local ad network's behaviour), read from data/settings.json and
// each overridable by an environment variable (INKFALL_STORE_URI, INKFALL_AD_SDK_KEY, ...; the
// table in settings.cpp lists them all).
//
// The ad SDK key is a secret of the build: it is never written to the log, not even when its
// environment variable is malformed, and nothing here prints it.
#pragma once

#include <filesystem>
#include <string>

#include "platform/core/engine.h"

namespace ink {

struct BuildSettings {
  // The game's store page, opened by the rating actions.
  std::string storeUri = "https://store.example.com/apps/inkfall";
  // Ad network: the SDK key and the two ad units.
  std::string adSdkKey;
  std::string adInterstitialId;
  std::string adRewardedId;
  // Remote settings: http, https or file URL. Empty: the bundled remote_config.json.
  std::string remoteConfigUrl;
  // The desktop's opener for links.
  std::string uriOpener = "xdg-open";

  // Remote-settings fetch limits.
  double fetchTimeoutSeconds = 10;
  int configMaxBytes = 64 * 1024;
  // Promotion picture limits: download time, bytes, and the largest side and pixel count of
  // the decoded picture (a small file can still make an enormous picture; such a one is
  // refused before decoding).
  double pictureTimeoutSeconds = 10;
  int pictureMaxBytes = 2 * 1024 * 1024;
  int pictureMaxSide = 2048;
  int pictureMaxPixels = 2048 * 2048;

  // The local ad network.
  double adInitDelaySeconds = 0.5;  // until the SDK reports it is initialised
  double adLoadDelaySeconds = 2;    // from a load request to loaded / load failed
  double adFillRate = 1;            // chance that a load finds an ad, 0..1
  int adFailFirstLoads = 0;         // the first n loads of each format fail (shows the back-off)
  double adDisplayFailRate = 0;     // chance that showing a ready ad fails, 0..1
  double adInterstitialCloseDelay = 5;  // seconds before an interstitial can be closed
  double adRewardedSeconds = 15;        // countdown of a rewarded ad
  int adSeed = 1;                       // fill and failure draws are repeatable

  // Reads `resourceDir`/settings.json (a missing file gives the defaults above), then the
  // environment. Problems are logged one line each and leave the value as it was.
  static BuildSettings load(const std::filesystem::path& resourceDir);
  // The same from the game's data files (settings.json among them).
  static BuildSettings load(const DataFiles& files);
  // The remote-settings URL to use: remoteConfigUrl, else file:// of the bundled file.
  std::string remoteSettingsUrl(const std::filesystem::path& resourceDir) const;
};

// file:// URL of an absolute path, with unsafe characters percent-encoded.
std::string fileUrl(const std::filesystem::path& path);

// Engine::uriOpener for a desktop: the program the build settings name (uriOpener, or
// INKFALL_URI_OPENER), started without a shell, for http and https links only.
void useDesktopOpener(Engine& engine);

// The engine's copy of the build settings, read on first use from its resource directory.
class Settings : public EngineService {
 public:
  explicit Settings(BuildSettings values) : values_(std::move(values)) {}
  static const BuildSettings& of(Engine& engine);
  // Replaces the engine's settings (tests, the executable's command line).
  static void install(Engine& engine, BuildSettings values);
  const BuildSettings& values() const { return values_; }

 private:
  BuildSettings values_;
};

}  // namespace ink
