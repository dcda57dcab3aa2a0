#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace wg {

// One cookie of an HTTP client's jar: what a "Set-Cookie" answer header said,
// whether it belongs to a host and path, when it expires, and the "name=value"
// form sent back. Text comparisons (names, attributes, domains, paths) ignore
// letter case. Expiry dates are UTC and compared with Services::clock().
// Plain value; used on the main thread with its client.
class KestinCookie {
public:
    // "name=value", nothing escaped.
    [[nodiscard]] QString Data() const;
    // Unexpired, its path a prefix of the cleaned path, its domain a name
    // beginning with "." or an IP address, of more than two "."-fields, and
    // the host ending with it.
    [[nodiscard]] bool Match(const QString& host, const QString& path) const;
    // Reads a Set-Cookie value from scratch; true when the cookie belongs to
    // defaultDomain and requestPath (Match), so the caller may keep it.
    bool Parse(const QString& header, const QString& defaultDomain, const QString& defaultPath,
               const QString& requestPath);
    // isMaxAge: seconds from now (a non-number counts as 0, expiring at once).
    // Otherwise a date: "Wed, 09-Jun-2021 10:18:14 GMT", or the standard form
    // "Wed, 09 Jun 2021 10:18:14 GMT"; an unreadable date lies in the distant past.
    void SetDate(const QString& value, bool isMaxAge);
    void SetDate(qint32 seconds, bool isMaxAge);
    // True once the expiry has come; never without one.
    [[nodiscard]] bool Expired() const;
    // Same name, domain and path: the new cookie replaces the stored one.
    [[nodiscard]] bool Compare(const KestinCookie& other) const;

    [[nodiscard]] QString Domain() const { return myDomain; }
    [[nodiscard]] std::optional<QDateTime> Expires() const { return myExpires; }
    [[nodiscard]] QString Name() const { return myName; }
    [[nodiscard]] QString Path() const { return myPath; }
    [[nodiscard]] bool Secure() const { return mySecure; }
    [[nodiscard]] QString Value() const { return myValue; }
    void setDomain(const QString& domain) { myDomain = domain; }
    void setExpires(const std::optional<QDateTime>& expires) { myExpires = expires; }
    void setName(const QString& name) { myName = name; }
    void setPath(const QString& path) { myPath = CleanPath(path); } ///< stores the cleaned path
    void setSecure(bool secure) { mySecure = secure; }
    void setValue(const QString& value) { myValue = value; }
    // The site whose share of the jar the cookie counts against: the
    // registrable domain of the host that sent it, whatever domain it names.
    [[nodiscard]] QString Site() const { return mySite; }
    void setSite(const QString& site) { mySite = site; }

private:
    // Trimmed, one trailing "/" dropped (unless the path is "/"), "/" in front.
    static QString CleanPath(const QString& path);

    QString myName;
    std::optional<QDateTime> myExpires;
    QString myDomain;
    QString myPath;
    QString myValue;
    bool mySecure = false;
    QString mySite;
};

} // namespace wg
