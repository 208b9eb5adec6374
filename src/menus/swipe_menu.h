// SwipeMenu: the pager of a level-selection scene, on the object whose children are the pages
// (15 level buttons each). It opens at the stored "PageNumber", follows the finger through the
// scrollbar's drag area, snaps to the page whose window holds the release value, and pages
// with the arrow buttons. `page` holds one indicator object per page: the current page's is
// hidden (uncovering its highlighted dot), the others shown. Pages out of sight are switched
// off while they cannot be seen.
#pragma once

#include <vector>

#include "menus/pager.h"
#include "platform/base/handle.h"
#include "platform/core/object.h"

namespace inkfall {

class SwipeMenu : public Pager {
 public:
  int pageNumber = 0;  // current page, 0-based
  int maxPage = 0;     // pages the arrow buttons may reach (scene-set)
  std::vector<ink::Handle<ink::GameObject>> page;

  void start() override;
  void update() override;

  // The page "PageNumber" asks for, inside a strip of `pages` pages. "PageNumber" is shared
  // by the four modes, so it may name a page this strip does not have (page 4 of the basic
  // mode when the water mode opens); such a strip opens at its first page.
  static int openingPage(int stored, int pages);

 protected:
  int& current() override { return pageNumber; }
  int pageLimit() const override { return maxPage; }

 private:
  void showPageObjects();
  void hideFarPages();
};

}  // namespace inkfall
