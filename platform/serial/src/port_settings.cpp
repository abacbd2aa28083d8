/*
 * Reads serial port settings from an INI-style file into a PortSettings, overwriting only the
 * fields whose keys appear in the chosen section. The bytes are decoded as UTF-8, or as Latin-1 if
 * that fails. One section is then collected into a map of upper-cased keys, and each known key is
 * translated. Unrecognised words fall back to defaults (9600 baud, one stop bit, eight data bits,
 * no parity), while an unknown flow-control word leaves the flow settings untouched. setHardware
 * and setSoftware leave the DSR and DTR fields as they were; setNone clears those too. A missing
 * file is not an error, but one that exists and cannot be read throws.
 */
#include "korva/serial/port_settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStringDecoder>
#include <QStringList>
#include <array>
#include <optional>

namespace korva::serial {

void FlowSettings::setHardware() {
    outCtsFlow = true;
    controlRts = RtsControl::Handshake;
    xonXoffOut = false;
    xonXoffIn = false;
}

void FlowSettings::setSoftware() {
    outCtsFlow = false;
    controlRts = RtsControl::Disable;
    xonXoffOut = true;
    xonXoffIn = true;
}

void FlowSettings::setNone() {
    outCtsFlow = false;
    outDsrFlow = false;
    controlDtr = DtrControl::Disable;
    controlRts = RtsControl::Disable;
    xonXoffOut = false;
    xonXoffIn = false;
}

namespace {

// Keys upper-cased; the first occurrence of a key counts.
using IniSection = QHash<QString, QString>;

QString decodeFile(const QByteArray& bytes) {
    QStringDecoder utf8(QStringDecoder::Utf8);  // skips a byte-order mark
    QString text = utf8.decode(bytes);
    // Any invalid UTF-8 sequence makes the whole file read as Latin-1, which accepts every byte.
    return utf8.hasError() ? QString::fromLatin1(bytes) : text;
}

// Only a matching pair is stripped: "abc" gives abc, while "abc' and a lone quote stay as they
// are.
QString unquoted(const QString& value) {
    if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') &&
        value.back() == value.front()) {
        return value.mid(1, value.size() - 2);
    }
    return value;
}

IniSection readSection(const QString& text, const QString& wanted) {
    IniSection values;
    bool inWanted = false;
    const QStringList lines = text.split(u'\n');
    for (const QString& rawLine : lines) {
        const QString line = rawLine.trimmed();
        if (line.isEmpty() || line.startsWith(u';') || line.startsWith(u'#')) {
            continue;
        }
        if (line.startsWith(u'[')) {
            const qsizetype end = line.indexOf(u']');
            // A header with no closing bracket takes the rest of the line as its name. A later
            // header with the wanted name re-enters the section, but values seen earlier still
            // win.
            const QString name = line.mid(1, end < 0 ? -1 : end - 1).trimmed();
            inWanted = name.compare(wanted, Qt::CaseInsensitive) == 0;
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        // A line with no '=' or one starting with '=' has no key and is skipped.
        if (!inWanted || equals <= 0) {
            continue;
        }
        const QString key = line.left(equals).trimmed().toUpper();
        if (!values.contains(key)) {
            values.insert(key, unquoted(line.mid(equals + 1).trimmed()));
        }
    }
    return values;
}

// The value's index in `words`, compared without regard to case.
template <std::size_t N>
std::optional<std::size_t> indexOfWord(const QString& value, const std::array<const char*, N>& words) {
    for (std::size_t i = 0; i < N; ++i) {
        if (value.compare(QLatin1String(words[i]), Qt::CaseInsensitive) == 0) {
            return i;
        }
    }
    return std::nullopt;
}

int baudRateFrom(const IniSection& values) {
    static constexpr std::array<const char*, 15> kRates{"110",   "300",   "600",    "1200",   "2400",
                                                        "4800",  "9600",  "14400",  "19200",  "38400",
                                                        "56000", "57600", "115200", "128000", "256000"};
    const QString value = values.value(QStringLiteral("BAUDRATE"));
    if (value.compare(QLatin1String("Custom"), Qt::CaseInsensitive) == 0) {
        bool ok = false;
        const int custom = values.value(QStringLiteral("CUSTOMBAUDRATE")).toInt(&ok);
        // A missing, non-numeric, zero or negative custom rate gives 9600.
        return ok && custom > 0 ? custom : 9600;
    }
    // Only the listed rates are accepted, so BAUDRATE=230400 gives 9600.
    if (auto index = indexOfWord(value, kRates)) {
        return QLatin1String(kRates[*index]).toInt();
    }
    return 9600;
}

void applyFlowControl(FlowSettings& flow, const QString& value) {
    static constexpr std::array<const char*, 3> kWords{"Hardware", "Software", "None"};
    switch (indexOfWord(value, kWords).value_or(kWords.size())) {
        case 0:
            flow.setHardware();
            break;
        case 1:
            flow.setSoftware();
            break;
        case 2:
            flow.setNone();
            break;
        default:  // Custom or unknown: the flow settings stay as they are
            break;
    }
}

void applySection(PortSettings& settings, const IniSection& values) {
    static constexpr std::array<const char*, 3> kStopBits{"1", "1.5", "2"};
    static constexpr std::array<StopBits, 3> kStopBitValues{StopBits::One, StopBits::OneAndHalf,
                                                            StopBits::Two};
    static constexpr std::array<const char*, 4> kDataBits{"5", "6", "7", "8"};
    static constexpr std::array<const char*, 5> kParities{"None", "Odd", "Even", "Mark", "Space"};
    static constexpr std::array<Parity, 5> kParityValues{Parity::None, Parity::Odd, Parity::Even,
                                                         Parity::Mark, Parity::Space};

    if (auto port = values.find(QStringLiteral("PORT")); port != values.end()) {
        settings.port = *port;
    }
    if (values.contains(QStringLiteral("BAUDRATE"))) {
        settings.baudRate = baudRateFrom(values);
    }
    if (auto stop = values.find(QStringLiteral("STOPBITS")); stop != values.end()) {
        // An unrecognised word such as 3 falls back to index 0, one stop bit.
        settings.stopBits = kStopBitValues[indexOfWord(*stop, kStopBits).value_or(0)];
    }
    if (auto data = values.find(QStringLiteral("DATABITS")); data != values.end()) {
        // The index plus five is the bit count: 7 is index 2, giving 7. Anything unrecognised
        // takes index 3, eight bits.
        settings.dataBits = 5 + static_cast<int>(indexOfWord(*data, kDataBits).value_or(3));
    }
    if (auto parity = values.find(QStringLiteral("PARITY")); parity != values.end()) {
        settings.parity = kParityValues[indexOfWord(*parity, kParities).value_or(0)];
    }
    if (auto flow = values.find(QStringLiteral("FLOWCONTROL")); flow != values.end()) {
        applyFlowControl(settings.flow, *flow);
    }
}

}  // namespace

// A missing path leaves the settings as they are. A path that names a directory or cannot be
// opened throws SettingsFileError with the file's error text.
void loadPortSettings(PortSettings& settings, const QString& path, const QString& section) {
    if (!QFileInfo::exists(path)) {
        return;
    }
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) {
        throw SettingsFileError("cannot read the serial port settings file " + path.toStdString() + ": " +
                                file.errorString().toStdString());
    }
    applyPortSettings(settings, file.readAll(), section);
}

void applyPortSettings(PortSettings& settings, const QByteArray& fileBytes, const QString& section) {
    applySection(settings, readSection(decodeFile(fileBytes), section));
}

QString workingDirectorySettingsFile() {
    const QString name = QStringLiteral("PORT.INI");
    const QDir directory = QDir::current();
    // When PORT.INI isn't found under that exact name, a case-insensitive scan of the directory
    // can find port.ini or Port.Ini. If none matches, the exact name is returned anyway.
    if (!directory.exists(name)) {
        const QStringList entries = directory.entryList(QDir::Files | QDir::Hidden | QDir::System);
        for (const QString& entry : entries) {
            if (entry.compare(name, Qt::CaseInsensitive) == 0) {
                return directory.filePath(entry);
            }
        }
    }
    return directory.filePath(name);
}

}  // namespace korva::serial
