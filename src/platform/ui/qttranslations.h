#pragma once

class QCoreApplication;

namespace ui
{

// Loads Qt's own Chinese texts (standard buttons 是/否/确定/取消, file and print dialogs) from
// the system's Qt translations (qtbase_zh_CN); the translator belongs to `app`. False when the
// translations are not installed: the dialogs then speak English.
bool installQtTranslations(QCoreApplication &app);

// The start of every run with windows: zh_CN becomes the default locale, so that calendars, date
// boxes and the standard dialogs name months and days in Chinese whatever the machine is set to,
// and Qt's Chinese texts are installed, with the few file-dialog words their translation lacks.
// Called before the first widget is made, since a widget keeps the locale it was made with.
bool setUpChineseInterface(QCoreApplication &app);

} // namespace ui
