/*
 * Keeps the query in one atomic pointer, so it can be exchanged while painters on other threads
 * read it.
 */
#include "skin/engine/pixels/ControlBackground.h"

#include <atomic>

namespace tervane {

namespace {

std::atomic<TControlBackgroundQuery> installedQuery{nullptr};

}  // namespace

TColor ControlBackgroundColour(TObject* control) {
  // Loaded once, so the null test and the call use the same pointer.
  const TControlBackgroundQuery query = installedQuery.load();
  return query ? query(control) : ColorToRGB(clBtnFace);
}

TControlBackgroundQuery SetControlBackgroundQuery(TControlBackgroundQuery query) {
  return installedQuery.exchange(query);
}

}  // namespace tervane
