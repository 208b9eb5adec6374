// The cross-promotion banner: a picture downloaded from the remote settings' address, drawn as
// a pressable square in one corner of the screen in the immediate-mode pass; a press opens the
// promoted game's link and logs "click_cross_promotion".
//
// The picture and the link come from outside the game, so both are checked: only http and
// https links are used, the download has a time limit and a size cap, and the picture's real
// size (for a GIF, every image block's, not only the header's) is read from the file before it
// is decoded, within a cap on its side and on its pixels. Only PNG, JPEG, GIF and BMP are
// decoded, each by its own decoder, on a worker thread: no frame waits for a picture. Anything
// else shows no banner (and says why in the log).
#pragma once

#include <cstdint>
#include <future>
#include <optional>
#include <string>
#include <utility>

#include "platform/base/math.h"
#include "platform/core/object.h"
#include "platform/render/render.h"

namespace inkfall {

enum class CrossPromotionPosition : int {
  TopLeft = 0,
  BottomLeft = 1,
  TopRight = 2,
  BottomRight = 3,
};

class PromotionManager : public ink::Component {
 public:
  std::string CrossPromotionUrl;  // opened when the banner is pressed
  ink::TexturePtr TextureLoaded;  // the downloaded picture; null until one has arrived

  void SetupCrossPromotion(const std::string& clickUrl, const std::string& imageUrl, ink::Vec2 size,
                           CrossPromotionPosition position);
  void LoadImage();
  void ShowPromotion() { canShow = true; }
  void HidePromotion() { canShow = false; }

  // Where the banner goes on a screen of `screen` pixels (origin top-left, y down), 10 pixels
  // from the edges of its corner.
  ink::Rect bannerRect(ink::Vec2 screen) const;
  // Drawn this frame: a picture is loaded and showing is allowed.
  bool bannerVisible() const { return canShow && TextureLoaded != nullptr; }
  // Fetching or decoding: a picture may still arrive.
  bool downloading() const { return fetchId_ != 0 || decoding_.valid(); }
  const std::string& imageUrl() const { return ImageUrl; }
  ink::Vec2 bannerSize() const { return size; }
  CrossPromotionPosition bannerPosition() const { return position; }

  void update() override;
  void onDestroy() override;
  bool wantsGUI() const override { return true; }
  void onGUI(ink::Gui& gui) override;

  // The largest width and height a PNG, JPEG, GIF or BMP file gives its decoder, read without
  // decoding: the header's, and for a GIF also every image block's (a block may be far larger
  // than the header says). Empty for anything else.
  static std::optional<std::pair<int, int>> pictureSize(const std::string& bytes);
  // "PNG", "JPG", "GIF" or "BMP" from the file's first bytes; "" for anything else.
  static std::string pictureFormat(const std::string& bytes);

 private:
  // The download (a timed routine in spirit: it finishes in a later frame).
  void cLoad(const std::string& url);
  void pictureArrived(uint64_t generation, bool ok, const std::string& bytes,
                      const std::string& error);
  void cancelDownload();

  std::string ImageUrl;
  bool canShow = false;
  ink::Vec2 size;
  CrossPromotionPosition position = CrossPromotionPosition::BottomLeft;

  uint64_t fetchId_ = 0;
  uint64_t generation_ = 0;
  std::future<ink::DecodedPicture> decoding_;  // on a worker thread
  uint64_t decodingGeneration_ = 0;
};

}  // namespace inkfall
