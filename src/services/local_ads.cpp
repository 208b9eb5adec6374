/*
 * Runs ads on the game clock: each format has one slot that goes from empty through loading and
 * ready to showing, then back to empty. Requests update the slot at once but report through a
 * queue of timed jobs that tick() drains, so a listener is not called from inside the load or show
 * that caused its event. A show puts a card in the persistent scene; the card holds a weak
 * reference to the network and calls back on a click, a close or the end of its countdown. A
 * non-empty key and then a finished initialisation must come before a load can succeed.
 */
#include "services/local_ads.h"

#include <algorithm>
#include <cmath>

#include "platform/base/log.h"
#include "platform/core/scene.h"
#include "platform/ui/ui.h"
#include "platform/ui/ui_controls.h"

namespace inkfall {

using ink::Color;
using ink::Vec2;

namespace {

constexpr const char* kNetworkName = "Inkfall Local Ads";
constexpr double kRevenuePerShow = 0.002;  // US dollars, shown in revenue-paid events only

// Error codes of the local network (negative like most mediation SDKs' own codes).
constexpr int kNoFill = 204;
constexpr int kNotInitialised = -5601;
constexpr int kInvalidUnit = -5603;
constexpr int kNotReady = -24;
constexpr int kAlreadyShowing = -23;
constexpr int kDisplayFailed = -5602;

const char* formatName(LocalAdNetwork::Format f) {
  return f == LocalAdNetwork::Format::Interstitial ? "interstitial" : "rewarded";
}

}  // namespace

// The private constructor rules out make_shared. The pump receives only a weak reference, so
// whoever holds the returned pointer keeps the network alive.
std::shared_ptr<LocalAdNetwork> LocalAdNetwork::create(ink::Engine& engine,
                                                       const ink::BuildSettings& s) {
  std::shared_ptr<LocalAdNetwork> n(new LocalAdNetwork(engine, s));
  engine.persistentScene().system<AdNetworkPump>().network = n;
  return n;
}

// Both formats draw from this one generator, so an outcome depends on the seed and on the order of
// earlier loads and shows. The settings are copied, and later changes to the caller's object have
// no effect here.
LocalAdNetwork::LocalAdNetwork(ink::Engine& engine, const ink::BuildSettings& s)
    : engine_(engine), settings_(s), rng_(uint32_t(s.adSeed)) {}

LocalAdNetwork::~LocalAdNetwork() { destroyCard(); }

double LocalAdNetwork::now() const { return engine_.time().clock; }

// Jobs capture a raw `this`. That holds because the queue belongs to the network and the pump
// keeps a locked reference while tick() runs.
void LocalAdNetwork::at(double due, std::function<void()> fn) {
  jobs_.push_back({due, nextOrder_++, std::move(fn)});
}

void LocalAdNetwork::tick() {
  // A card removed by someone else (its scene torn down) ends its ad, without a reward.
  if (slot(showing_).state == State::Showing && !card_) finishShow(false);
  // Read after the check above, so the hidden event that check may queue already counts as due in
  // this tick.
  double t = now();
  // Jobs queued by the jobs that run now wait for the next tick, like timed steps.
  std::vector<Job> due;
  for (auto it = jobs_.begin(); it != jobs_.end();) {
    // The small tolerance keeps rounding in a sum such as now + delay from pushing a job to the
    // next frame.
    if (it->due <= t + 1e-9) {
      due.push_back(std::move(*it));
      it = jobs_.erase(it);
    } else {
      ++it;
    }
  }
  // The queue is in the order of asking, not of due time: a load due at 12 may stand before an
  // event due at 11. Equal times fall back to the order number, which keeps displayed ahead of
  // revenue paid's successors such as clicked and hidden.
  std::stable_sort(due.begin(), due.end(), [](const Job& a, const Job& b) {
    return a.due != b.due ? a.due < b.due : a.order < b.order;
  });
  // The due jobs were moved out of the queue first, so a listener may load or show from here
  // without disturbing the loop.
  for (auto& j : due) j.fn();
}

AdInfo LocalAdNetwork::info(const std::string& unit, double revenue) const {
  return {unit, kNetworkName, revenue};
}

void LocalAdNetwork::setSdkKey(const std::string& key) {
  // Only whether there is one is kept: the key itself is neither stored nor logged.
  hasKey_ = !key.empty();
}

// Without a key nothing is queued, so sdkInitialized is not raised and later loads fail as not
// initialised.
void LocalAdNetwork::initializeSdk() {
  if (!hasKey_) {
    ink::Log::warning("ad network: no SDK key is configured; the SDK stays uninitialised");
    return;
  }
  // Only a pending initialisation blocks a repeat. A call after it has finished waits out the
  // delay and raises the event again.
  if (initializing_) return;
  initializing_ = true;
  at(now() + settings_.adInitDelaySeconds, [this] {
    initializing_ = false;
    initialized_ = true;
    ink::Log::info("ad network: SDK initialised");
    sdkInitialized.invoke();
  });
}

// The unit must match as well as the state: an ad loaded for one unit is not ready for another.
bool LocalAdNetwork::ready(Format f, const std::string& unit) const {
  const Slot& s = slot(f);
  return s.state == State::Ready && s.unit == unit && !unit.empty();
}

void LocalAdNetwork::load(Format f, const std::string& unit) {
  Slot& s = slot(f);
  // Failures that need no load are queued with no delay, so the caller hears of them from a tick
  // and the slot stays as it was.
  auto fail = [this, f](const std::string& unit, AdError err, double delay) {
    at(now() + delay, [this, f, unit, err] {
      if (f == Format::Interstitial)
        interstitial.loadFailed.invoke(unit, err);
      else
        rewarded.loadFailed.invoke(unit, err);
    });
  };
  if (!initialized_) return fail(unit, {kNotInitialised, "SDK not initialised"}, 0);
  if (unit.empty()) return fail(unit, {kInvalidUnit, "no ad unit id"}, 0);
  // One ad per format at a time: a request while one is loading, loaded or on screen is
  // already answered by that one.
  if (s.state != State::Empty && s.unit == unit) return;
  // An ad on screen also blocks a different unit, silently. A different unit that arrives while
  // the slot is loading or ready takes the slot over instead.
  if (s.state == State::Showing) return;
  s.unit = unit;
  s.state = State::Loading;
  ++s.loadRequests;
  bool filled;
  // Counted per format. With a setting of 2, the first two accepted loads of each format fail
  // without a random draw and the third is the first to use the fill rate.
  if (s.failedOnPurpose < settings_.adFailFirstLoads) {
    ++s.failedOnPurpose;
    filled = false;
  } else {
    // The draw is at least 0 and below 1, so a rate of 1 always fills and a rate of 0 never does.
    // The outcome is fixed now and only announced after the delay.
    filled = std::uniform_real_distribution<double>(0, 1)(rng_) < settings_.adFillRate;
  }
  at(now() + settings_.adLoadDelaySeconds, [this, f, unit, filled] {
    Slot& s = slot(f);
    // Another unit may have taken the slot during the delay; this result is then dropped without
    // an event.
    if (s.state != State::Loading || s.unit != unit) return;
    if (filled) {
      s.state = State::Ready;
      ink::Log::debug(std::string("ad network: ") + formatName(f) + " loaded");
      if (f == Format::Interstitial)
        interstitial.loaded.invoke(unit, info(unit));
      else
        rewarded.loaded.invoke(unit, info(unit));
    } else {
      s.state = State::Empty;
      ink::Log::debug(std::string("ad network: no ") + formatName(f) + " to fill the request");
      AdError err{kNoFill, "No fill"};
      if (f == Format::Interstitial)
        interstitial.loadFailed.invoke(unit, err);
      else
        rewarded.loadFailed.invoke(unit, err);
    }
  });
}

void LocalAdNetwork::show(Format f, const std::string& unit) {
  auto displayFailed = [this, f, unit](AdError err) {
    at(now(), [this, f, unit, err] {
      if (f == Format::Interstitial)
        interstitial.displayFailed.invoke(unit, err, info(unit));
      else
        rewarded.displayFailed.invoke(unit, err, info(unit));
    });
  };
  // One ad at a time across both formats, because showing_ and card_ can describe only one.
  if (inter_.state == State::Showing || reward_.state == State::Showing)
    return displayFailed({kAlreadyShowing, "another ad is on screen"});
  if (!ready(f, unit)) return displayFailed({kNotReady, "no ad ready for this ad unit"});
  Slot& s = slot(f);
  // Drawn only once an ad is known to be ready, so refused shows do not advance the generator.
  if (std::uniform_real_distribution<double>(0, 1)(rng_) < settings_.adDisplayFailRate) {
    s.state = State::Empty;  // the ad is used up either way
    return displayFailed({kDisplayFailed, "the ad could not be displayed"});
  }
  s.state = State::Showing;
  showing_ = f;
  ink::GameObject* root = engine_.persistentScene().createObject("Ad Card");
  AdCard* c = root->addComponent<AdCard>();
  c->setup(weak_from_this(), f, settings_.adInterstitialCloseDelay, settings_.adRewardedSeconds);
  card_ = ink::Handle<AdCard>(c);
  ink::Log::debug(std::string("ad network: showing the ") + formatName(f) + " card");
  // Queued during the show itself, so it has a lower order number than any click or close and is
  // reported before them.
  at(now(), [this, f, unit] {
    if (f == Format::Interstitial) {
      interstitial.displayed.invoke(unit, info(unit));
      interstitial.revenuePaid.invoke(unit, info(unit, kRevenuePerShow));
    } else {
      rewarded.displayed.invoke(unit, info(unit));
      rewarded.revenuePaid.invoke(unit, info(unit, kRevenuePerShow));
    }
  });
}

void LocalAdNetwork::cardClicked() {
  if (slot(showing_).state != State::Showing) return;
  Format f = showing_;
  // Copied because the slot may belong to another unit by the time the event runs.
  std::string unit = slot(f).unit;
  at(now(), [this, f, unit] {
    if (f == Format::Interstitial)
      interstitial.clicked.invoke(unit, info(unit));
    else
      rewarded.clicked.invoke(unit, info(unit));
  });
}

void LocalAdNetwork::cardClosed() { finishShow(false); }

void LocalAdNetwork::rewardCountdownDone() { finishShow(true); }

// Common end of a show, reached from the close button, the countdown and tick() when the card has
// vanished. The state test lets only the first of them report, so one show gives one hidden event.
void LocalAdNetwork::finishShow(bool rewardEarned) {
  Format f = showing_;
  Slot& s = slot(f);
  if (s.state != State::Showing) return;
  std::string unit = s.unit;
  // Emptied before the event is queued, so a listener to hidden can request the next ad straight
  // away.
  s.state = State::Empty;
  destroyCard();
  // The reward is always reported before the card is hidden.
  at(now(), [this, f, unit, rewardEarned] {
    if (f == Format::Interstitial) {
      interstitial.hidden.invoke(unit, info(unit));
      return;
    }
    if (rewardEarned) rewarded.rewardReceived.invoke(unit, AdReward{"reward", 1}, info(unit));
    rewarded.hidden.invoke(unit, info(unit));
  });
}

// Does nothing beyond resetting the handle when the card is already gone, so it suits both
// finishShow and the destructor.
void LocalAdNetwork::destroyCard() {
  if (AdCard* c = card_.get()) {
    ink::GameObject& o = c->gameObject();
    if (o.scene()) o.scene()->destroy(&o);
  }
  card_.reset();
}

// --- AdCard ---

void AdCard::setup(std::weak_ptr<LocalAdNetwork> network, LocalAdNetwork::Format format,
                   double closeDelay, double rewardSeconds) {
  // The fields come before build(), which reads the format and copies the network reference into
  // its listeners. The closing refresh() sets the countdown text and hides a close button that may
  // not be used yet.
  network_ = std::move(network);
  format_ = format;
  closeDelay_ = closeDelay;
  rewardSeconds_ = rewardSeconds;
  shownAt_ = engine().time().clock;
  build();
  refresh();
}

// With a close delay of 5 s, a card shown at clock 100 has 3 s left at 102 and 0 from 105 on.
double AdCard::remaining() const {
  double elapsed = engine().time().clock - shownAt_;
  double total = format_ == LocalAdNetwork::Format::Interstitial ? closeDelay_ : rewardSeconds_;
  return std::max(0.0, total - elapsed);
}

// A rewarded ad can be closed at any moment, at the cost of the reward; an interstitial has to
// wait out its delay.
bool AdCard::closable() const {
  return format_ == LocalAdNetwork::Format::Rewarded || remaining() <= 0;
}

const std::string& AdCard::countdownText() const {
  // The function returns a reference, so the case without a countdown needs a string that outlives
  // the call.
  static const std::string none;
  return countdown_ ? countdown_->text : none;
}

void AdCard::build() {
  using namespace ink;
  GameObject& root = gameObject();
  Scene& sc = scene();
  auto* canvas = root.addComponent<UICanvas>();
  canvas->sortingOrder = 30000;  // over every screen of the game

  GameObject* backdrop = sc.createObject("Backdrop", &root);
  backdrop->addComponent<RectTransform>()->stretch();
  auto* shade = backdrop->addComponent<Image>();
  shade->shape = ImageShape::Rectangle;
  shade->color = Color::rgba8(18, 16, 26, 235);  // takes every press meant for the game

  GameObject* panel = sc.createObject("Panel", &root);
  addRect(*panel, {0.5f, 0.5f}, {820, 500});
  auto* card = panel->addComponent<Image>();
  card->cornerRadius = 28;
  card->gradient = Gradient::twoColor(Color::rgba8(255, 240, 214), Color::rgba8(255, 196, 158));
  card->shadowColor = Color::rgba8(0, 0, 0, 90);
  card->shadowOffset = {0, 10};
  auto* panelButton = panel->addComponent<Button>();
  panelButton->pressedTint = Color::rgba8(245, 240, 240);
  // The listeners hold the network weakly: the card does not prolong its life, and a press after
  // it has gone does nothing.
  auto weak = network_;
  panelButton->addClickListener([weak] {
    if (auto n = weak.lock()) n->cardClicked();
  });
  panel_ = Handle<Button>(panelButton);

  GameObject* badge = sc.createObject("Badge", panel);
  addRect(*badge, {0, 0}, {64, 34}, {24, 22}, {0, 0});
  auto* badgeBox = badge->addComponent<Image>();
  badgeBox->cornerRadius = 8;
  badgeBox->color = Color::rgba8(60, 52, 66);
  // Not a raycast target, so that a press on the badge can count as one on the panel. The pens
  // below do the same.
  badgeBox->raycastTarget = false;
  GameObject* badgeText = sc.createObject("Text", badge);
  badgeText->addComponent<RectTransform>()->stretch();
  auto* adText = badgeText->addComponent<Text>();
  adText->text = "Ad";
  adText->fontSize = 22;
  adText->bold = true;
  adText->color = Color::rgba8(255, 255, 255);

  bool rewarded = format_ == LocalAdNetwork::Format::Rewarded;
  GameObject* title = sc.createObject("Title", panel);
  addRect(*title, {0.5f, 0}, {760, 80}, {0, 96}, {0.5f, 0});
  auto* titleText = title->addComponent<Text>();
  titleText->text = rewarded ? "Watch to earn your reward" : "Inkfall Rainbow Pens";
  titleText->fontSize = 50;
  titleText->bold = true;

  GameObject* body = sc.createObject("Body", panel);
  addRect(*body, {0.5f, 0}, {700, 130}, {0, 190}, {0.5f, 0});
  auto* bodyText = body->addComponent<Text>();
  bodyText->text = "Draw with gold, neon and rainbow ink.\nA sample ad from the local ad network.";
  bodyText->fontSize = 28;
  bodyText->wrap = true;
  bodyText->color = Color::rgba8(96, 84, 104);

  // A row of pens in the sample ad's colours.
  GameObject* pens = sc.createObject("Pens", panel);
  addRect(*pens, {0.5f, 0}, {600, 30}, {0, 340}, {0.5f, 0});
  const Gradient inks[] = {
      Gradient::twoColor(Color::rgba8(255, 214, 90), Color::rgba8(214, 150, 30)),
      Gradient::twoColor(Color::rgba8(120, 255, 170), Color::rgba8(40, 200, 120)),
      Gradient{{{0, Color::rgba8(240, 80, 80)},
                {0.5f, Color::rgba8(250, 220, 80)},
                {1, Color::rgba8(80, 140, 240)}}},
      Gradient::twoColor(Color::rgba8(255, 140, 200), Color::rgba8(220, 70, 150)),
      Gradient::twoColor(Color::rgba8(120, 190, 255), Color::rgba8(60, 110, 230)),
  };
  // Five pens 104 wide, 124 apart, fill the row exactly: 4 * 124 + 104 = 600. The count must match
  // the inks array.
  for (int i = 0; i < 5; ++i) {
    GameObject* pen = sc.createObject("Pen", pens);
    addRect(*pen, {0, 0.5f}, {104, 26}, {float(i) * 124, 0}, {0, 0.5f});
    auto* ink = pen->addComponent<Image>();
    ink->cornerRadius = 13;
    ink->gradient = inks[i];
    ink->gradientDirection = GradientDirection::Horizontal;
    ink->raycastTarget = false;
  }

  GameObject* count = sc.createObject("Countdown", panel);
  addRect(*count, {0.5f, 1}, {700, 50}, {0, -44}, {0.5f, 1});
  auto* countText = count->addComponent<Text>();
  countText->fontSize = 30;
  countText->bold = true;
  countText->color = Color::rgba8(200, 84, 60);
  countdown_ = Handle<Text>(countText);

  GameObject* close = sc.createObject("Close", &root);
  addRect(*close, {1, 0}, {72, 72}, {-28, 28}, {1, 0});
  auto* closeBox = close->addComponent<Image>();
  closeBox->shape = ImageShape::Circle;
  closeBox->color = Color::rgba8(255, 255, 255, 230);
  closeBox->outlineColor = Color::rgba8(60, 52, 66);
  closeBox->outlineWidth = 3;
  auto* closeButton = close->addComponent<Button>();
  closeButton->addClickListener([weak, this] {
    // Checked against the clock at the press itself, since interactable is only as recent as the
    // last refresh().
    if (!closable()) return;
    if (auto n = weak.lock()) n->cardClosed();
  });
  close_ = Handle<Button>(closeButton);
  closeObject_ = Handle<GameObject>(close);
  GameObject* cross = sc.createObject("Label", close);
  cross->addComponent<RectTransform>()->stretch();
  auto* crossText = cross->addComponent<Text>();
  crossText->text = "\xC3\x97";  // multiplication sign, the usual close mark
  crossText->fontSize = 44;
  crossText->bold = true;
  closeLabel_ = Handle<Text>(crossText);
}

void AdCard::refresh() {
  // Rounds up, so 2.3 s reads as 3 and 0 appears only when the time is over. The tiny subtraction
  // stops 3.0000000001 from reading as 4.
  int secs = int(std::ceil(remaining() - 1e-9));
  bool rewarded = format_ == LocalAdNetwork::Format::Rewarded;
  if (countdown_) {
    if (rewarded)
      countdown_->text = "Reward in " + std::to_string(secs) + " s";
    else
      countdown_->text = secs > 0 ? "You can close this ad in " + std::to_string(secs) + " s"
                                  : "Tap the card to find out more";
  }
  bool canClose = closable();
  if (closeObject_ && closeObject_->activeSelf() != canClose) closeObject_->setActive(canClose);
  if (close_) close_->interactable = canClose;
}

void AdCard::update() {
  if (finished_) return;
  refresh();
  // An interstitial has no such end: it stays until the player closes it.
  if (format_ == LocalAdNetwork::Format::Rewarded && remaining() <= 0) {
    // Set before the call, because that call destroys this card's object and the countdown must
    // not be reported twice.
    finished_ = true;
    if (auto n = network_.lock()) n->rewardCountdownDone();
  }
}

}  // namespace inkfall
