/*
 * Keeps a pointer to the connected application, without owning it, and turns event numbers into
 * calls of the matching handler.
 */
#include "word/WordEventSink.h"

#include <stdexcept>

void TWordEventSink::Connect(TWordApp* source) {
  // Checked before Disconnect, so a null source leaves an existing connection in place.
  if (!source) throw std::invalid_argument("TWordEventSink::Connect: no source");
  Disconnect();
  source_ = source;
}

void TWordEventSink::Disconnect() {
  source_ = nullptr;
}

bool TWordEventSink::Invoke(int dispId) {
  const TWordEventHandler* handler = dispId == kEventQuit             ? &OnQuit
                                     : dispId == kEventDocumentChange ? &OnDocumentChange
                                                                      : nullptr;
  if (!handler || !*handler) return false;
  (*handler)(this);
  return true;
}
