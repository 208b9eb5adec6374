// The promotion banner: download limits, pictures that must decode, links that must be web
// links, placement by corner, and what a press does.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <thread>

#include "platform/render/render.h"
#include "services/fakes.h"
#include "services/loopback_server.h"
#include "services/nimbra_bridge.h"
#include "services/promotion_manager.h"
#include "services/service_objects.h"
#include "services/settings.h"
#include "support/harness.h"

namespace inkfall {
namespace {

using ink::LogCapture;
using ink::testing::Harness;
using testing::LoopbackServer;

// Drives the promotion banner on an engine that draws nothing, with a loopback HTTP server
// supplying the pictures and a recording uriOpener in place of a real one. The byte helpers build
// valid PNGs as well as headers that claim any size. Fixture tests call setup, run frames until
// the download has ended, then look at the texture, the visibility, the log and the opened links.
// The last two tests call the size reader, the format check and the decoder directly, without an
// engine.
std::string pngBytes(int w, int h, const std::filesystem::path& dir) {
  std::vector<uint8_t> px(size_t(w) * h * 4, 200);
  auto file = dir / ("p" + std::to_string(w) + "x" + std::to_string(h) + ".png");
  EXPECT_TRUE(ink::savePng(file, w, h, px));
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A PNG signature and header claiming w × h, followed by nothing that decodes.
std::string fakePngHeader(uint32_t w, uint32_t h) {
  std::string b = "\x89PNG\r\n\x1a\n";
  // The explicit length is needed because the text starts with zero bytes, and a plain C string
  // would end at the first. The four bytes before IHDR give the chunk length, 13.
  b += std::string("\0\0\0\x0dIHDR", 8);
  // PNG stores numbers with the highest byte first, so 500 becomes 00 00 01 f4.
  for (uint32_t v : {w, h})
    for (int s = 24; s >= 0; s -= 8) b += char((v >> s) & 0xff);
  b += std::string("\x08\x06\0\0\0", 5);
  b += std::string(64, '\x55');
  return b;
}

// A GIF whose header claims w × h and whose one image block is bw × bh, with `before` (an
// extension, stray bytes) ahead of the block and a few bytes of picture data in it.
std::string gifBytes(int w, int h, int bw, int bh, const std::string& before = "") {
  // GIF stores 16-bit numbers low byte first: 8000 is 0x1f40 and becomes 40 1f.
  auto le = [](int v) { return std::string{char(v & 0xff), char((v >> 8) & 0xff)}; };
  std::string b = "GIF89a" + le(w) + le(h) + std::string("\0\0\0", 3);  // no colour table
  b += before;
  // The image block carries its own position and size, independent of the size in the file header,
  // so the two can disagree.
  b += "\x2c" + le(0) + le(0) + le(bw) + le(bh) + std::string(1, '\0');
  b += std::string("\x02\x02\x4c\x01\x00", 5);  // code size 2, one 2-byte sub-block, end
  return b + ";";
}

class Promotion : public ::testing::Test {
 protected:
  Promotion() {
    ink::BuildSettings s;
    s.pictureMaxBytes = 20000;
    s.pictureMaxSide = 512;
    // This is 131072 pixels, half of 512 x 512, so a picture can pass the side limit and still be
    // too large: 500 x 400 is 200000.
    s.pictureMaxPixels = 512 * 256;
    s.pictureTimeoutSeconds = 0.5;
    ink::Settings::install(h.engine(), s);
    // Settings and fakes go in before the service objects are created and the first frame runs, so
    // they are in place when those objects start.
    fakes.install(h.engine());
    // The same 1280 x 720 is passed to bannerRect in the tests, so a point computed from that
    // rectangle matches where the banner is drawn.
    h.engine().setRenderer(std::make_unique<ink::NullRenderBackend>(ink::Vec2{1280, 720}));
    h.engine().uriOpener = [this](const std::string& uri) {
      opened.push_back(uri);
      return true;
    };
    createServiceObjects(h.scene());
    h.run(1);
    server.route("/banner.png", {200, pngBytes(64, 64, h.dataDir()), "image/png"});
  }
  PromotionManager& promo() { return *NimbraBridge::instance(h.engine())->promotionManager(); }
  void setup(const std::string& link, const std::string& image,
             CrossPromotionPosition pos = CrossPromotionPosition::BottomLeft) {
    NimbraBridge::instance(h.engine())->SetupCrossPromotion(link, image, {192, 192}, pos);
  }
  // Keeps running frames for up to five seconds of real time. True means only that no download is
  // pending, whether it succeeded, failed or was refused, so callers check TextureLoaded for the
  // outcome.
  bool waitForDownload() {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (promo().downloading() && std::chrono::steady_clock::now() < until) {
      h.run(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return !promo().downloading();
  }
  int clicks() {
    int n = 0;
    for (auto& e : fakes.analytics->events()) n += e == "click_cross_promotion";
    return n;
  }
  // A frame runs between button down and button up so that the engine meets them in separate
  // frames, and two more let the press take effect before the caller checks.
  void press(ink::Vec2 at) {
    h.engine().input().mouseDown(at);
    h.run(1);
    h.engine().input().mouseUp(at);
    h.run(2);
  }

  // Declared before the harness and therefore destroyed after it, so the server is still there
  // while the engine shuts down.
  LoopbackServer server;
  Harness h{true};
  testing::Fakes fakes;
  std::vector<std::string> opened;
};

TEST_F(Promotion, ADownloadedPictureIsDrawnOnlyWhileShowingIsAllowed) {
  setup("https://games.example.com/ink", server.url("/banner.png"));
  ASSERT_TRUE(waitForDownload());
  ASSERT_NE(promo().TextureLoaded, nullptr);
  EXPECT_EQ(promo().TextureLoaded->width(), 64);
  EXPECT_FALSE(promo().bannerVisible()) << "loaded, but not shown yet";
  // This point lies inside the banner's place at the bottom left, x 10 to 202 and y 518 to 710, so
  // only the hidden state can explain that nothing opens.
  press({100, 600});
  EXPECT_TRUE(opened.empty()) << "nothing drawn, nothing to press";
  NimbraBridge::instance(h.engine())->ShowPromotion();
  EXPECT_TRUE(promo().bannerVisible());
  NimbraBridge::instance(h.engine())->HidePromotion();
  EXPECT_FALSE(promo().bannerVisible());
}

TEST_F(Promotion, APressOnTheBannerOpensItsLinkOnceAndLogsOneClick) {
  setup("https://games.example.com/ink", server.url("/banner.png"));
  ASSERT_TRUE(waitForDownload());
  promo().ShowPromotion();
  ink::Rect r = promo().bannerRect({1280, 720});
  press({r.x + r.w + 40, r.y + r.h / 2});  // beside it
  EXPECT_TRUE(opened.empty());
  EXPECT_EQ(clicks(), 0);
  press({r.x + r.w / 2, r.y + r.h / 2});
  // Comparing the whole list also catches a link that was opened twice.
  EXPECT_EQ(opened, std::vector<std::string>{"https://games.example.com/ink"});
  EXPECT_EQ(clicks(), 1);
}

// Positions are those of the banner's top left corner, so the right and bottom corners subtract
// its size and the margin: 1280 - 192 - 10 = 1078 and 720 - 192 - 10 = 518. The value 7 names no
// corner and gives 0, 0 without a margin, with the size unchanged.
TEST_F(Promotion, TheBannerSitsTenPixelsFromTheEdgesOfItsCorner) {
  struct Case {
    CrossPromotionPosition pos;
    float x, y;
  } cases[] = {
      {CrossPromotionPosition::TopLeft, 10, 10},
      {CrossPromotionPosition::BottomLeft, 10, 720 - 192 - 10},
      {CrossPromotionPosition::TopRight, 1280 - 192 - 10, 10},
      {CrossPromotionPosition::BottomRight, 1280 - 192 - 10, 720 - 192 - 10},
      {CrossPromotionPosition(7), 0, 0},
  };
  for (auto& c : cases) {
    // The rectangle follows from the size and corner alone, so no picture is needed here.
    setup("", "", c.pos);
    ink::Rect r = promo().bannerRect({1280, 720});
    EXPECT_FLOAT_EQ(r.x, c.x) << int(c.pos);
    EXPECT_FLOAT_EQ(r.y, c.y) << int(c.pos);
    EXPECT_FLOAT_EQ(r.w, 192);
    EXPECT_FLOAT_EQ(r.h, 192);
  }
}

TEST_F(Promotion, ABadDownloadShowsNoBanner) {
  std::string good = pngBytes(64, 64, h.dataDir());
  // At 300 x 300 the picture is within the side and pixel limits. The 30000 added zeros take the
  // body over the 20000-byte limit, so that limit alone is tested.
  server.route("/big.png", {200, pngBytes(300, 300, h.dataDir()) + std::string(30000, '\0')});
  server.route("/text", {200, "this is not a picture", "text/plain"});
  server.route("/huge.png", {200, fakePngHeader(100000, 100000)});
  server.route("/broken.png", {200, fakePngHeader(32, 32)});
  server.route("/cut.png", {200, good.substr(0, good.size() / 2)});
  // The answer is due after 2 seconds, but the fixture's picture timeout is 0.5 seconds.
  server.route("/slow.png", {200, good, "image/png", 2.0});
  // A 16 × 16 header and an 8000² image block: the block is what would be decoded.
  std::string blockGif = gifBytes(16, 16, 8000, 8000, std::string("\x21\xf9\x04\0\0\0\0\0", 8));
  // 13 bytes of header, 8 of extension, 10 of block descriptor, 5 of data and the closing
  // semicolon make 37. A literal cut short at a zero byte would show up here.
  EXPECT_EQ(blockGif.size(), 37u);
  server.route("/block.gif", {200, blockGif, "image/gif"});
  server.route("/wide.png", {200, fakePngHeader(500, 400)});
  struct Case {
    const char* path;
    const char* why;
  } cases[] = {
      {"/missing.png", "download failed"},
      {"/big.png", "download failed"},
      {"/text", "not a PNG"},
      {"/huge.png", "100000 x 100000"},
      {"/broken.png", "decode"},
      {"/cut.png", "decode"},
      {"/slow.png", "download failed"},
      {"/block.gif", "the picture is 8000 x 8000 pixels, more than 512 a side"},
      {"/wide.png", "the picture is 500 x 400 pixels, more than 131072 pixels"},
  };
  for (auto& c : cases) {
    LogCapture log;
    setup("https://games.example.com/ink", server.url(c.path));
    // Showing is allowed before the download ends, so an accepted picture would appear by itself
    // and a missing banner must come from the refusal.
    promo().ShowPromotion();
    ASSERT_TRUE(waitForDownload()) << c.path;
    EXPECT_EQ(promo().TextureLoaded, nullptr) << c.path;
    EXPECT_FALSE(promo().bannerVisible()) << c.path;
    EXPECT_TRUE(log.contains(c.why)) << c.path;
    EXPECT_TRUE(log.contains("no banner")) << c.path;
  }
  // Refused by their size, never handed to a decoder.
  LogCapture log;
  for (const char* path : {"/block.gif", "/wide.png"}) {
    setup("https://games.example.com/ink", server.url(path));
    ASSERT_TRUE(waitForDownload());
  }
  EXPECT_FALSE(log.contains("decode"));
}

TEST_F(Promotion, OnlyWebLinksAndWebPicturesAreUsed) {
  // The first four cases pair a bad link with a good picture address, and the last two do the
  // reverse. The p64x64.png file does exist, written by pngBytes in the fixture's constructor, so
  // its refusal is not for a missing file.
  struct Case {
    std::string link, image;
  } cases[] = {
      {"javascript:alert(1)", server.url("/banner.png")},
      {"file:///etc/passwd", server.url("/banner.png")},
      {"market://details?id=ink", server.url("/banner.png")},
      {"https://games.example.com/a b", server.url("/banner.png")},
      {"https://games.example.com/ink", ink::fileUrl(h.dataDir() / "p64x64.png")},
      {"https://games.example.com/ink", "ftp://127.0.0.1/banner.png"},
  };
  for (auto& c : cases) {
    LogCapture log;
    setup(c.link, c.image);
    EXPECT_FALSE(promo().downloading()) << c.link << " " << c.image;
    EXPECT_TRUE(log.contains("refused")) << c.link << " " << c.image;
    h.run(5);
    EXPECT_EQ(promo().TextureLoaded, nullptr);
  }
  EXPECT_TRUE(server.requests().empty()) << "nothing was downloaded";
}

TEST_F(Promotion, AnEmptyLinkOrAddressDownloadsNothing) {
  for (auto [link, image] : {std::pair<std::string, std::string>{"", server.url("/banner.png")},
                             {"https://games.example.com/ink", ""}}) {
    setup(link, image);
    EXPECT_FALSE(promo().downloading());
  }
  h.run(5);
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(Promotion, ANewSetupReplacesTheOldPictureAndItsLink) {
  // The height of 48 tells this picture from the 64 x 64 one.
  server.route("/second.png", {200, pngBytes(32, 48, h.dataDir()), "image/png"});
  setup("https://games.example.com/first", server.url("/banner.png"));
  ASSERT_TRUE(waitForDownload());
  promo().ShowPromotion();
  setup("https://games.example.com/second", server.url("/second.png"));
  EXPECT_FALSE(promo().bannerVisible()) << "the first picture does not stand for the new link";
  ASSERT_TRUE(waitForDownload());
  ASSERT_NE(promo().TextureLoaded, nullptr);
  EXPECT_EQ(promo().TextureLoaded->height(), 48);
  // ShowPromotion was called only before the second setup, so the permission to show outlives a
  // change of picture.
  EXPECT_TRUE(promo().bannerVisible());
}

TEST(PictureSize, HeadersAreReadWithoutDecoding) {
  ink::testing::TempDir dir;
  // Low byte first, 40 01 is 320 and c8 00 is 200. There is no image block here, so the header's
  // size stands.
  std::string gif = std::string("GIF89a") + std::string("\x40\x01\xc8\x00", 4) + "rest";
  // The height field is signed: f0 ff ff ff is -16, where the minus sign marks the row order and
  // the size reported must be 16.
  std::string bmp = "BM" + std::string(12, '\0') + std::string("\x28\0\0\0", 4) +
                    std::string("\x20\0\0\0", 4) + std::string("\xf0\xff\xff\xff", 4) +
                    std::string(8, '\0');  // 32 wide, 16 high, rows top down
  // The reader must step over a 4-byte segment to reach the frame header at ff c0, which gives the
  // height before the width: 00 78 is 120 and 00 a0 is 160.
  std::string jpeg = std::string("\xff\xd8\xff\xe0\x00\x04\x00\x00", 8) +
                     std::string("\xff\xc0\x00\x11\x08\x00\x78\x00\xa0\x03", 10) +
                     std::string(12, '\0');  // 160 wide, 120 high
  // Where a GIF has an image block, the block's size is expected, not the header's 16 x 16, even
  // behind a comment extension and a stray byte. That extension's literal is split after \x03
  // because the letters abc would otherwise be read as more hex digits. The cut PNG stops after 20
  // bytes, just past the width, so its height is missing.
  struct Case {
    const char* name;
    std::string bytes;
    int w, h;  // 0: not a picture
  } cases[] = {
      {"png", pngBytes(37, 21, dir.path()), 37, 21},
      {"png header", fakePngHeader(4000, 3000), 4000, 3000},
      {"gif", gif, 320, 200},
      {"bmp", bmp, 32, 16},
      {"jpeg", jpeg, 160, 120},
      {"gif with a huge image block", gifBytes(16, 16, 8000, 8000), 8000, 8000},
      {"gif block after an extension and stray bytes",
       gifBytes(16, 16, 30, 900,
                std::string("\x21\xfe\x03"
                            "abc\0zz",
                            8)),
       30, 900},
      {"text", "hello", 0, 0},
      {"cut png", fakePngHeader(1, 1).substr(0, 20), 0, 0},
      {"jpeg without a frame", std::string("\xff\xd8\xff\xd9", 4), 0, 0},
      {"empty", "", 0, 0},
  };
  for (auto& c : cases) {
    auto size = PromotionManager::pictureSize(c.bytes);
    if (c.w == 0) {
      EXPECT_FALSE(size) << c.name;
    } else {
      ASSERT_TRUE(size) << c.name;
      EXPECT_EQ(size->first, c.w) << c.name;
      EXPECT_EQ(size->second, c.h) << c.name;
    }
  }
}

// Each format goes to its own decoder only: a file is decoded as what it was checked as.
TEST(PictureDecode, OnlyTheNamedFormatsDecoder) {
  ink::testing::TempDir dir;
  std::string png = pngBytes(37, 21, dir.path());
  ink::DecodedPicture ok = ink::Texture::decodePixels(png.data(), png.size(), "PNG");
  ASSERT_TRUE(ok.ok()) << ok.error;
  EXPECT_EQ(ok.width, 37);
  EXPECT_EQ(ok.height, 21);
  EXPECT_EQ(ok.rgba.size(), 37u * 21 * 4);
  // The bytes are the PNG that was just decoded, so these failures come from the format name
  // alone.
  EXPECT_FALSE(ink::Texture::decodePixels(png.data(), png.size(), "GIF").ok());
  EXPECT_FALSE(ink::Texture::decodePixels(png.data(), png.size(), "TGA").ok());
  EXPECT_EQ(PromotionManager::pictureFormat(png), "PNG");
  EXPECT_EQ(PromotionManager::pictureFormat(gifBytes(1, 1, 1, 1)), "GIF");
  EXPECT_EQ(PromotionManager::pictureFormat("<svg/>"), "");
}

}  // namespace
}  // namespace inkfall
