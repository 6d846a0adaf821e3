#pragma once

#include <QString>
#include <QtGlobal>
#include <utility>

// Outcome of a service call: success, or a Chinese message for the user. A failure is handled or
// passed up, never dropped.
class [[nodiscard]] Status
{
public:
    static Status success() { return Status(); }
    static Status failure(QString message) { return Status(std::move(message), false); }
    // A failure another clerk's save at the same moment explains (a number just taken, a
    // serialization failure, a file busy past the wait): trying the whole action again may help.
    static Status conflict(QString message) { return Status(std::move(message), true); }

    bool ok() const { return m_failed == false; }
    explicit operator bool() const { return ok(); }
    const QString &error() const { return m_error; }
    bool mayRetry() const { return m_mayRetry; }
    // The same failure told in other words: a conflict stays one, so a message added on the way up
    // does not hide from a retry loop that the cause was another clerk.
    Status reworded(QString message) const { return ok() ? *this : Status(std::move(message), m_mayRetry); }

private:
    Status() = default;
    Status(QString message, bool mayRetry) : m_error(std::move(message)), m_failed(true), m_mayRetry(mayRetry)
    {
    }

    QString m_error;
    bool m_failed = false;
    bool m_mayRetry = false;
};

// A value or a Chinese message for the user. Reading the value of a failure is a programming error.
template <typename T> class [[nodiscard]] Result
{
public:
    Result(T value) : m_value(std::move(value)) {}
    Result(Status failure) : m_status(std::move(failure)) {}

    bool ok() const { return m_status.ok(); }
    explicit operator bool() const { return ok(); }
    const QString &error() const { return m_status.error(); }
    bool mayRetry() const { return m_status.mayRetry(); }
    const T &value() const
    {
        checkValue();
        return m_value;
    }
    T &value()
    {
        checkValue();
        return m_value;
    }
    const Status &status() const { return m_status; }

private:
    // Checked in every build: going on with a default value would store or show wrong data.
    void checkValue() const
    {
        if (Q_UNLIKELY(!ok()))
            qFatal("Result::value() read on a failure: %s", qUtf8Printable(error()));
    }

    T m_value{};
    Status m_status = Status::success();
};
