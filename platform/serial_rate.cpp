// Serial rates through termios2: the kernel takes any rate in baud with
// BOTHER, not only those with a B<rate> constant (a receiver set to 14400,
// 56000, 128000 or 256000 has none). A rate that has a constant is still
// set by its constant, so that readers of the classic termios (cfgetospeed)
// see it as before. <asm/termbits.h> defines its own struct termios and flag
// names that clash with <termios.h>, so this file includes no other
// terminal header.
#include <asm/termbits.h>
#include <sys/ioctl.h>

#include <cerrno>
#include <cstdint>

#include "platform/serial_port.h"

namespace platform {

namespace {

struct RateConstant {
    int baud;
    tcflag_t constant;
};

constexpr RateConstant kRateConstants[] = {
    {50, B50},         {75, B75},         {110, B110},       {134, B134},       {150, B150},
    {200, B200},       {300, B300},       {600, B600},       {1200, B1200},     {1800, B1800},
    {2400, B2400},     {4800, B4800},     {9600, B9600},     {19200, B19200},   {38400, B38400},
    {57600, B57600},   {115200, B115200}, {230400, B230400}, {460800, B460800}, {500000, B500000},
    {576000, B576000}, {921600, B921600}, {1000000, B1000000},
};

tcflag_t RateBits(int baud) {
    for (const RateConstant& r : kRateConstants) {
        if (r.baud == baud) return r.constant;
    }
    return BOTHER;
}

// What a device keeps may differ a little from what was asked (a divisor
// of its clock); a UART still talks to its peer within about 3 %.
bool WithinTolerance(uint32_t kept, uint32_t wanted) {
    const uint64_t diff = kept > wanted ? kept - wanted : wanted - kept;
    return diff * 100 <= static_cast<uint64_t>(wanted) * 3;
}

}  // namespace

bool SetSerialRate(int fd, int baud) {
    if (fd < 0 || baud <= 0) {
        errno = EINVAL;
        return false;
    }
    termios2 tio{};
    if (::ioctl(fd, TCGETS2, &tio) != 0) return false;
    tio.c_cflag &= ~static_cast<tcflag_t>(CBAUD | (CBAUD << IBSHIFT));
    // No input rate of its own (B0 there): the input runs at the output rate.
    tio.c_cflag |= RateBits(baud);
    tio.c_ispeed = static_cast<speed_t>(baud);
    tio.c_ospeed = static_cast<speed_t>(baud);
    if (::ioctl(fd, TCSETS2, &tio) != 0) return false;
    // A driver that cannot run the rate falls back to another one without
    // an error; that is a refusal too.
    termios2 kept{};
    if (::ioctl(fd, TCGETS2, &kept) != 0) return false;
    if (!WithinTolerance(kept.c_ospeed, static_cast<uint32_t>(baud)) ||
        !WithinTolerance(kept.c_ispeed, static_cast<uint32_t>(baud))) {
        errno = EINVAL;
        return false;
    }
    return true;
}

int ReadSerialRate(int fd) {
    termios2 tio{};
    if (fd < 0 || ::ioctl(fd, TCGETS2, &tio) != 0) return -1;
    return static_cast<int>(tio.c_ospeed);
}

}  // namespace platform
