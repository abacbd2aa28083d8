// Arbitrary bytes as the PORT.INI of a terminal: every file gives settings the port can take.
#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "korva/serial/port_settings.h"

namespace {

void check(bool ok) {
    if (!ok)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    korva::serial::PortSettings settings;
    korva::serial::applyPortSettings(settings, bytes, QStringLiteral("ComPort2"));
    check(settings.baudRate > 0);
    check(settings.dataBits >= 5 && settings.dataBits <= 8);

    // Reading the same file again changes nothing: the first occurrence of a key counts.
    korva::serial::PortSettings again = settings;
    korva::serial::applyPortSettings(again, bytes, QStringLiteral("comport2"));
    check(again == settings);
    return 0;
}
