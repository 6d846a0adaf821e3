#pragma once

class QLabel;
class QWidget;

namespace ui
{

// The caption label of an input box: the label whose buddy it is, else the label a form layout
// pairs with it, else the label in the grid cell to its left, else the label just before it in a
// row of widgets. Nullptr when the box has none of these.
QLabel *labelFor(QWidget &field);

} // namespace ui
