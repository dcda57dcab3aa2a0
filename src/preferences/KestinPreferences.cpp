#include "preferences/KestinPreferences.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMutexLocker>

#include <algorithm>
#include <cmath>
#include <limits>

#include "preferences/KeychainCredentialStore.h"
#include "platform/BinaryStream.h"
#include "platform/CredentialStore.h"
#include "platform/DialogService.h"
#include "platform/FileRead.h"
#include "platform/RuntimeException.h"
#include "platform/Services.h"
#include "platform/SpecialFolders.h"
#include "platform/WholeFileSave.h"
#include "preferences/PreferenceSecrets.h"
#include "preferences/PreferencesFolder.h"

namespace wg {

namespace {

// The byte layer of "WyrmgatePrefs.dat". Each record, big-endian:
//   u8 type, u8 flag (1 = name and text encoded), u16 name length, name bytes, value.
// Values: 1 boolean (u8, 1 = true), 2 i32, 3 i8, 4 i16, 5 u16 length + text,
// 6 red green blue, 7 i32 integer part + i32 fraction digits. The writer only
// writes 1, 5, 6 and 7, in that kind order; 2, 3 and 4 come from older files.
enum RecordType : quint8 {
    kBoolean = 1,
    kInt32 = 2,
    kInt8 = 3,
    kInt16 = 4,
    kText = 5,
    kColor = 6,
    kNumber = 7,
};
constexpr qint64 kMaxField = 0xFFFF; // the 16-bit length fields

const QString kFileName = QString::fromLatin1(PreferencesFolder::kPreferencesFileName);
const QString kDamagedSuffix = QStringLiteral(".damaged");
constexpr int kDamagedCopies = 5;

// Byte-wise Encode/Decode for the file: a byte stands for the code 1..256
// (0 for 256), shifted by the byte count and wrapped into the same range.
QByteArray encodeBytes(const QByteArray& bytes)
{
    QByteArray out = bytes;
    const qint64 n = bytes.size();
    for (char& c : out)
        c = static_cast<char>((static_cast<quint8>(c) + n) % 256);
    return out;
}

QByteArray decodeBytes(const QByteArray& bytes)
{
    QByteArray out = bytes;
    const qint64 n = bytes.size() % 256;
    for (char& c : out)
        c = static_cast<char>((static_cast<quint8>(c) + 256 - n) % 256);
    return out;
}

// The bytes a record's value takes after its name: for text, its length
// field (the text follows); -1 for a type that carries no value.
qint64 valueSizeOf(quint8 type)
{
    switch (type) {
    case kBoolean:
    case kInt8:
        return 1;
    case kInt16:
        return 2;
    case kInt32:
        return 4;
    case kColor:
        return 3;
    case kNumber:
        return 8;
    case kText:
        return 2;
    default:
        return -1;
    }
}

// Overwrites with blanks the values of the text records named in `secrets`,
// walking the records as the reader does and stopping where they stop being
// whole. Lengths stay, so the rest of a damaged file keeps its place.
void blankSecretTexts(QByteArray& bytes, const QList<QByteArray>& secrets)
{
    const qsizetype n = bytes.size();
    const auto u16 = [&bytes](qsizetype at) {
        return qsizetype((quint8(bytes[at]) << 8) | quint8(bytes[at + 1]));
    };
    qsizetype at = 0;
    while (n - at >= 4) {
        const quint8 type = quint8(bytes[at]);
        const bool encoded = bytes[at + 1] == 1;
        const qsizetype nameLength = u16(at + 2);
        at += 4;
        if (n - at < nameLength)
            return;
        QByteArray name = bytes.mid(at, nameLength);
        if (encoded)
            name = decodeBytes(name);
        at += nameLength;
        if (type != kText) {
            // A type with no value: the next byte starts the next record.
            at += std::max<qint64>(valueSizeOf(type), 0);
            continue;
        }
        if (n - at < 2)
            return;
        const qsizetype length = u16(at);
        at += 2;
        if (n - at < length)
            return;
        if (secrets.contains(name))
            std::fill(bytes.begin() + at, bytes.begin() + at + length, ' ');
        at += length;
    }
}

// The type 7 form: integer part I truncated toward zero, and the digits after
// the separator of the number's shortest exact text as the integer F. Fraction
// digits that would overflow F are cut from the end.
struct NumberForm {
    qint32 integerPart = 0;
    qint32 fraction = 0;
};

NumberForm splitNumber(double value)
{
    NumberForm form;
    if (!std::isfinite(value))
        return form;
    const double whole = std::trunc(value);
    if (whole >= std::numeric_limits<qint32>::max())
        form.integerPart = std::numeric_limits<qint32>::max();
    else if (whole <= std::numeric_limits<qint32>::min())
        form.integerPart = std::numeric_limits<qint32>::min();
    else
        form.integerPart = static_cast<qint32>(whole);
    const QString text = QLocale::c().toString(value, 'f', QLocale::FloatingPointShortest);
    const qsizetype dot = text.indexOf(u'.');
    if (dot < 0)
        return form;
    QString digits = text.mid(dot + 1);
    while (!digits.isEmpty() && digits.toLongLong() > std::numeric_limits<qint32>::max())
        digits.chop(1);
    form.fraction = digits.isEmpty() ? 0 : static_cast<qint32>(digits.toLongLong());
    return form;
}

double joinNumber(qint32 integerPart, qint32 fraction)
{
    bool ok = false;
    const double value = QLocale::c().toDouble(QString::number(integerPart) + u'.' + QString::number(fraction), &ok);
    // A negative fraction (a damaged record) has no text form: keep the integer part.
    return ok ? value : static_cast<double>(integerPart);
}

QByteArray colorBytes(quint32 rgb)
{
    QByteArray bytes(3, '\0');
    bytes[0] = static_cast<char>((rgb >> 16) & 0xFF);
    bytes[1] = static_cast<char>((rgb >> 8) & 0xFF);
    bytes[2] = static_cast<char>(rgb & 0xFF);
    return bytes;
}

quint32 colorValue(const QByteArray& bytes)
{
    quint32 rgb = 0;
    for (qsizetype i = 0; i < 3; ++i)
        rgb = (rgb << 8) | (i < bytes.size() ? static_cast<quint8>(bytes.at(i)) : 0u);
    return rgb;
}

qsizetype firstIndex(const QList<QByteArray>& names, const QByteArray& name)
{
    return names.indexOf(name);
}

void checkFieldLength(const QByteArray& bytes, const char* what, const QString& name)
{
    if (bytes.size() > kMaxField) {
        throw InvalidArgumentException(
            QStringLiteral("Preference \"%1\": the %2 is %3 bytes; a record holds at most 65535")
                .arg(name.left(80), QLatin1StringView(what))
                .arg(bytes.size()));
    }
}

template <class T, class V>
void appendEntry(QList<QByteArray>& names, QList<T>& values, QList<bool>& flags, const QByteArray& name, const V& value,
                 bool encoded)
{
    names.append(name);
    values.append(static_cast<T>(value));
    flags.append(encoded);
}

template <class T> void clearKind(QList<QByteArray>& names, QList<T>& values, QList<bool>& flags)
{
    names.clear();
    values.clear();
    flags.clear();
}

// Appends or replaces the first entry of a name in one kind's three lists.
template <class T>
void upsert(QList<QByteArray>& names, QList<T>& values, QList<bool>& flags, const QByteArray& name, const T& value,
            bool encode)
{
    const qsizetype i = firstIndex(names, name);
    if (i >= 0) {
        values[i] = value;
        flags[i] = encode;
        return;
    }
    names.append(name);
    values.append(value);
    flags.append(encode);
}

template <class T>
bool removeFirst(QList<QByteArray>& names, QList<T>& values, QList<bool>& flags, const QByteArray& name)
{
    const qsizetype i = firstIndex(names, name);
    if (i < 0)
        return false;
    names.removeAt(i);
    values.removeAt(i);
    flags.removeAt(i);
    return true;
}

} // namespace

// ---- Binding ------------------------------------------------------------------

KestinPreferences::KestinPreferences()
{
    SetName(kFileName, QStringLiteral("????"));
}

KestinPreferences::KestinPreferences(Unbound) {}

KestinPreferences::~KestinPreferences() = default;

void KestinPreferences::SetName(const QString& fileName, const QString& creatorCode)
{
    const QMutexLocker lock(&m_mutex);
    if (!set) {
        CreatorType = creatorCode;
        PrefsName = fileName;
        m_path = PreferencesFolder::pathOf(fileName);
        set = true;
    }
    readInLocked();
}

QString KestinPreferences::filePath() const
{
    const QMutexLocker lock(&m_mutex);
    return m_path;
}

// ---- Reading ------------------------------------------------------------------

void KestinPreferences::ReadIn()
{
    const QMutexLocker lock(&m_mutex);
    readInLocked();
}

void KestinPreferences::readInLocked()
{
    if (!set)
        return;
    clearKind(BNames, Booleans, Benc);
    clearKind(Names, Strings, Encrypted);
    clearKind(CNames, Colors, Cenc);
    clearKind(NNames, Numbers, Nenc);
    m_damaged = false;

    // Not there, or behind a link whose file cannot be reached now: the defaults.
    if (!QFileInfo::exists(m_path) || PreferencesFolder::isWaitingLink(m_path))
        return;
    // Read whole and checked: part of the file is never taken for the
    // preferences, for the next save to write over the rest.
    const FileRead::Whole file = FileRead::readWhole(m_path);
    if (!file)
    {
        // A file left root's (the program run with sudo) says how to get it back.
        const std::optional<QString> why = PreferencesFolder::whyUnreadable(m_path);
        throw IOException(QStringLiteral("Cannot read the preferences file %1: %2%3")
                              .arg(m_path, file.error, why ? QStringLiteral("; ") + *why : QString()));
    }
    const QByteArray& bytes = file.bytes;

    // Every length is checked against what remains before it is read, so a
    // damaged file ends the reading at its last whole record and never throws.
    ByteReader in(bytes, /*littleEndian=*/false);
    while (!in.atEnd()) {
        if (in.remaining() < 4) {
            m_damaged = true;
            break;
        }
        const quint8 type = in.readUInt8();
        const bool encoded = in.readUInt8() == 1;
        const quint16 nameLength = in.readUInt16();
        if (in.remaining() < nameLength) {
            m_damaged = true;
            break;
        }
        QByteArray name = in.readBytes(nameLength).toByteArray();
        if (encoded)
            name = decodeBytes(name);

        const qint64 valueSize = valueSizeOf(type); // for text the length; the text is checked below
        // A record of an unknown type carries no value: only its type, flag
        // and name are taken, and the next byte starts the next record. It is
        // not written again, so the file counts as damaged and is kept.
        if (valueSize < 0) {
            m_damaged = true;
            continue;
        }
        if (in.remaining() < valueSize) {
            m_damaged = true;
            break;
        }
        switch (type) {
        case kBoolean:
            appendEntry(BNames, Booleans, Benc, name, in.readUInt8() == 1, encoded);
            break;
        case kInt32:
            appendEntry(NNames, Numbers, Nenc, name, in.readInt32(), encoded);
            break;
        case kInt8:
            appendEntry(NNames, Numbers, Nenc, name, static_cast<qint8>(in.readUInt8()), encoded);
            break;
        case kInt16:
            appendEntry(NNames, Numbers, Nenc, name, static_cast<qint16>(in.readUInt16()), encoded);
            break;
        case kText: {
            const quint16 length = in.readUInt16();
            if (in.remaining() < length) {
                m_damaged = true;
                return;
            }
            QByteArray text = in.readBytes(length).toByteArray();
            if (encoded)
                text = decodeBytes(text);
            appendEntry(Names, Strings, Encrypted, name, text, encoded);
            break;
        }
        case kColor:
            appendEntry(CNames, Colors, Cenc, name, in.readBytes(3).toByteArray(), encoded);
            break;
        case kNumber: {
            const qint32 integerPart = in.readInt32();
            const qint32 fraction = in.readInt32();
            appendEntry(NNames, Numbers, Nenc, name, joinNumber(integerPart, fraction), encoded);
            break;
        }
        }
    }
}

// ---- Writing ------------------------------------------------------------------

void KestinPreferences::WriteOut()
{
    const QMutexLocker lock(&m_mutex);
    writeOutLocked();
}

void KestinPreferences::keepDamagedCopy()
{
    // Each damage keeps its own copy: "WyrmgatePrefs.dat.damaged", then ".damaged.2" up to
    // kDamagedCopies; when all are taken the oldest makes room, so a second
    // damage never overwrites the settings the first one cut off.
    QString copy;
    QDateTime oldest;
    for (int n = 1; n <= kDamagedCopies; ++n) {
        const QString candidate = m_path + kDamagedSuffix + (n == 1 ? QString() : u'.' + QString::number(n));
        const QFileInfo info(candidate);
        if (!info.exists()) {
            copy = candidate;
            break;
        }
        if (oldest.isNull() || info.lastModified() < oldest) {
            oldest = info.lastModified();
            copy = candidate;
        }
    }
    if (QFile::exists(m_path)) {
        const auto fail = [&copy] {
            QFile::remove(copy);
            throw IOException(
                QStringLiteral("Cannot keep the damaged preferences file as %1; the file is left unchanged").arg(copy));
        };
        // The copy is of every byte, or none is made.
        FileRead::Whole source = FileRead::readWhole(m_path);
        if (!source)
            fail();
        QByteArray bytes = std::move(source.bytes);
        // The copy is the user's alone, and a password an older file held in
        // the clear (now in the credential store) does not live on in it.
        blankSecretTexts(bytes, PreferenceSecrets::keys());
        QFile::remove(copy);
        QFile out(copy);
        if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFile::ReadOwner | QFile::WriteOwner) ||
            out.write(bytes) != bytes.size() || !out.flush())
            fail();
        // Copies an older version left readable by others are closed too.
        for (int n = 1; n <= kDamagedCopies; ++n) {
            const QString other = m_path + kDamagedSuffix + (n == 1 ? QString() : u'.' + QString::number(n));
            if (QFileInfo::exists(other))
                QFile::setPermissions(other, QFile::ReadOwner | QFile::WriteOwner);
        }
    }
    m_damaged = false;
}

void KestinPreferences::writeOutLocked()
{
    if (!set)
        return;

    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        ByteWriter out(buffer, /*littleEndian=*/false);
        const auto writeName = [&](quint8 type, bool encode, const QByteArray& name) {
            const QByteArray stored = encode ? encodeBytes(name) : name;
            out.writeUInt8(type);
            out.writeUInt8(encode ? 1 : 0);
            out.writeUInt16(static_cast<quint16>(stored.size()));
            out.writeBytes(stored);
        };
        for (qsizetype i = 0; i < BNames.size(); ++i) {
            writeName(kBoolean, Benc.at(i), BNames.at(i));
            out.writeUInt8(Booleans.at(i) ? 1 : 0);
        }
        for (qsizetype i = 0; i < Names.size(); ++i) {
            writeName(kText, Encrypted.at(i), Names.at(i));
            const QByteArray text = Encrypted.at(i) ? encodeBytes(Strings.at(i)) : Strings.at(i);
            out.writeUInt16(static_cast<quint16>(text.size()));
            out.writeBytes(text);
        }
        for (qsizetype i = 0; i < CNames.size(); ++i) {
            writeName(kColor, Cenc.at(i), CNames.at(i));
            out.writeBytes(Colors.at(i).leftJustified(3, '\0', true));
        }
        for (qsizetype i = 0; i < NNames.size(); ++i) {
            writeName(kNumber, Nenc.at(i), NNames.at(i));
            const NumberForm form = splitNumber(Numbers.at(i));
            out.writeInt32(form.integerPart);
            out.writeInt32(form.fraction);
        }
    }

    // Behind a link whose file cannot be reached now (a drive not mounted
    // yet) the defaults are not saved: a new file would take the link's place
    // and the user's own settings would never be read again.
    if (PreferencesFolder::isWaitingLink(m_path))
        return;
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    if (m_damaged)
        keepDamagedCopy();
    // The new file is complete on disk before it replaces the old one.
    if (const WholeFileSave::Result saved = WholeFileSave::save(m_path, bytes); !saved)
        throw IOException(QStringLiteral("Cannot write the preferences file %1: %2").arg(m_path, saved.message));
}

// ---- Get ----------------------------------------------------------------------

bool KestinPreferences::GetBooleanValue(const QString& name, bool defaultValue, bool encode)
{
    const QMutexLocker lock(&m_mutex);
    if (!set)
        return defaultValue;
    const qsizetype i = firstIndex(BNames, name.toUtf8());
    if (i >= 0)
        return Booleans.at(i);
    SetBooleanValue(name, defaultValue, encode);
    return defaultValue;
}

QString KestinPreferences::GetStringValue(const QString& name, const QString& defaultValue, bool encode)
{
    const QMutexLocker lock(&m_mutex);
    if (!set)
        return defaultValue;
    const qsizetype i = firstIndex(Names, name.toUtf8());
    if (i >= 0)
        return QString::fromUtf8(Strings.at(i));
    SetStringValue(name, defaultValue, encode);
    return defaultValue;
}

bool KestinPreferences::HasStringValue(const QString& name)
{
    const QMutexLocker lock(&m_mutex);
    return set && firstIndex(Names, name.toUtf8()) >= 0;
}

bool KestinPreferences::HasBooleanValue(const QString& name)
{
    const QMutexLocker lock(&m_mutex);
    return set && firstIndex(BNames, name.toUtf8()) >= 0;
}

double KestinPreferences::GetNumberValue(const QString& name, double defaultValue, bool encode)
{
    const QMutexLocker lock(&m_mutex);
    if (!set)
        return defaultValue;
    const qsizetype i = firstIndex(NNames, name.toUtf8());
    if (i >= 0)
        return Numbers.at(i);
    SetNumberValue(name, defaultValue, encode);
    return defaultValue;
}

quint32 KestinPreferences::GetColorValue(const QString& name, quint32 defaultValue, bool encode)
{
    const QMutexLocker lock(&m_mutex);
    if (!set)
        return defaultValue;
    const qsizetype i = firstIndex(CNames, name.toUtf8());
    if (i >= 0)
        return colorValue(Colors.at(i));
    SetColorValue(name, defaultValue, encode);
    return defaultValue;
}

// ---- Set ----------------------------------------------------------------------

void KestinPreferences::SetBooleanValue(const QString& name, bool value, bool encode)
{
    const QMutexLocker lock(&m_mutex);
    if (!set)
        return;
    const QByteArray key = name.toUtf8();
    checkFieldLength(key, "name", name);
    upsert(BNames, Booleans, Benc, key, value, encode);
    writeOutLocked();
}

void KestinPreferences::SetStringValue(const QString& name, const QString& value, bool encode)
{
    const QMutexLocker lock(&m_mutex);
    if (!set)
        return;
    const QByteArray key = name.toUtf8();
    const QByteArray text = value.toUtf8();
    checkFieldLength(key, "name", name);
    checkFieldLength(text, "text", name);
    upsert(Names, Strings, Encrypted, key, text, encode);
    writeOutLocked();
}

void KestinPreferences::SetNumberValue(const QString& name, double value, bool encode)
{
    const QMutexLocker lock(&m_mutex);
    if (!set)
        return;
    const QByteArray key = name.toUtf8();
    checkFieldLength(key, "name", name);
    // The file's number form has no room for a leading zero of the fraction,
    // the sign of a value between -1 and 0, or more than 32 bits: refuse what
    // would read back as another number.
    const NumberForm form = splitNumber(value);
    if (joinNumber(form.integerPart, form.fraction) != value) {
        throw InvalidArgumentException(
            QStringLiteral("Preference \"%1\": the number %2 cannot be stored exactly")
                .arg(name.left(80), QLocale::c().toString(value, 'g', QLocale::FloatingPointShortest)));
    }
    upsert(NNames, Numbers, Nenc, key, value, encode);
    writeOutLocked();
}

void KestinPreferences::SetColorValue(const QString& name, quint32 value, bool encode)
{
    const QMutexLocker lock(&m_mutex);
    if (!set)
        return;
    const QByteArray key = name.toUtf8();
    checkFieldLength(key, "name", name);
    upsert(CNames, Colors, Cenc, key, colorBytes(value), encode);
    writeOutLocked();
}

// ---- Delete -------------------------------------------------------------------

void KestinPreferences::DeleteBooleanValue(const QString& name)
{
    const QMutexLocker lock(&m_mutex);
    if (set && removeFirst(BNames, Booleans, Benc, name.toUtf8()))
        writeOutLocked();
}

void KestinPreferences::DeleteStringValue(const QString& name)
{
    const QMutexLocker lock(&m_mutex);
    if (set && removeFirst(Names, Strings, Encrypted, name.toUtf8()))
        writeOutLocked();
}

void KestinPreferences::DeleteNumberValue(const QString& name)
{
    const QMutexLocker lock(&m_mutex);
    if (set && removeFirst(NNames, Numbers, Nenc, name.toUtf8()))
        writeOutLocked();
}

void KestinPreferences::DeleteColorValue(const QString& name)
{
    const QMutexLocker lock(&m_mutex);
    if (set && removeFirst(CNames, Colors, Cenc, name.toUtf8()))
        writeOutLocked();
}

void KestinPreferences::DeleteValue(const QString& name)
{
    const QMutexLocker lock(&m_mutex);
    DeleteBooleanValue(name);
    DeleteNumberValue(name);
    DeleteStringValue(name);
}

// ---- Encode / Decode ------------------------------------------------------------

QString KestinPreferences::Encode(const QString& text)
{
    QString out = text;
    const int n = static_cast<int>(text.size());
    for (QChar& c : out) {
        int code = c.unicode() + n;
        if (code > 256)
            code -= 256;
        c = QChar(static_cast<char16_t>(code));
    }
    return out;
}

QString KestinPreferences::Decode(const QString& text)
{
    QString out = text;
    const int n = static_cast<int>(text.size());
    for (QChar& c : out) {
        int code = c.unicode() - n;
        if (code < 1)
            code += 256;
        c = QChar(static_cast<char16_t>(code));
    }
    return out;
}

// ---- Integers as text -------------------------------------------------------------

qint32 KestinPreferences::GetIntegerValue(const QString& name, qint32 defaultValue, bool encode)
{
    const QString text = GetStringValue(name, QString::number(defaultValue), encode).trimmed();
    const auto clamp = [](double v) {
        return static_cast<qint32>(
            std::clamp(v, double(std::numeric_limits<qint32>::min()), double(std::numeric_limits<qint32>::max())));
    };
    bool ok = false;
    const qlonglong whole = text.toLongLong(&ok);
    if (ok)
        return clamp(static_cast<double>(whole));
    // A fraction counts by its integer part; letters fall back to the default.
    const double number = QLocale::c().toDouble(text, &ok);
    if (ok && std::isfinite(number))
        return clamp(std::trunc(number));
    return defaultValue;
}

void KestinPreferences::SetIntegerValue(const QString& name, qint32 value, bool encode)
{
    SetStringValue(name, QString::number(value), encode);
}

// ---- Secrets ------------------------------------------------------------------------

CredentialStore& KestinPreferences::credentials()
{
    if (CredentialStore* installed = Credentials::installedStore())
        return *installed;
    static KeychainCredentialStore keychain;
    return keychain;
}

void KestinPreferences::tellNoKeyringOnce()
{
    {
        const QMutexLocker lock(&m_mutex);
        if (m_toldNoKeyring)
            return;
        m_toldNoKeyring = true;
    }
    // Outside the lock: a modal box must not hold up a thread reading settings.
    Services::dialogs().failureBox(
        QStringLiteral("No keyring answered, so your passwords are kept for this session only. "
                       "Enter them again the next time you start Wyrmgate."));
}

// The keyring is asked outside the store's lock: it may wait for the user to
// unlock it, and a worker thread reading settings must not wait with it.
QString KestinPreferences::getSecret(const QString& key)
{
    {
        const QMutexLocker lock(&m_mutex);
        const auto session = m_sessionSecrets.constFind(key);
        if (session != m_sessionSecrets.constEnd())
            return *session;
    }
    const CredentialStore::ReadResult stored = credentials().read(key);
    if (stored.status == CredentialStore::Status::Ok)
        return stored.secret;

    // A password an older file holds in the clear moves to the credential
    // store, and every record of it leaves the file.
    const QByteArray name = key.toUtf8();
    QString secret;
    {
        const QMutexLocker lock(&m_mutex);
        const qsizetype i = set ? firstIndex(Names, name) : -1;
        if (i < 0)
            return {};
        secret = QString::fromUtf8(Strings.at(i));
    }
    const bool moved = stored.status == CredentialStore::Status::NotFound &&
                       credentials().write(key, secret) == CredentialStore::Status::Ok;
    {
        const QMutexLocker lock(&m_mutex);
        if (!moved)
            m_sessionSecrets.insert(key, secret);
        dropTextRecords(name);
    }
    if (!moved)
        tellNoKeyringOnce();
    return secret;
}

void KestinPreferences::setSecret(const QString& key, const QString& value)
{
    const bool stored = credentials().write(key, value) == CredentialStore::Status::Ok;
    {
        const QMutexLocker lock(&m_mutex);
        if (stored)
            m_sessionSecrets.remove(key);
        else
            m_sessionSecrets.insert(key, value);
        // A leftover record of an older file must not outlive the new password.
        dropTextRecords(key.toUtf8());
    }
    if (!stored)
        tellNoKeyringOnce();
}

void KestinPreferences::dropTextRecords(const QByteArray& name)
{
    bool removed = false;
    while (set && removeFirst(Names, Strings, Encrypted, name))
        removed = true;
    if (removed)
        writeOutLocked();
}

} // namespace wg
