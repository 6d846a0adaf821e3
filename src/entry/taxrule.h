#pragma once

#include <QVariantMap>

// The tax fields of a working line: a price including tax and a tax rate give the price before tax.
namespace taxrule
{

// Runs after `changed` ("税率" or "含税单价") was edited in `line` (cust_sp columns by name).
// With both values present, 售价 = 含税单价 / (税率 / 100 + 1), to cents after a rate change and to
// four places after a price change; an emptied rate also empties 税额. Other fields change nothing.
void apply(QVariantMap &line, const QString &changed);

} // namespace taxrule
