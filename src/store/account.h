#pragma once

#include <QString>

// The logged-in account: its name as typed at login and its right ("管理", "财务", "操作" or empty).
struct Account {
    QString name;
    QString right;
};
