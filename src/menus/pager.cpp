#include "menus/pager.h"

namespace inkfall::pager {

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

int windowAt(const std::vector<float>& pos, float distance, float value) {
  for (size_t i = 0; i < pos.size(); ++i)
    if (value > pos[i] - distance / 2 && value < pos[i] + distance / 2) return int(i);
  return -1;
}

void easeScale(ink::GameObject* page, float target, float factor) {
  if (!page) return;
  ink::Vec3 s = page->transform().localScale();
  page->transform().setLocalScale({lerp(s.x, target, factor), lerp(s.y, target, factor), 0});
}

namespace {

ink::GameObject* pageAt(const Strip& s, int i) {
  if (!s.pages || i < 0) return nullptr;
  return s.pages->child(size_t(i));
}

}  // namespace

bool followAndSnap(const Strip& s, bool held) {
  if (!s.scrollbar) return held;
  if (held) {
    *s.scrollbarPos = s.scrollbar->value();
    *s.useButton = false;
    return true;
  }
  const std::vector<float>& pos = *s.pos;
  int chosen = windowAt(pos, s.distance, *s.scrollbarPos);
  if (!*s.useButton && chosen >= 0) {
    s.scrollbar->setValue(lerp(s.scrollbar->value(), pos[size_t(chosen)], kSnapEase));
    *s.index = chosen;
  }
  if (chosen >= 0 && s.pages) {
    for (size_t i = 0; i < s.pages->childCount(); ++i)
      easeScale(s.pages->child(i), int(i) == chosen ? kCentredScale : kSideScale, kSnapEase);
  }
  return false;
}

void arrowPaging(const Strip& s) {
  if (!s.scrollbar || !*s.useButton) return;
  const std::vector<float>& pos = *s.pos;
  int n = int(pos.size());
  // The arrows keep the index inside the strip; a scene with more pages than children must not
  // make us read past the snap values.
  if (*s.index < 0) *s.index = 0;
  if (*s.index > n - 1) *s.index = n - 1;
  int i = *s.index;
  float target = pos[size_t(i)];
  float v = s.scrollbar->value();
  if (v != target) {
    s.scrollbar->setValue(lerp(v, target, kArrowEase));
    easeScale(pageAt(s, i), kCentredScale, kArrowEase);
  }
  if (v < target && v >= 0) easeScale(pageAt(s, i - 1), kSideScale, kArrowEase);
  if (v > target && v <= 1) easeScale(pageAt(s, i + 1), kSideScale, kArrowEase);
  *s.scrollbarPos = s.scrollbar->value();
}

}  // namespace inkfall::pager
