/*
 * Moves a strip of pages by writing the scrollbar's value a little each frame. The subclass calls
 * layOutPages once to fill pos and distance, then stepPages every frame. Finger and arrow modes
 * share scrollbarPos, and useButton decides which of them may move the bar.
 */
#include "menus/pager.h"

#include <string>

#include "platform/base/log.h"
#include "platform/core/engine.h"

namespace inkfall {

namespace pager {

// Five pages give a distance of 0.25 and the values 0, 0.25, 0.5, 0.75 and 1.
std::vector<float> snapPositions(int pages, float* distance) {
  if (pages < 2) {
    *distance = 1;
    return {0.f};
  }
  *distance = 1.f / float(pages - 1);
  std::vector<float> pos(static_cast<size_t>(pages));
  for (int i = 0; i < pages; ++i) pos[size_t(i)] = *distance * float(i);
  return pos;
}

// With five pages, 0.3 falls in page 1's window (0.125 to 0.375), while exactly 0.375 belongs to
// no page.
int windowAt(const std::vector<float>& pos, float distance, float value) {
  for (size_t i = 0; i < pos.size(); ++i)
    if (value > pos[i] - distance / 2 && value < pos[i] + distance / 2) return int(i);
  return -1;
}

void easeScale(ink::GameObject* page, float target, float factor) {
  if (!page) return;
  ink::Vec3 s = page->transform().localScale();
  // Each call covers a fraction of what is left: from 0.6 towards 1 at 0.05, the first step gives
  // 0.62.
  page->transform().setLocalScale({lerp(s.x, target, factor), lerp(s.y, target, factor), 0});
}

}  // namespace pager

void Pager::NextPage() {
  // A reference to the subclass's own field, so the change lands there directly.
  int& index = current();
  if (index < pageLimit() - 1) {
    index += 1;
    useButton = true;
  }
}

void Pager::BackPage() {
  int& index = current();
  if (index > 0) {
    index -= 1;
    useButton = true;
  }
}

int Pager::layOutPages(const char* pages) {
  int n = int(gameObject().childCount());
  if (n < 2)
    ink::Log::error(typeName() + " on \"" + gameObject().name + "\": needs at least two " + pages +
                    ", has " + std::to_string(n));
  // Runs even after the error, so pos holds at least one value, which arrowPaging's clamping
  // relies on.
  pos = pager::snapPositions(n, &distance);
  return n;
}

void Pager::stepPages() {
  if (!followAndSnap(engine().input().pointerHeld())) arrowPaging();
}

ink::GameObject* Pager::pageAt(int i) const {
  return i < 0 ? nullptr : gameObject().child(size_t(i));
}

bool Pager::followAndSnap(bool held) {
  if (!scrollbar) return held;
  if (held) {
    scrollbarPos = scrollbar->value();
    useButton = false;
    return true;
  }
  // Uses the value held at release, not the bar's live one, so the chosen page does not change
  // while the strip eases.
  int chosen = pager::windowAt(pos, distance, scrollbarPos);
  // In arrow mode this must not run, or it would pull the bar back and undo the index the arrow
  // just set.
  if (!useButton && chosen >= 0) {
    scrollbar->setValue(pager::lerp(scrollbar->value(), pos[size_t(chosen)], pager::kSnapEase));
    current() = chosen;
  }
  if (chosen >= 0) {
    for (size_t i = 0; i < gameObject().childCount(); ++i)
      pager::easeScale(gameObject().child(i),
                       int(i) == chosen ? pager::kCentredScale : pager::kSideScale,
                       pager::kSnapEase);
  }
  return false;
}

void Pager::arrowPaging() {
  if (!scrollbar || !useButton) return;
  int n = int(pos.size());
  // The arrows keep the index inside the strip; a scene with more pages than children must not
  // make us read past the snap values.
  int& index = current();
  if (index < 0) index = 0;
  if (index > n - 1) index = n - 1;
  int i = index;
  float target = pos[size_t(i)];
  float v = scrollbar->value();
  if (v != target) {
    // From 0.25 towards 0.5, the first frame moves the bar to 0.275.
    scrollbar->setValue(pager::lerp(v, target, pager::kArrowEase));
    pager::easeScale(pageAt(i), pager::kCentredScale, pager::kArrowEase);
  }
  // The neighbour on the side the strip is coming from shrinks; v is still the value from before
  // this frame's move.
  if (v < target && v >= 0) pager::easeScale(pageAt(i - 1), pager::kSideScale, pager::kArrowEase);
  if (v > target && v <= 1) pager::easeScale(pageAt(i + 1), pager::kSideScale, pager::kArrowEase);
  // Keeps the window test in step with the arrows, so the next frame's scaling picks the page now
  // nearest.
  scrollbarPos = scrollbar->value();
}

}  // namespace inkfall
