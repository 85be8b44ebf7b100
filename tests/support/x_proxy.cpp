/*
 * Relays a single X client to the real server through a socket of its own, counting the client's
 * round trips and noting its MapWindow requests. The constructor claims a free display number with
 * a lock file and listens on it, then starts run on a thread. run accepts one client, connects to
 * the server's socket and copies bytes both ways. RequestReader parses the client's stream to find
 * MapWindow requests. maps_ is shared with the test thread under mutex_, and trips_ and stop_ are
 * atomics.
 */
#include "support/x_proxy.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace vestrik::test {
namespace {

int unix_socket(const std::string& path, bool listen_on)
{
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
    socklen_t size = sizeof(address);
    // For "@/tmp/.X11-unix/X600", 20 characters, the length is offsetof(sun_path) + 20: the
    // leading zero byte plus the name, with no terminating zero.
    if (path.starts_with('@')) {   // the abstract namespace: a leading zero byte, and no more than the name
        address.sun_path[0] = 0;
        size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size());
    }
    const auto* a = reinterpret_cast<const sockaddr*>(&address);
    // A backlog of 1 is enough, since only one client is accepted.
    const bool ok = listen_on ? bind(fd, a, size) == 0 && listen(fd, 1) == 0 : connect(fd, a, size) == 0;
    if (!ok) {
        close(fd);
        return -1;
    }
    return fd;
}

bool write_all(int fd, const unsigned char* data, std::size_t size)
{
    // Loops over short writes; an error or a zero-byte write gives false.
    while (size > 0) {
        const ssize_t n = write(fd, data, size);
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Follows the client's side of the protocol far enough to find its MapWindow requests.
class RequestReader {
public:
    template <class OnMap>
    void feed(const unsigned char* data, std::size_t size, OnMap on_map)
    {
        while (size > 0) {
            if (skip_ > 0) {
                const std::size_t n = std::min(skip_, size);
                skip_ -= n;
                data += n;
                size -= n;
                continue;
            }
            const std::size_t n = std::min(head_.size() - have_, size);
            std::memcpy(head_.data() + have_, data, n);
            have_ += n;
            data += n;
            size -= n;
            if (!setup_done_) {
                if (have_ < 12)
                    continue;
                // Byte 0 of the setup is 'l' for little-endian or 'B' for big-endian, and every
                // later field is read in that order.
                little_ = head_[0] == 'l';
                // Authorisation name and data lengths are padded to 4: with 18 and 16 the setup is
                // 12 + 20 + 16 = 48 bytes.
                const std::size_t name = (u16(6) + 3u) & ~3u, value = (u16(8) + 3u) & ~3u;
                setup_done_ = true;
                consumed(12 + name + value);
                continue;
            }
            if (have_ < 4)
                continue;
            // The request length counts 4-byte units: 3 means 12 bytes.
            std::size_t length = u16(2) * 4u;
            std::size_t header = 4;
            if (length == 0) {   // a big request: the length follows
                if (have_ < 8)
                    continue;
                // With BIG-REQUESTS a zero length is followed by a 32-bit length that covers the
                // whole request.
                length = u32(4) * 4u;
                header = 8;
            }
            // MapWindow is 8 bytes long, with the window id at bytes 4 to 7.
            if (head_[0] == 8 /* MapWindow */ && length == 8) {
                if (have_ < 8)
                    continue;
                on_map(static_cast<::Window>(u32(4)));
                header = 8;
            }
            // The max means a unit always consumes at least its header, even when its length field
            // is smaller.
            consumed(std::max(length, header));
        }
    }

private:
    unsigned u16(std::size_t at) const
    {
        return little_ ? head_[at] | head_[at + 1] << 8 : head_[at] << 8 | head_[at + 1];
    }
    std::uint32_t u32(std::size_t at) const
    {
        const std::uint32_t lo = u16(at), hi = u16(at + 2);
        return little_ ? lo | hi << 16 : lo << 16 | hi;
    }
    // The unit (setup or request) of `total` bytes that begins head_ is done with.
    void consumed(std::size_t total)
    {
        const std::size_t held = have_;
        have_ = 0;
        // Holding 12 bytes of a 100-byte unit leaves 88 to skip; holding 12 bytes of an 8-byte
        // unit moves the last 4 to the front.
        skip_ = total > held ? total - held : 0;
        // Bytes held past the unit's end start the next one.
        if (held > total) {
            std::memmove(head_.data(), head_.data() + total, held - total);
            have_ = held - total;
        }
    }

    // Twelve bytes hold the setup prefix, and every request field read lies in the first 8.
    std::array<unsigned char, 12> head_{};
    std::size_t have_ = 0;
    std::size_t skip_ = 0;
    bool setup_done_ = false;
    bool little_ = true;
};

}  // namespace

XProxy::XProxy(const std::string& display_name)
{
    // A display number of its own: the lock file keeps servers started meanwhile (-displayfd) off it,
    // and the socket is in the abstract namespace, where clients on Linux look first.
    for (int number = 600; number < 1000 && listener_ < 0; ++number) {
        const std::string lock = "/tmp/.X" + std::to_string(number) + "-lock";
        const int fd = open(lock.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0444);
        if (fd < 0)
            continue;
        char pid[16];
        // The lock holds the process id right-aligned in 10 characters plus a newline, 11 bytes.
        std::snprintf(pid, sizeof(pid), "%10d\n", static_cast<int>(getpid()));
        const bool written = write(fd, pid, 11) == 11;
        close(fd);
        if (written)
            listener_ = unix_socket("@/tmp/.X11-unix/X" + std::to_string(number), true);
        if (listener_ < 0) {
            // The lock is removed when no socket could be made, so the number is left free for
            // others.
            unlink(lock.c_str());
            continue;
        }
        lock_ = lock;
        display_ = ":" + std::to_string(number);
    }
    if (listener_ < 0)
        throw std::runtime_error("no display number free for the proxy");
    // ":5.0" gives "5.0", then "5", so the server is reached through the socket file
    // /tmp/.X11-unix/X5.
    const std::string number = display_name.substr(display_name.find(':') + 1);
    thread_ = std::thread(&XProxy::run, this, listener_, "/tmp/.X11-unix/X" + number.substr(0, number.find('.')));
}

XProxy::~XProxy()
{
    // run checks stop_ after each 50 ms poll, so join returns shortly after.
    stop_ = true;
    thread_.join();
    unlink(lock_.c_str());
}

std::optional<int> XProxy::round_trips_before_map(::Window window)
{
    const std::lock_guard lock(mutex_);
    // maps_ is in arrival order, so the first match is the window's first MapWindow.
    for (const auto& [mapped, trips] : maps_)
        if (mapped == window)
            return trips;
    return std::nullopt;
}

void XProxy::run(int listener, std::string server_path)
{
    int client = -1, server = -1;
    // Only one client is accepted, and the listener is closed afterwards.
    while (!stop_ && client < 0) {
        pollfd p{listener, POLLIN, 0};
        if (poll(&p, 1, 50) > 0)
            client = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    }
    close(listener);
    if (client >= 0)
        server = unix_socket(server_path, false);
    RequestReader reader;
    bool server_spoke = false;
    int trips = 0;
    std::array<unsigned char, 65536> buffer{};
    while (!stop_ && client >= 0 && server >= 0) {
        pollfd p[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
        if (poll(p, 2, 50) <= 0)
            continue;
        if (p[0].revents) {
            const ssize_t n = read(client, buffer.data(), buffer.size());
            if (n <= 0 || !write_all(server, buffer.data(), static_cast<std::size_t>(n)))
                break;
            // A trip counts when the client writes after the server has sent anything since its
            // last write: request, reply, request gives 1.
            if (server_spoke)
                trips_ = ++trips;
            server_spoke = false;
            // A MapWindow records the count including any trip this same read started.
            reader.feed(buffer.data(), static_cast<std::size_t>(n), [&](::Window window) {
                const std::lock_guard lock(mutex_);
                maps_.emplace_back(window, trips);
            });
        }
        if (p[1].revents) {
            const ssize_t n = read(server, buffer.data(), buffer.size());
            if (n <= 0 || !write_all(client, buffer.data(), static_cast<std::size_t>(n)))
                break;
            // Events count too, not just replies.
            server_spoke = true;
        }
    }
    if (client >= 0)
        close(client);
    if (server >= 0)
        close(server);
}

}  // namespace vestrik::test
