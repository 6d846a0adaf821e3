#pragma once

#include <QString>

// A Yes/No question a window asks before it lets a service act. An empty text: nothing to ask.
struct Question {
    QString caption;
    QString text;

    bool isEmpty() const { return text.isEmpty(); }
};
