#include "menus/swipe_menu.h"

#include <cmath>

#include "platform/base/log.h"
#include "platform/core/engine.h"
#include "platform/core/registry.h"
#include "platform/store/prefs.h"
#include "save/keys.h"

namespace inkfall {

int SwipeMenu::openingPage(int stored, int pages) {
  return stored >= 0 && stored < pages ? stored : 0;
}

void SwipeMenu::start() {
  layOutPages("pages");
  int stored = engine().prefs().getInt(keys::kPageNumber, 0);
  pageNumber = openingPage(stored, int(pos.size()));
  scrollbarPos = pos[size_t(pageNumber)];
  if (scrollbar) scrollbar->setValue(pos[size_t(pageNumber)]);
}

void SwipeMenu::update() {
  stepPages();
  showPageObjects();
  hideFarPages();
}

void SwipeMenu::hideFarPages() {
  // A page (almost) a whole page away from the view shows nothing: its buttons sit well inside
  // its edges. Drawing six pages of buttons where one is seen costs the software renderer a
  // third of a frame. Every button has started (and read its lock and stars) before the first
  // update hides a page.
  constexpr float kSeen = 0.99f;  // of `distance`: the last 1 % of a page's travel is its margin
  if (!scrollbar) return;
  float v = scrollbar->value();
  for (size_t i = 0; i < pos.size(); ++i)
    if (ink::GameObject* p = gameObject().child(i))
      p->setActive(std::abs(v - pos[i]) < distance * kSeen);
}

void SwipeMenu::showPageObjects() {
  if (pageNumber < 0 || pageNumber > 5) return;
  for (size_t i = 0; i < page.size(); ++i)
    if (page[i]) page[i]->setActive(int(i) != pageNumber);
}

INK_COMPONENT(SwipeMenu, "SwipeMenu") {
  describePager(t);
  t.field("pageNumber", &SwipeMenu::pageNumber);
  t.field("maxPage", &SwipeMenu::maxPage);
  t.field("page", &SwipeMenu::page);
}

}  // namespace inkfall
