#pragma once
// The main window's first size. AddForm sizes the window by the forms' designed sizes; those were
// drawn for a denser toolkit and a smaller font, so a form may need more room than it was drawn
// with (the inspector of a whole rule does). Before the window first shows it grows until every
// docked form gets its size hint, as far as the screen allows; it never shrinks below the size
// AddForm gave it.
class QWidget;

namespace arranger {

void GrowToFormHints(QWidget* mainWindow);

}  // namespace arranger
