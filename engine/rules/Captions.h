#pragma once
// Rule captions as the rule list shows them, fitted to the list's width.
#include <QString>
#include <functional>

namespace rules {

// Width of a text in pixels, as the list's font measures it.
using TextWidthFn = std::function<int(const QString&)>;

// How much room captions have. Without a width function nothing is ever cut.
struct TCaptionMetrics {
  int clientWidth = 0;  // client width of the rule list
  TextWidthFn width;
};

// Cuts `text` to fit `maxWidth`: the longest prefix that fits together with "…", plus "…";
// empty when not even "…" fits. A text that fits stays.
QString FitText(const QString& text, int maxWidth, const TextWidthFn& width);

// Fits left and right into the list's width less the width of `templ`, cutting the wider side
// (or both, each to half the room).
void FitCaptionPair(QString& left, QString& right, const QString& templ,
                    const TCaptionMetrics& metrics);

// "文本->文本", "[abc]->[xyz]", "[abc]->文本" …
QString CaptionTextRule(QString left, QString right, const TCaptionMetrics& metrics = {});
// "[logo]->[图:a.png]", "[logo]->图片" …
QString CaptionPictureRule(QString left, QString right, const TCaptionMetrics& metrics = {});

// The name part of a path, without folders ("/" and "\" both separate).
QString FileNameOf(const QString& path);

}  // namespace rules
