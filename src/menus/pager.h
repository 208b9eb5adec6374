// The pager rule shared by the level-selection strip (SwipeMenu) and the mode cards
// (SelectMode): a horizontal strip of pages moved by a scrollbar value 0..1 that follows the
// finger and, on release, eases to the page whose window holds the release value, scaling the
// centred page towards 1 and the others towards 0.6. The pages are the children of the pager's
// object; the arrow buttons page one at a time.
//
// Easing factors are per frame (the game runs at 60 frames per second), not per second.
#pragma once

#include <vector>

#include "platform/base/handle.h"
#include "platform/core/object.h"
#include "platform/core/registry.h"
#include "platform/ui/ui_controls.h"

namespace inkfall {

namespace pager {

inline constexpr float kSnapEase = 0.05f;  // per frame, finger mode
inline constexpr float kArrowEase = 0.1f;  // per frame, arrow mode
inline constexpr float kCentredScale = 1.0f;
inline constexpr float kSideScale = 0.6f;

inline float lerp(float a, float b, float t) { return a + t * (b - a); }

// Snap values of n pages, pos[i] = i × distance with distance = 1 / (n − 1). A strip of fewer
// than two pages has one snap value 0 and a distance of 1 (so no division by zero).
std::vector<float> snapPositions(int pages, float* distance);

// The page whose open window (pos[i] − distance/2, pos[i] + distance/2) holds `value`; −1 when
// none does (a value exactly halfway between two pages).
int windowAt(const std::vector<float>& pos, float distance, float value);

// Eases the x and y scale of `page` towards `target` by `factor`; the depth scale becomes 0.
void easeScale(ink::GameObject* page, float target, float factor);

}  // namespace pager

// The state and steps both pagers share. Each names its current page and its arrow limit in its
// own words (SwipeMenu: pageNumber, maxPage; SelectMode: modeNumber, maxMode) and hands them
// over through current() and pageLimit().
class Pager : public ink::Component {
 public:
  ink::Handle<ink::Scrollbar> scrollbar;
  std::vector<float> pos;  // snap value of each page
  float distance = 1;      // scroll value between neighbouring pages
  float scrollbarPos = 0;  // the value the snapping works from (release or arrow value)
  bool useButton = false;  // moved by the arrows; cleared by the next touch

  // One page on / back while inside [0, pageLimit()); switches to arrow mode. Otherwise nothing.
  void NextPage();
  void BackPage();

 protected:
  virtual int& current() = 0;
  virtual int pageLimit() const = 0;

  // Start: the snap values of the object's children; logs when there are fewer than two
  // (`pages` names them: "pages", "cards"). Returns the number of children.
  int layOutPages(const char* pages);
  // The first two per-frame steps: follow and snap, then (finger up) arrow paging.
  void stepPages();

 private:
  // Step 1; returns whether the finger is down (the rest of the pager's frame is skipped).
  bool followAndSnap(bool held);
  void arrowPaging();  // step 2, only while useButton
  ink::GameObject* pageAt(int i) const;
};

// The fields and operations every pager registers (a type's own fields follow).
template <class T>
void describePager(ink::TypeBuilder<T>& t) {
  t.field("scrollbar", &Pager::scrollbar);
  t.field("scrollbarPos", &Pager::scrollbarPos);
  t.field("useButton", &Pager::useButton);
  t.op("NextPage", &Pager::NextPage);
  t.op("BackPage", &Pager::BackPage);
}

}  // namespace inkfall
