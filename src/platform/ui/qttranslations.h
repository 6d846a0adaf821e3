#pragma once

class QCoreApplication;

namespace ui
{

// Loads Qt's own Chinese texts (standard buttons 是/否/确定/取消, file and print dialogs) from
// the system's Qt translations (qtbase_zh_CN); the translator belongs to `app`. False when the
// translations are not installed: the dialogs then speak English.
bool installQtTranslations(QCoreApplication &app);

} // namespace ui
