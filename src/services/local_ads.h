// The local ad network: a working stand-in of the ad-mediation SDK on one machine.
//
// Initialisation and loads finish after short delays on the game clock; whether a load finds an
// ad (fill rate, a number of first loads that fail on purpose) and whether a show fails are
// build settings, so the retry back-off can be watched. Showing puts a full-screen ad card over
// the game (AdCard): an interstitial can be closed after a few seconds; a rewarded ad counts
// down and grants its reward when the count ends, and its close button ends it early without
// one. Every event is raised on the main thread, in the surviving scene's late pass.
#pragma once

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/base/handle.h"
#include "platform/core/engine.h"
#include "platform/core/object.h"
#include "services/ad_sdk.h"
#include "services/settings.h"

namespace ink {
class Button;
class Text;
}  // namespace ink

namespace inkfall {

class AdCard;

class LocalAdNetwork : public AdSdk, public std::enable_shared_from_this<LocalAdNetwork> {
 public:
  enum class Format { Interstitial, Rewarded };
  enum class State { Empty, Loading, Ready, Showing };

  // Make it with create(): it needs a weak reference to itself for its card and its pump.
  static std::shared_ptr<LocalAdNetwork> create(ink::Engine& engine, const ink::BuildSettings& s);
  ~LocalAdNetwork() override;

  void setSdkKey(const std::string& key) override;
  void initializeSdk() override;
  bool isInitialized() const override { return initialized_; }

  void loadInterstitial(const std::string& adUnitId) override {
    load(Format::Interstitial, adUnitId);
  }
  bool isInterstitialReady(const std::string& adUnitId) const override {
    return ready(Format::Interstitial, adUnitId);
  }
  void showInterstitial(const std::string& adUnitId) override {
    show(Format::Interstitial, adUnitId);
  }
  void loadRewardedAd(const std::string& adUnitId) override { load(Format::Rewarded, adUnitId); }
  bool isRewardedAdReady(const std::string& adUnitId) const override {
    return ready(Format::Rewarded, adUnitId);
  }
  void showRewardedAd(const std::string& adUnitId) override { show(Format::Rewarded, adUnitId); }

  // Runs what is due on the game clock: finished loads, queued events. Main thread; the
  // surviving scene's AdNetworkPump calls it every frame.
  void tick();

  State state(Format f) const { return slot(f).state; }
  // The card on screen, or null.
  AdCard* card() const { return card_.get(); }
  // How many loads were asked of each format (tests watch the back-off with it).
  int loadRequests(Format f) const { return slot(f).loadRequests; }

  // From the card (main thread).
  void cardClicked();
  void cardClosed();           // the player closed it (a rewarded ad: before the end)
  void rewardCountdownDone();  // a rewarded ad ran to its end

  const ink::BuildSettings& settings() const { return settings_; }

 private:
  struct Slot {
    std::string unit;
    State state = State::Empty;
    int loadRequests = 0;
    int failedOnPurpose = 0;
  };
  LocalAdNetwork(ink::Engine& engine, const ink::BuildSettings& s);
  Slot& slot(Format f) { return f == Format::Interstitial ? inter_ : reward_; }
  const Slot& slot(Format f) const { return f == Format::Interstitial ? inter_ : reward_; }
  bool ready(Format f, const std::string& unit) const;
  void load(Format f, const std::string& unit);
  void show(Format f, const std::string& unit);
  void finishShow(bool rewardEarned);
  void destroyCard();
  AdInfo info(const std::string& unit, double revenue = 0) const;
  // Queues `fn` to run at the game clock time `due` (or the next tick if it has passed).
  void at(double due, std::function<void()> fn);
  double now() const;

  ink::Engine& engine_;
  ink::BuildSettings settings_;
  bool hasKey_ = false;
  bool initialized_ = false;
  bool initializing_ = false;
  Slot inter_, reward_;
  Format showing_ = Format::Interstitial;
  ink::Handle<AdCard> card_;
  std::mt19937 rng_;
  struct Job {
    double due;
    uint64_t order;
    std::function<void()> fn;
  };
  std::vector<Job> jobs_;
  uint64_t nextOrder_ = 0;
};

// Ticks the network from the surviving scene's late pass.
class AdNetworkPump : public ink::SceneSystem {
 public:
  explicit AdNetworkPump(ink::Scene&) {}
  std::weak_ptr<LocalAdNetwork> network;
  void lateUpdate() override {
    if (auto n = network.lock()) n->tick();
  }
};

// The full-screen card of an ad being shown: a backdrop that takes every press, a panel (a
// press on it is a click on the ad), a countdown line and a close button.
class AdCard : public ink::Component {
 public:
  void setup(std::weak_ptr<LocalAdNetwork> network, LocalAdNetwork::Format format,
             double closeDelay, double rewardSeconds);
  void update() override;

  LocalAdNetwork::Format format() const { return format_; }
  // Seconds until the close button works (interstitial) or until the reward (rewarded).
  double remaining() const;
  bool closable() const;
  ink::Button* closeButton() const { return close_.get(); }
  ink::Button* panelButton() const { return panel_.get(); }
  const std::string& countdownText() const;

 private:
  void build();
  void refresh();

  std::weak_ptr<LocalAdNetwork> network_;
  LocalAdNetwork::Format format_ = LocalAdNetwork::Format::Interstitial;
  double shownAt_ = 0;
  double closeDelay_ = 5, rewardSeconds_ = 15;
  bool finished_ = false;
  ink::Handle<ink::Button> close_, panel_;
  ink::Handle<ink::Text> countdown_, closeLabel_;
  ink::Handle<ink::GameObject> closeObject_;
};

}  // namespace inkfall
