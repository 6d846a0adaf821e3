#pragma once

#include <QString>
#include <utility>

// Outcome of a service call: success, or a Chinese message for the user.
class Status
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

// A value or a Chinese message for the user.
template <typename T> class Result
{
public:
    Result(T value) : m_value(std::move(value)) {}
    Result(Status failure) : m_status(std::move(failure)) {}

    bool ok() const { return m_status.ok(); }
    explicit operator bool() const { return ok(); }
    const QString &error() const { return m_status.error(); }
    const T &value() const { return m_value; }
    T &value() { return m_value; }
    const Status &status() const { return m_status; }

private:
    T m_value{};
    Status m_status = Status::success();
};
