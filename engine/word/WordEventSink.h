#pragma once
// Receiver of the application wrapper's events: the application quitting (event 2) and a document
// being opened or closed (event 3).
#include <QString>
#include <functional>

class TWordApp;
class TWordEventSink;

using TWordEventHandler = std::function<void(TWordEventSink* sender)>;

class TWordEventSink {
 public:
  static constexpr int kEventQuit = 2;
  static constexpr int kEventDocumentChange = 3;
  // Word's application events interface.
  static constexpr const char* kEventInterface = "{000209F7-0000-0000-C000-000000000046}";

  TWordEventSink() = default;
  ~TWordEventSink() { Disconnect(); }
  TWordEventSink(const TWordEventSink&) = delete;
  TWordEventSink& operator=(const TWordEventSink&) = delete;

  // Connects to `source` (disconnecting first); a missing source is a programming error.
  void Connect(TWordApp* source);
  void Disconnect();
  bool Connected() const { return source_ != nullptr; }
  TWordApp* Source() const { return source_; }

  // Delivers event `dispId`; false (member not found) for another event or an unset handler.
  bool Invoke(int dispId);

  TWordEventHandler OnQuit;
  TWordEventHandler OnDocumentChange;

 private:
  TWordApp* source_ = nullptr;
};
