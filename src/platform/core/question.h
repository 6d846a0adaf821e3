#pragma once

#include <QString>

// A Yes/No question a service hands to its window, which asks it before letting the service act.
// An empty text: nothing to ask.
struct Question {
    QString caption;
    QString text;

    bool isEmpty() const { return text.isEmpty(); }
};
