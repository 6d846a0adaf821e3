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
    static Status failure(QString message) { return Status(std::move(message)); }

    bool ok() const { return m_failed == false; }
    explicit operator bool() const { return ok(); }
    const QString &error() const { return m_error; }

private:
    Status() = default;
    explicit Status(QString message) : m_error(std::move(message)), m_failed(true) {}

    QString m_error;
    bool m_failed = false;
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
