#pragma once

#include <QString>
#include <QStringList>

#include <atomic>
#include <exception>

namespace wg {

// The base of every error the program raises. An error keeps its identity through
// `throw;` and through copies, so the error chain can follow one error from
// the method that raised it up to the unhandled-error handler.
class RuntimeException : public std::exception {
public:
    explicit RuntimeException(const QString& message = {}, qint32 errorNumber = 0);
    RuntimeException(const RuntimeException&) = default;
    RuntimeException& operator=(const RuntimeException&) = default;
    ~RuntimeException() override = default;

    qint32 ErrorNumber = 0;
    QString Message;
    QStringList Stack;  ///< routines recorded where the error was raised

    // Identity of the error: shared by copies of one error, never reused.
    [[nodiscard]] quint64 identity() const { return m_identity; }

    // Full name of the most derived class ("NilObjectException").
    [[nodiscard]] virtual QString className() const { return QStringLiteral("RuntimeException"); }

    const char* what() const noexcept override;

    // Throws a copy of the most derived type (same identity).
    [[noreturn]] virtual void raise() const { throw *this; }

private:
    quint64 m_identity;
    mutable QByteArray m_what;
};

#define WG_DECLARE_EXCEPTION(Name, Base)                                              \
    class Name : public Base {                                                        \
    public:                                                                           \
        using Base::Base;                                                             \
        [[nodiscard]] QString className() const override { return QStringLiteral(#Name); } \
        [[noreturn]] void raise() const override { throw *this; }                   \
    };

WG_DECLARE_EXCEPTION(NilObjectException, RuntimeException)
WG_DECLARE_EXCEPTION(OutOfBoundsException, RuntimeException)
WG_DECLARE_EXCEPTION(TypeMismatchException, RuntimeException)
WG_DECLARE_EXCEPTION(UnsupportedFormatException, RuntimeException)
WG_DECLARE_EXCEPTION(UnsupportedOperationException, RuntimeException)
WG_DECLARE_EXCEPTION(InvalidArgumentException, RuntimeException)
WG_DECLARE_EXCEPTION(KeyNotFoundException, RuntimeException)
WG_DECLARE_EXCEPTION(IOException, RuntimeException)
WG_DECLARE_EXCEPTION(EndOfFileException, IOException)
WG_DECLARE_EXCEPTION(FunctionNotFoundException, RuntimeException)
WG_DECLARE_EXCEPTION(NetworkException, RuntimeException)

} // namespace wg
