// How port names become devices.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QtGlobal>

#include "korva/serial/device_names.h"

namespace korva::serial {
namespace {

// Keeps the workstation's own settings file and mappings out of the way.
class DeviceNames : public ::testing::Test {
protected:
    // SetUp points XDG_CONFIG_HOME at a fresh empty folder and clears the three mapping variables,
    // so nothing already set in the shell can change a result; the old XDG_CONFIG_HOME is kept for
    // TearDown.
    void SetUp() override {
        ASSERT_TRUE(config_.isValid());
        savedConfig_ = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", config_.path().toLocal8Bit());
        for (const char* name : {"KORVA_SERIAL_COM1", "KORVA_SERIAL_COM2", "KORVA_SERIAL_TTYUSB0"}) {
            qunsetenv(name);
        }
    }
    // TearDown removes the mappings that ASettingMapsTheNameFirst sets and puts back the
    // XDG_CONFIG_HOME that SetUp saved.
    void TearDown() override {
        qunsetenv("KORVA_SERIAL_COM2");
        qunsetenv("KORVA_SERIAL_TTYUSB0");
        qputenv("XDG_CONFIG_HOME", savedConfig_);
    }

    QTemporaryDir config_;
    QByteArray savedConfig_;
};

// Kinds come in a fixed order (ttyS, ttyUSB, ttyACM, rfcomm, ttyAMA), and within a kind the number
// counts as a number: ttyUSB2 comes before ttyUSB10, though "10" sorts first as text.
TEST_F(DeviceNames, SystemDevicesInKindAndNumberOrder) {
    const QStringList found{"/dev/ttyACM0", "/dev/ttyUSB10", "/dev/ttyS1",  "/dev/rfcomm0",
                            "/dev/ttyUSB2", "/dev/ttyS0",    "/dev/ttyS10", "/dev/ttyAMA0"};
    const QStringList expected{"/dev/ttyS0",    "/dev/ttyS1",   "/dev/ttyS10",  "/dev/ttyUSB2",
                               "/dev/ttyUSB10", "/dev/ttyACM0", "/dev/rfcomm0", "/dev/ttyAMA0"};
    EXPECT_EQ(sortSerialDevices(found), expected);
}

TEST_F(DeviceNames, PortNamesToDevices) {
    const QStringList devices{"/dev/ttyS0", "/dev/ttyUSB0"};
    struct Case {
        const char* name;
        std::optional<QString> device;
    };
    // COMn picks entry n of the device list counting from 1, so COM1 gives /dev/ttyS0 and COM2
    // gives /dev/ttyUSB0. Case and outer blanks are ignored. COM3 is past the two devices and
    // gives nothing. COM0 has no entry and comes back unchanged, as do paths and bare names.
    const Case cases[] = {
        {"COM1", QStringLiteral("/dev/ttyS0")},
        {"com2", QStringLiteral("/dev/ttyUSB0")},
        {" COM2 ", QStringLiteral("/dev/ttyUSB0")},
        {"COM3", std::nullopt},
        {"COM0", QStringLiteral("COM0")},
        {"/dev/serial/by-path/leitor", QStringLiteral("/dev/serial/by-path/leitor")},
        {"ttyUSB0", QStringLiteral("ttyUSB0")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(resolveSerialDevice(QString::fromLatin1(c.name), devices), c.device);
    }
}

// A KORVA_SERIAL_ variable named after the upper-cased port name wins over the list: "com2" reads
// KORVA_SERIAL_COM2 and "ttyUSB0" reads KORVA_SERIAL_TTYUSB0. COM1 has no variable, so it still
// falls back to the list.
TEST_F(DeviceNames, ASettingMapsTheNameFirst) {
    const QStringList devices{"/dev/ttyS0"};
    qputenv("KORVA_SERIAL_COM2", "/dev/ttyACM7");
    qputenv("KORVA_SERIAL_TTYUSB0", "/dev/serial/by-id/reader");
    EXPECT_EQ(resolveSerialDevice(QStringLiteral("com2"), devices), QStringLiteral("/dev/ttyACM7"));
    EXPECT_EQ(resolveSerialDevice(QStringLiteral("ttyUSB0"), devices),
              QStringLiteral("/dev/serial/by-id/reader"));
    EXPECT_EQ(resolveSerialDevice(QStringLiteral("COM1"), devices), QStringLiteral("/dev/ttyS0"));
}

}  // namespace
}  // namespace korva::serial
