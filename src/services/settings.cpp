/*
 * Merges built-in defaults, the settings file and environment variables into one BuildSettings
 * value, with later sources overriding earlier ones. Both sources go through the same table,
 * kEntries, whose rows tie a JSON key and a variable name to a struct member and its range; the
 * member's type picks the parsing. A setter writes only after its checks pass, so bad input leaves
 * what an earlier source gave. Settings holds one result for an engine: the first Settings::of
 * loads it, unless install has put one there before.
 */
#include "services/settings.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <variant>

#include "platform/base/json_read.h"
#include "platform/base/log.h"
#include "platform/io/opener.h"

namespace ink {

namespace {

using json = nlohmann::json;

using Member =
    std::variant<std::string BuildSettings::*, double BuildSettings::*, int BuildSettings::*>;

// No message below ever quotes a value, so the SDK key cannot reach the log through here.
struct Entry {
  const char* key;  // in settings.json
  const char* env;  // environment override
  Member member;
  // Both ends are allowed. The huge defaults mean no limit, which rangeText recognises by the
  // minimum.
  double minValue = -1e300, maxValue = 1e300;
};

// A new setting needs its field in BuildSettings and one row here; load takes both names from the
// row. The strings and adSeed give no limits and keep the wide defaults. The shifts spell out
// sizes: 16 << 20 is 16777216.
const Entry kEntries[] = {
    {"storeUri", "INKFALL_STORE_URI", &BuildSettings::storeUri},
    {"adSdkKey", "INKFALL_AD_SDK_KEY", &BuildSettings::adSdkKey},
    {"adInterstitialId", "INKFALL_AD_INTERSTITIAL_ID", &BuildSettings::adInterstitialId},
    {"adRewardedId", "INKFALL_AD_REWARDED_ID", &BuildSettings::adRewardedId},
    {"remoteConfigUrl", "INKFALL_REMOTE_CONFIG_URL", &BuildSettings::remoteConfigUrl},
    {"uriOpener", "INKFALL_URI_OPENER", &BuildSettings::uriOpener},
    {"fetchTimeoutSeconds", "INKFALL_FETCH_TIMEOUT", &BuildSettings::fetchTimeoutSeconds, 0.1, 120},
    {"configMaxBytes", "INKFALL_CONFIG_MAX_BYTES", &BuildSettings::configMaxBytes, 16, 16 << 20},
    {"pictureTimeoutSeconds", "INKFALL_PICTURE_TIMEOUT", &BuildSettings::pictureTimeoutSeconds, 0.1,
     120},
    {"pictureMaxBytes", "INKFALL_PICTURE_MAX_BYTES", &BuildSettings::pictureMaxBytes, 16, 64 << 20},
    {"pictureMaxSide", "INKFALL_PICTURE_MAX_SIDE", &BuildSettings::pictureMaxSide, 1, 16384},
    {"pictureMaxPixels", "INKFALL_PICTURE_MAX_PIXELS", &BuildSettings::pictureMaxPixels, 1,
     64 << 20},
    {"adInitDelaySeconds", "INKFALL_AD_INIT_DELAY", &BuildSettings::adInitDelaySeconds, 0, 600},
    {"adLoadDelaySeconds", "INKFALL_AD_LOAD_DELAY", &BuildSettings::adLoadDelaySeconds, 0, 600},
    {"adFillRate", "INKFALL_AD_FILL_RATE", &BuildSettings::adFillRate, 0, 1},
    {"adFailFirstLoads", "INKFALL_AD_FAIL_FIRST_LOADS", &BuildSettings::adFailFirstLoads, 0,
     1000000},
    {"adDisplayFailRate", "INKFALL_AD_DISPLAY_FAIL_RATE", &BuildSettings::adDisplayFailRate, 0, 1},
    {"adInterstitialCloseDelay", "INKFALL_AD_INTERSTITIAL_CLOSE_DELAY",
     &BuildSettings::adInterstitialCloseDelay, 0, 600},
    {"adRewardedSeconds", "INKFALL_AD_REWARDED_SECONDS", &BuildSettings::adRewardedSeconds, 0.1,
     600},
    {"adSeed", "INKFALL_AD_SEED", &BuildSettings::adSeed},
};

// strtod reads "inf" and "nan" as numbers, so the finite test turns them away whatever the range.
bool inRange(const Entry& e, double v) {
  return std::isfinite(v) && v >= e.minValue && v <= e.maxValue;
}

std::string rangeText(const Entry& e) {
  auto num = [](double v) {
    // std::to_string writes six decimals: 0.1 comes as "0.100000" and is cut to "0.1"; 120 comes
    // as "120.000000", is cut to "120." and then loses the point. The point stops the loop, so the
    // zero of 120 itself stays.
    std::string s = std::to_string(v);
    while (s.size() > 1 && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s;
  };
  if (e.minValue < -1e299) return "";
  return " from " + num(e.minValue) + " to " + num(e.maxValue);
}

// From settings.json. False (value untouched) with `why` on a wrong type or range.
bool setFromJson(BuildSettings& s, const Entry& e, const json& v, std::string& why) {
  // std::visit passes the lambda the pointer to member this entry holds, and only the branch for
  // its type is compiled. In the failing returns the comma sets `why` first and then yields false.
  return std::visit(
      [&](auto member) -> bool {
        using T = std::remove_reference_t<decltype(s.*member)>;
        if constexpr (std::is_same_v<T, std::string>) {
          if (!v.is_string()) return why = "expected a string", false;
          s.*member = v.get<std::string>();
        } else if constexpr (std::is_same_v<T, int>) {
          // nlohmann::json holds 5.0 as a floating-point number, so an int setting refuses it
          // here, while setFromText accepts the text "5.0".
          if (!v.is_number_integer() || !inRange(e, v.get<double>()))
            return why = "expected a whole number" + rangeText(e), false;
          s.*member = v.get<int>();
        } else {
          if (!v.is_number() || !inRange(e, v.get<double>()))
            return why = "expected a number" + rangeText(e), false;
          s.*member = v.get<double>();
        }
        return true;
      },
      e.member);
}

bool setFromText(BuildSettings& s, const Entry& e, const std::string& text, std::string& why) {
  return std::visit(
      [&](auto member) -> bool {
        using T = std::remove_reference_t<decltype(s.*member)>;
        if constexpr (std::is_same_v<T, std::string>) {
          // Any text is taken, an empty one too, so a variable set to nothing clears a string the
          // file had set.
          s.*member = text;
        } else {
          // strtod reports a range error through errno but does not reset it, so a stale error
          // would make a good value fail.
          errno = 0;
          char* end = nullptr;
          double v = std::strtod(text.c_str(), &end);
          bool whole = std::is_same_v<T, int> ? v == std::floor(v) : true;
          // `end` must have reached the terminator, or "7x" would pass as 7. Empty text needs its
          // own test: strtod reads nothing, returns 0 and leaves `end` on the terminator.
          if (text.empty() || errno != 0 || *end != '\0' || !whole || !inRange(e, v))
            return why = std::string(std::is_same_v<T, int> ? "expected a whole number"
                                                            : "expected a number") +
                         rangeText(e),
                   false;
          s.*member = T(v);
        }
        return true;
      },
      e.member);
}

}  // namespace

BuildSettings BuildSettings::load(const std::filesystem::path& resourceDir) {
  return load(FolderFiles(resourceDir));
}

BuildSettings BuildSettings::load(const DataFiles& files) {
  BuildSettings s;
  std::string file = files.label("settings.json");
  // A file that cannot be read is passed over without a message, and the environment is still
  // applied below.
  if (std::optional<std::string> text = files.read("settings.json")) {
    json doc;
    std::string why;
    JsonReadOptions options;
    options.comments = true;
    options.quoteInput = false;  // the file holds the SDK key
    if (!readJson(*text, doc, &why, options)) {
      Log::error(file + ": " + why + "; using defaults");
    } else if (!doc.is_object()) {
      Log::error(file + ": /: expected a JSON object of build settings; using defaults");
    } else {
      // A bad or unknown key costs only itself; the other keys of the file still apply.
      for (auto& [key, value] : doc.items()) {
        const Entry* entry = nullptr;
        for (auto& e : kEntries)
          if (key == e.key) entry = &e;
        if (!entry) {
          Log::warning(file + ": /" + jsonPointerToken(key) + ": unknown build setting, ignored");
          continue;
        }
        std::string why;
        if (!setFromJson(s, *entry, value, why))
          Log::warning(file + ": /" + jsonPointerToken(key) + ": " + why + "; kept the default");
      }
    }
  }
  // Runs after the file, whatever became of it, so a variable wins over the same key there. A
  // refused variable leaves the file's value or the default.
  for (auto& e : kEntries) {
    const char* env = std::getenv(e.env);
    if (!env) continue;
    std::string why;
    if (!setFromText(s, e, env, why))
      Log::warning(std::string("environment ") + e.env + ": " + why + "; ignored");
  }
  return s;
}

std::string fileUrl(const std::filesystem::path& path) {
  std::string p = std::filesystem::absolute(path).lexically_normal().string();
  static const char* hex = "0123456789ABCDEF";
  std::string out = "file://";
  // The unsigned type matters for bytes above 127: a negative char would be invalid for
  // std::isalnum and would index outside the hex digits.
  for (unsigned char c : p) {
    if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
      out += char(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

std::string BuildSettings::remoteSettingsUrl(const std::filesystem::path& resourceDir) const {
  if (!remoteConfigUrl.empty()) return remoteConfigUrl;
  return fileUrl(resourceDir / "remote_config.json");
}

// The program name is read during this call, so Settings::install has to come first if its
// uriOpener is to be used.
void useDesktopOpener(Engine& engine) {
  UriOpenerOptions options;
  options.program = Settings::of(engine).uriOpener;
  engine.uriOpener = desktopUriOpener(options);
}

// Once loaded, the values stay: changes to the file or the environment after the first call go
// unseen. The reference points into the service object, so fetch it again after an install instead
// of keeping it.
const BuildSettings& Settings::of(Engine& engine) {
  if (Settings* s = engine.service<Settings>()) return s->values();
  return engine.setService(std::make_unique<Settings>(BuildSettings::load(engine.files())))
      .values();
}

// The values go in as given; the ranges in kEntries are checked only while loading.
void Settings::install(Engine& engine, BuildSettings values) {
  engine.setService(std::make_unique<Settings>(std::move(values)));
}

}  // namespace ink
