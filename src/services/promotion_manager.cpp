#include "services/promotion_manager.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>

#include "platform/base/log.h"
#include "platform/core/engine.h"
#include "platform/core/registry.h"
#include "platform/io/http.h"
#include "platform/io/opener.h"
#include "platform/ui/ui_gui.h"
#include "services/analytics_manager.h"
#include "services/nimbra_bridge.h"
#include "services/settings.h"

namespace inkfall {

namespace {

constexpr float kMargin = 10;  // pixels from the screen edges

const std::vector<std::string> kWebSchemes = {"http", "https"};

uint32_t be16(const std::string& b, size_t i) {
  return uint32_t(uint8_t(b[i])) << 8 | uint8_t(b[i + 1]);
}
uint32_t be32(const std::string& b, size_t i) { return be16(b, i) << 16 | be16(b, i + 2); }
uint32_t le16(const std::string& b, size_t i) {
  return uint32_t(uint8_t(b[i + 1])) << 8 | uint8_t(b[i]);
}
int32_t le32(const std::string& b, size_t i) { return int32_t(le16(b, i + 2) << 16 | le16(b, i)); }

// Skips a GIF's data sub-blocks (a length byte, that many bytes, ... up to a zero length).
void skipSubBlocks(const std::string& b, size_t& i) {
  while (i < b.size()) {
    size_t n = uint8_t(b[i++]);
    if (n == 0) return;
    i += n;
  }
}

// The logical screen and every image block: the decoder makes a picture of an image block's
// own size. It skips bytes it does not expect and looks on for the next block, so this walk
// does the same rather than stop at the first oddity.
std::pair<int, int> gifSize(const std::string& b) {
  int w = int(le16(b, 6)), h = int(le16(b, 8));
  if (b.size() < 13) return {w, h};
  uint8_t screen = uint8_t(b[10]);
  size_t i = 13;
  if (screen & 0x80) i += 3u << ((screen & 7) + 1);  // global colour table
  while (i < b.size()) {
    uint8_t c = uint8_t(b[i++]);
    if (c == 0x3B) break;  // trailer
    if (c == 0x21) {       // extension: label, then sub-blocks
      ++i;
      skipSubBlocks(b, i);
      continue;
    }
    if (c != 0x2C) continue;  // a stray byte
    if (i + 9 > b.size()) break;
    w = std::max(w, int(le16(b, i + 4)));
    h = std::max(h, int(le16(b, i + 6)));
    uint8_t image = uint8_t(b[i + 8]);
    i += 9;
    if (image & 0x80) i += 3u << ((image & 7) + 1);  // local colour table
    ++i;                                             // LZW code size
    skipSubBlocks(b, i);
  }
  return {w, h};
}

}  // namespace

std::string PromotionManager::pictureFormat(const std::string& b) {
  if (b.size() >= 8 && b.compare(0, 8, "\x89PNG\r\n\x1a\n") == 0) return "PNG";
  if (b.size() >= 6 && (b.compare(0, 6, "GIF87a") == 0 || b.compare(0, 6, "GIF89a") == 0))
    return "GIF";
  if (b.size() >= 2 && b.compare(0, 2, "BM") == 0) return "BMP";
  if (b.size() >= 2 && uint8_t(b[0]) == 0xFF && uint8_t(b[1]) == 0xD8) return "JPG";
  return "";
}

std::optional<std::pair<int, int>> PromotionManager::pictureSize(const std::string& b) {
  if (b.size() >= 24 && b.compare(0, 8, "\x89PNG\r\n\x1a\n") == 0 && b.compare(12, 4, "IHDR") == 0)
    return std::pair{int(be32(b, 16) & 0x7fffffff), int(be32(b, 20) & 0x7fffffff)};
  if (b.size() >= 10 && (b.compare(0, 6, "GIF87a") == 0 || b.compare(0, 6, "GIF89a") == 0))
    return gifSize(b);
  if (b.size() >= 26 && b.compare(0, 2, "BM") == 0) {
    int32_t header = le32(b, 14);
    if (header == 12) return std::pair{int(le16(b, 18)), int(le16(b, 20))};
    int32_t w = le32(b, 18), h = le32(b, 22);
    if (h == INT32_MIN) return std::nullopt;
    return std::pair{int(w), int(std::abs(h))};
  }
  if (b.size() >= 4 && uint8_t(b[0]) == 0xFF && uint8_t(b[1]) == 0xD8) {
    // Walk the JPEG segments to the first frame header (SOFn), which holds the size.
    size_t i = 2;
    while (i + 4 <= b.size()) {
      if (uint8_t(b[i]) != 0xFF) return std::nullopt;
      uint8_t marker = uint8_t(b[i + 1]);
      if (marker == 0xFF) {  // fill byte
        ++i;
        continue;
      }
      if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
        i += 2;
        continue;
      }
      if (marker == 0xD9 || marker == 0xDA) return std::nullopt;  // no frame header before data
      uint32_t len = be16(b, i + 2);
      if (len < 2) return std::nullopt;
      bool sof =
          marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
      if (sof) {
        if (i + 9 > b.size()) return std::nullopt;
        return std::pair{int(be16(b, i + 7)), int(be16(b, i + 5))};
      }
      i += 2 + len;
    }
  }
  return std::nullopt;
}

void PromotionManager::SetupCrossPromotion(const std::string& clickUrl, const std::string& imageUrl,
                                           ink::Vec2 bannerSize,
                                           CrossPromotionPosition bannerPosition) {
  CrossPromotionUrl = clickUrl;
  ImageUrl = imageUrl;
  size = bannerSize;
  position = bannerPosition;
  LoadImage();
}

void PromotionManager::LoadImage() {
  // The banner shows only a picture fetched for the current link: whatever was loaded for an
  // earlier setup goes now, and a download still running for it is dropped.
  cancelDownload();
  TextureLoaded.reset();
  if (ImageUrl.empty() || CrossPromotionUrl.empty()) return;
  if (!ink::uriAllowed(CrossPromotionUrl, kWebSchemes)) {
    ink::Log::warning(
        "promotion: refused the banner link (only http and https links are "
        "opened); no banner");
    return;
  }
  if (!ink::uriAllowed(ImageUrl, kWebSchemes)) {
    ink::Log::warning(
        "promotion: refused the picture address (only http and https are "
        "downloaded); no banner");
    return;
  }
  cLoad(ImageUrl);
}

void PromotionManager::cLoad(const std::string& url) {
  const ink::BuildSettings& s = ink::Settings::of(engine());
  ink::HttpPolicy policy;
  policy.allowFile = false;
  policy.timeoutSeconds = s.pictureTimeoutSeconds;
  policy.maxBytes = size_t(s.pictureMaxBytes);
  uint64_t generation = ++generation_;
  ink::Handle<PromotionManager> self(this);
  fetchId_ =
      ink::Http::of(engine()).fetch(url, policy, [self, generation](const ink::HttpResult& r) {
        if (PromotionManager* p = self.get())
          p->pictureArrived(generation, r.ok(), r.body, r.error);
      });
}

void PromotionManager::pictureArrived(uint64_t generation, bool ok, const std::string& bytes,
                                      const std::string& error) {
  if (generation != generation_) return;  // an older download, superseded
  fetchId_ = 0;
  if (!ok) {
    ink::Log::warning("promotion: picture download failed (" + error + "); no banner");
    return;
  }
  // Check the size the file gives its decoder before decoding: a small file may make a huge
  // picture.
  auto dims = pictureSize(bytes);
  std::string format = pictureFormat(bytes);
  const ink::BuildSettings& s = ink::Settings::of(engine());
  if (!dims || format.empty()) {
    ink::Log::warning("promotion: the download is not a PNG, JPEG, GIF or BMP picture; no banner");
    return;
  }
  auto [w, h] = *dims;
  std::string size = std::to_string(w) + " x " + std::to_string(h) + " pixels";
  if (w <= 0 || h <= 0 || w > s.pictureMaxSide || h > s.pictureMaxSide) {
    ink::Log::warning("promotion: the picture is " + size + ", more than " +
                      std::to_string(s.pictureMaxSide) + " a side; no banner");
    return;
  }
  if (int64_t(w) * h > int64_t(s.pictureMaxPixels)) {
    ink::Log::warning("promotion: the picture is " + size + ", more than " +
                      std::to_string(s.pictureMaxPixels) + " pixels; no banner");
    return;
  }
  decodingGeneration_ = generation;
  decoding_ = std::async(std::launch::async, [bytes, format] {
    return ink::Texture::decodePixels(bytes.data(), bytes.size(), format);
  });
}

void PromotionManager::update() {
  using namespace std::chrono_literals;
  if (!decoding_.valid() || decoding_.wait_for(0s) != std::future_status::ready) return;
  ink::DecodedPicture picture = decoding_.get();
  if (decodingGeneration_ != generation_) return;  // set up again meanwhile
  if (!picture.ok()) {
    ink::Log::warning("promotion: " + picture.error + "; no banner");
    return;
  }
  TextureLoaded = ink::Texture::fromPixels(picture.width, picture.height, std::move(picture.rgba));
}

void PromotionManager::cancelDownload() {
  if (fetchId_ == 0) return;
  if (auto* http = engine().service<ink::Http>()) http->cancel(fetchId_);
  fetchId_ = 0;
  ++generation_;
}

void PromotionManager::onDestroy() { cancelDownload(); }

ink::Rect PromotionManager::bannerRect(ink::Vec2 screen) const {
  float w = size.x, h = size.y;
  float x = 0, y = 0;
  switch (position) {
    case CrossPromotionPosition::TopLeft:
      x = kMargin, y = kMargin;
      break;
    case CrossPromotionPosition::BottomLeft:
      x = kMargin, y = screen.y - h - kMargin;
      break;
    case CrossPromotionPosition::TopRight:
      x = screen.x - w - kMargin, y = kMargin;
      break;
    case CrossPromotionPosition::BottomRight:
      x = screen.x - w - kMargin, y = screen.y - h - kMargin;
      break;
    default:
      break;  // any other value: the top-left pixel
  }
  return {x, y, w, h};
}

void PromotionManager::onGUI(ink::Gui& gui) {
  if (!bannerVisible()) return;
  if (!gui.button(bannerRect(gui.screenSize()), TextureLoaded, "")) return;
  // The link was checked when it was set; the opener checks it again.
  if (engine().uriOpener)
    engine().uriOpener(CrossPromotionUrl);
  else
    ink::Log::warning("promotion: no URI opener; the banner link was not opened");
  if (NimbraBridge* bridge = NimbraBridge::instance(engine()))
    if (AnalyticsManager* a = bridge->analyticsManager()) a->LogGameEvent("click_cross_promotion");
}

INK_COMPONENT(PromotionManager, "PromotionManager") {
  t.op("ShowPromotion", &PromotionManager::ShowPromotion);
  t.op("HidePromotion", &PromotionManager::HidePromotion);
}

}  // namespace inkfall
