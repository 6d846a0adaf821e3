#pragma once

#include "platform/core/question.h"

#include <QString>

// Every message box of the program goes through this interface, so that tests can read
// what a user would have seen and answer questions.
class Messenger
{
public:
    enum class Icon { Information, Warning, Question, Critical };

    virtual ~Messenger() = default;

    virtual void show(const QString &caption, const QString &text, Icon icon) = 0;
    // Yes/No question; true for Yes.
    virtual bool ask(const QString &caption, const QString &text) = 0;
    bool ask(const Question &question) { return ask(question.caption, question.text); }

    void inform(const QString &text, const QString &caption = QStringLiteral("信息"))
    {
        show(caption, text, Icon::Information);
    }
    void warn(const QString &text, const QString &caption = QStringLiteral("信息"))
    {
        show(caption, text, Icon::Warning);
    }
    void error(const QString &text, const QString &caption = QStringLiteral("错误提示"))
    {
        show(caption, text, Icon::Critical);
    }
};

// A messenger that shows nothing and answers No: for headless runs (command line export) and for
// anything not yet given a real one.
class SilentMessenger : public Messenger
{
public:
    void show(const QString &, const QString &, Icon) override {}
    using Messenger::ask;
    bool ask(const QString &, const QString &) override { return false; }

    // One shared instance: it holds no state, so sharing it is harmless.
    static Messenger &instance()
    {
        static SilentMessenger silent;
        return silent;
    }
};
