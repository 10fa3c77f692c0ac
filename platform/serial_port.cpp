/*
 * Wraps the descriptor calls behind the serial port, wake event, pseudo-terminal pair and
 * shared-memory block declared in the header. A reader thread polls a port together with a
 * WakeEvent through WaitPortReadable, and then drains the port with Read, whose 0 means "nothing
 * yet" and whose -1 means failure or hang-up. The rate is set through SetSerialRate, after the
 * rest of the termios setup. Each object owns its descriptor or mapping and releases it on Close
 * or destruction.
 */
#include "platform/serial_port.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform {

namespace {

// A null error pointer means the caller does not want the message.
void SetError(std::string* error, const std::string& text) {
    if (error) *error = text;
}

}  // namespace

bool SerialPort::Open(const std::string& devicePath, int baud, int dataBits, int parity, int stopBits,
                      std::string* error) {
    if (m_fd >= 0) {
        SetError(error, "port already open");
        return false;
    }
    if (baud <= 0) {
        SetError(error, "baud rate " + std::to_string(baud) + " is not a rate");
        return false;
    }
    // O_NONBLOCK makes open return without waiting for the modem lines, and later reads and writes
    // return at once instead of blocking.
    const int fd = ::open(devicePath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        SetError(error, devicePath + ": " + std::strerror(errno));
        return false;
    }
    // Every failure after the open goes through here, so the descriptor is closed and m_fd stays
    // -1.
    auto fail = [&](const char* what) {
        SetError(error, devicePath + ": " + what + ": " + std::strerror(errno));
        ::close(fd);
        return false;
    };
    // Exclusive use: a second open of the device fails (EBUSY from the
    // terminal; the lock also holds against privileged openers, whom the
    // terminal lets through).
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) return fail("in use");
    if (::ioctl(fd, TIOCEXCL) != 0) return fail("exclusive open");
    termios tio{};
    if (::tcgetattr(fd, &tio) != 0) return fail("tcgetattr");
    ::cfmakeraw(&tio);
    // cfmakeraw leaves size, parity, stop-bit and hardware flow-control bits as they were, so they
    // are cleared before the requested framing is set.
    tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
    tio.c_cflag |= CLOCAL | CREAD;
    // Any dataBits other than 5, 6 or 7 (0 or 9, say) falls back to 8.
    switch (dataBits) {
        case 5: tio.c_cflag |= CS5; break;
        case 6: tio.c_cflag |= CS6; break;
        case 7: tio.c_cflag |= CS7; break;
        default: tio.c_cflag |= CS8; break;
    }
    // parity 1 sets PARENB|PARODD (odd), parity 2 sets PARENB alone (even), and any other value
    // leaves parity off.
    if (parity == 1) tio.c_cflag |= PARENB | PARODD;
    if (parity == 2) tio.c_cflag |= PARENB;
    if (stopBits == 2) tio.c_cflag |= CSTOPB;
    tio.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
    // With VMIN and VTIME at 0, a read returns whatever is waiting, possibly nothing.
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    if (::tcsetattr(fd, TCSANOW, &tio) != 0) return fail("tcsetattr");
    // The rate is set after tcsetattr because tcsetattr writes back the speed bits read by
    // tcgetattr, which would undo a rate set before it.
    if (!SetSerialRate(fd, baud)) return fail(("baud rate " + std::to_string(baud)).c_str());
    m_fd = fd;
    return true;
}

bool SerialPort::SetBaudRate(int baud, std::string* error) {
    if (m_fd < 0) {
        SetError(error, "port not open");
        return false;
    }
    if (!SetSerialRate(m_fd, baud)) {
        SetError(error, "baud rate " + std::to_string(baud) + ": " + std::strerror(errno));
        return false;
    }
    return true;
}

void SerialPort::Close() {
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

long SerialPort::Read(void* buffer, size_t size) {
    if (m_fd < 0) return -1;
    const ssize_t n = ::read(m_fd, buffer, size);
    // A read of 0 bytes is reported as -1, a hang-up, so callers cannot mistake it for "no data".
    if (n >= 0) return n == 0 ? -1 : static_cast<long>(n);   // 0 without O_NONBLOCK data: the line hung up
    // EAGAIN (nothing waiting) and EINTR both map to 0, so the caller simply waits again.
    return (errno == EAGAIN || errno == EINTR) ? 0 : -1;
}

bool SerialPort::WriteAll(const void* data, size_t size, int timeoutMs) {
    if (m_fd < 0) return false;
    const auto* p = static_cast<const uint8_t*>(data);
    while (size > 0) {
        const ssize_t n = ::write(m_fd, p, size);
        if (n > 0) {
            p += n;
            size -= static_cast<size_t>(n);
            continue;
        }
        // A full output buffer (EAGAIN) or a write of 0 bytes waits for room; any other error ends
        // the write with part of the data possibly sent.
        if (n < 0 && errno != EAGAIN && errno != EINTR) return false;
        pollfd pfd{m_fd, POLLOUT, 0};
        // The timeout applies to each wait for room, not to the whole call, so a slow line can
        // take longer than timeoutMs in total.
        if (::poll(&pfd, 1, timeoutMs) <= 0 || (pfd.revents & (POLLERR | POLLHUP))) return false;
    }
    return true;
}

void SerialPort::Purge() {
    if (m_fd >= 0) ::tcflush(m_fd, TCIOFLUSH);
}

WakeEvent::WakeEvent() : m_fd(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

WakeEvent::~WakeEvent() {
    if (m_fd >= 0) ::close(m_fd);
}

// Each Signal adds 1 to the eventfd counter, and several signals before a Drain merge into one
// wake-up.
void WakeEvent::Signal() {
    const uint64_t one = 1;
    if (m_fd >= 0) {
        [[maybe_unused]] const ssize_t n = ::write(m_fd, &one, sizeof one);
    }
}

bool WakeEvent::Drain() {
    uint64_t value = 0;
    // One read returns the whole counter and resets it to 0. On the non-blocking descriptor, a
    // read at 0 fails, and that gives false.
    return m_fd >= 0 && ::read(m_fd, &value, sizeof value) == sizeof value && value > 0;
}

PortWait WaitPortReadable(int fd, const WakeEvent& wake, int timeoutMs) {
    pollfd pfd[2] = {{fd, POLLIN, 0}, {wake.Descriptor(), POLLIN, 0}};
    const int n = ::poll(pfd, 2, timeoutMs);
    // An interrupted poll is reported as a time-out, so the caller's loop just waits again.
    if (n < 0) return errno == EINTR ? PortWait::kTimeout : PortWait::kError;
    if (n == 0) return PortWait::kTimeout;
    // The wake event is checked first, so a stop request wins over pending data. A hang-up is
    // reported only when no data is readable, so bytes already received are still read first.
    if (pfd[1].revents & POLLIN) return PortWait::kWoken;
    if (pfd[0].revents & POLLIN) return PortWait::kReadable;
    if (pfd[0].revents & (POLLHUP | POLLERR | POLLNVAL)) return PortWait::kHangup;
    return PortWait::kTimeout;
}

bool PtyPair::Open(std::string* error) {
    // A second Open replaces the earlier master and slave.
    CloseMaster();
    const int m = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    // grantpt and unlockpt must succeed before the slave can be opened.
    if (m < 0 || ::grantpt(m) != 0 || ::unlockpt(m) != 0) {
        SetError(error, std::string("pseudo-terminal: ") + std::strerror(errno));
        if (m >= 0) ::close(m);
        return false;
    }
    char name[128];
    if (::ptsname_r(m, name, sizeof name) != 0) {
        SetError(error, std::string("ptsname: ") + std::strerror(errno));
        ::close(m);
        return false;
    }
    // The slave starts in cooked mode; the program sets raw mode when it
    // opens it, but bytes sent before that must not be echoed or changed.
    const int s = ::open(name, O_RDWR | O_NOCTTY);
    if (s >= 0) {
        termios tio{};
        if (::tcgetattr(s, &tio) == 0) {
            ::cfmakeraw(&tio);
            ::tcsetattr(s, TCSANOW, &tio);
        }
        ::close(s);
    }
    m_master = m;
    m_slavePath = name;
    return true;
}

bool PtyPair::Send(const void* data, size_t size) {
    if (m_master < 0) return false;
    const auto* p = static_cast<const uint8_t*>(data);
    while (size > 0) {
        const ssize_t n = ::write(m_master, p, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

std::string PtyPair::Receive(int timeoutMs) {
    std::string out;
    if (m_master < 0) return out;
    pollfd pfd{m_master, POLLIN, 0};
    int wait = timeoutMs;
    char buffer[512];
    // Reading stops at the first poll that times out or reports no POLLIN, such as a hang-up. For
    // example, with timeoutMs 1000, the first byte may take up to 1 s, and after that each gap of
    // more than 50 ms ends the read.
    while (::poll(&pfd, 1, wait) > 0 && (pfd.revents & POLLIN)) {
        const ssize_t n = ::read(m_master, buffer, sizeof buffer);
        if (n <= 0) break;
        out.append(buffer, static_cast<size_t>(n));
        wait = 50;   // the rest of what was written together
    }
    return out;
}

void PtyPair::CloseMaster() {
    if (m_master >= 0) {
        ::close(m_master);
        m_master = -1;
    }
}

bool SharedMemoryBlock::Open(const std::string& name, size_t size) {
    Close();
    const std::string shmName = "/" + name;
    const int fd = ::shm_open(shmName.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    struct stat st{};
    // The object is grown only when it is smaller than size and is never shrunk. If another
    // process created it larger, only the first size bytes are mapped.
    if (::fstat(fd, &st) != 0 || (static_cast<size_t>(st.st_size) < size && ::ftruncate(fd, static_cast<off_t>(size)) != 0)) {
        ::close(fd);
        return false;
    }
    void* p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    ::close(fd);
    if (p == MAP_FAILED) return false;
    m_data = static_cast<uint8_t*>(p);
    m_size = size;
    return true;
}

void SharedMemoryBlock::Close() {
    if (m_data) {
        ::munmap(m_data, m_size);
        m_data = nullptr;
        m_size = 0;
    }
}

void SharedMemoryBlock::Unlink(const std::string& name) { ::shm_unlink(("/" + name).c_str()); }

}  // namespace platform
