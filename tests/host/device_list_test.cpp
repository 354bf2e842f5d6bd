/*
 * Checks how adb's device listing is reduced to the serials of devices that are ready for use.
 * Each table case gives the listing and the serials expected from it, in the order they are
 * listed. Together the cases show the rules: only lines after the "List of devices attached"
 * header count, the state must be exactly "device", and a zero byte ends the text. They also show
 * that the serial is trimmed and may hold blanks or tabs.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/device_list.h"

namespace {

using namespace std::string_literals;

// The listing is a std::string so that a case built with the s suffix can carry an embedded zero
// byte; serials is the expected result, in the order of the listing.
struct ListCase {
  const char* name;
  std::string list;
  TextList serials;
};

class ParseDeviceListTest : public ::testing::TestWithParam<ListCase> {};

// Comparing whole lists means a device that is not ready must be left out entirely, not merged
// into its neighbour.
TEST_P(ParseDeviceListTest, GivesTheSerialsOfReadyDevices) {
  EXPECT_EQ(ParseDeviceList(GetParam().list), GetParam().serials);
}

// The lines adb prints when it has to start its server first. They come before the header, and the
// cases check that they add nothing.
const std::string kDaemonStart =
    "* daemon not running; starting now at tcp:5037\n* daemon started successfully\n";

// A line counts only when its state field is exactly "device": "Device", "devices" and "device x"
// do not. With tabs, the last tab splits the serial from the state. The long form, padded with
// blanks and followed by more fields, still gives its serial.
INSTANTIATE_TEST_SUITE_P(
    Table, ParseDeviceListTest,
    ::testing::Values(
        // As adb prints them.
        ListCase{"NoDeviceLf", "List of devices attached\n\n", {}},
        ListCase{"NoDeviceCrlfWithBlank", "List of devices attached \r\n\r\n", {}},
        ListCase{"OneCrlf", "List of devices attached\r\nAB12\tdevice\r\n\r\n", {"AB12"}},
        ListCase{"OneWithBlankAfterHeader",
                 "List of devices attached \r\nAB12\tdevice\r\n\r\n",
                 {"AB12"}},
        ListCase{
            "TwoLf", "List of devices attached\nAB12\tdevice\nCD34\tdevice\n\n", {"AB12", "CD34"}},
        ListCase{
            "Emulator", "List of devices attached\nemulator-5554\tdevice\n\n", {"emulator-5554"}},
        ListCase{"UnauthorizedIsNotGluedOntoTheNext",
                 "List of devices attached\r\nAB12\tunauthorized\r\nCD34\tdevice\r\n\r\n",
                 {"CD34"}},
        ListCase{
            "OfflineLast", "List of devices attached\nAB12\tdevice\nCD34\toffline\n\n", {"AB12"}},
        ListCase{"OnlyNotReady",
                 "List of devices attached\nAB12\toffline\nCD34\tunauthorized\nEF56\trecovery\n\n",
                 {}},
        ListCase{"DaemonLinesBeforeHeader",
                 kDaemonStart + "List of devices attached\nAB12\tdevice\n\n",
                 {"AB12"}},
        ListCase{
            "LongForm",
            "List of devices attached\n"
            "AB12                   device usb:1-1 product:p model:M device:d transport_id:1\n\n",
            {"AB12"}},
        // Edges of the format.
        ListCase{"SerialContainingDevice",
                 "List of devices attached\nxdevicey\tdevice\n\n",
                 {"xdevicey"}},
        ListCase{"SerialNamedDevice", "List of devices attached\ndevice\tdevice\n\n", {"device"}},
        ListCase{"StateCaseMatters", "List of devices attached\nAB12\tDevice\n\n", {}},
        ListCase{"StateMustBeTheWholeField", "List of devices attached\nAB12\tdevices\n\n", {}},
        ListCase{"LineWithoutState", "List of devices attached\ndevice\n\n", {}},
        // Wireless debugging names hold blanks; adb puts a tab before the state.
        ListCase{"SerialWithBlanks",
                 "List of devices attached\r\n"
                 "adb-XXXX (2)._adb-tls-connect._tcp\tdevice\r\n"
                 "adb-YYYY (3)._adb-tls-connect._tcp\toffline\r\n"
                 "CD34\tdevice\r\n\r\n",
                 {"adb-XXXX (2)._adb-tls-connect._tcp", "CD34"}},
        ListCase{"SerialIsTrimmedAndTheLastTabCounts",
                 "List of devices attached\n a b \tdevice\nx\ty\tdevice\nz\tdevice x\n\n",
                 {"a b", "x\ty"}},
        ListCase{"EmptySerialIsPassedOver", "List of devices attached\n \tdevice\n\n", {}},
        ListCase{"NoFinalLineEnd", "List of devices attached\nAB12\tdevice", {"AB12"}},
        ListCase{"DeviceLineBeforeHeaderIgnored",
                 "AB12\tdevice\nList of devices attached\nCD34\tdevice\n",
                 {"CD34"}},
        ListCase{"NoHeader", "AB12\tdevice\nCD34\tdevice\n", {}},
        ListCase{"ZeroByteEndsTheText",
                 "List of devices attached\nAB12\tdevice\n\0CD34\tdevice\n"s,
                 {"AB12"}},
        ListCase{"Empty", "", {}}),
    [](const ::testing::TestParamInfo<ListCase>& info) { return info.param.name; });

}  // namespace
