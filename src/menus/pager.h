// The pager rule shared by the level-selection strip (SwipeMenu) and the mode cards
// (SelectMode): a horizontal strip of pages moved by a scrollbar value 0..1 that follows the
// finger and, on release, eases to the page whose window holds the release value, scaling the
// centred page towards 1 and the others towards 0.6.
//
// Easing factors are per frame (the game runs at 60 frames per second), not per second.
#pragma once

#include <vector>

#include "platform/core/object.h"
#include "platform/ui/ui_controls.h"

namespace inkfall::pager {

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

// The state both pagers share, with the two per-frame steps of the rule.
struct Strip {
  ink::Scrollbar* scrollbar = nullptr;
  ink::GameObject* pages = nullptr;  // the object whose children are the pages
  const std::vector<float>* pos = nullptr;
  float distance = 1;
  float* scrollbarPos = nullptr;
  int* index = nullptr;  // the current page
  bool* useButton = nullptr;
};

// Step 1, follow and snap. `held`: the primary pointer is down. Returns `held` (the rest of the
// frame's pager steps are skipped while the finger is down).
bool followAndSnap(const Strip& s, bool held);
// Step 2, arrow paging (only while *useButton).
void arrowPaging(const Strip& s);

}  // namespace inkfall::pager
