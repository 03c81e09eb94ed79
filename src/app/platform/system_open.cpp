// Documents opened from the system: the per-user socket. Its folder is the runtime folder of the session (owned by the user,
// closed to others), the socket file itself is made 0600, and every connection's peer is
// checked to be this user, so no other account can hand documents or links over.
#include <fcntl.h>
#include <pthread.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "app/platform/platform.h"

namespace quillery::platform {

namespace fs = std::filesystem;

namespace {

constexpr char ack = '1';
constexpr int exchange_timeout_ms = 2000;
// Larger than any message a start sends (the reader refuses what it cannot hold).
constexpr std::size_t max_message_bytes = 64 * 1024;

bool fill_address(const fs::path& path, sockaddr_un& address) {
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    const std::string text = path.string();
    if (text.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
    return true;
}

bool peer_is_us(int fd) {
    ucred cred{};
    socklen_t len = sizeof cred;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return false;
    return cred.uid == ::getuid();
}

// Waits for the descriptor to be ready; false on timeout or error.
bool wait_ready(int fd, short events, int timeout_ms) {
    pollfd p{fd, events, 0};
    for (;;) {
        const int n = ::poll(&p, 1, timeout_ms);
        if (n > 0) return true;
        if (n == 0 || errno != EINTR) return false;
    }
}

bool write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        if (!wait_ready(fd, POLLOUT, exchange_timeout_ms)) return false;
        const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Reads until the peer shuts its sending side, at most `limit` bytes (one more means too
// long); none on timeout or error.
std::optional<std::string> read_all(int fd, std::size_t limit) {
    std::string out;
    char buffer[4096];
    for (;;) {
        if (!wait_ready(fd, POLLIN, exchange_timeout_ms)) return std::nullopt;
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            return std::nullopt;
        }
        if (n == 0) return out;
        out.append(buffer, static_cast<std::size_t>(n));
        if (out.size() > limit) return std::nullopt;
    }
}

int connect_to(const fs::path& path) {
    sockaddr_un address;
    if (!fill_address(path, address)) return -1;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

std::string display_suffix() {
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') display = std::getenv("WAYLAND_DISPLAY");
    if (display == nullptr) return {};
    std::string out;
    for (const char* c = display; *c; ++c)
        if ((*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9') || *c == '.') out += *c;
    return out;
}

}  // namespace

std::optional<fs::path> document_socket_path() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime == nullptr || runtime[0] != '/') return std::nullopt;
    struct stat st{};
    if (::stat(runtime, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid() || (st.st_mode & 077) != 0)
        return std::nullopt;
    const std::string suffix = display_suffix();
    return fs::path(runtime) / (suffix.empty() ? std::string("quillery.sock") : "quillery-" + suffix + ".sock");
}

bool hand_over_documents(std::string_view message) {
    const auto path = document_socket_path();
    if (!path) return false;
    const int fd = connect_to(*path);
    if (fd < 0) return false;
    bool ok = peer_is_us(fd) && write_all(fd, message) && ::shutdown(fd, SHUT_WR) == 0;
    if (ok) {
        const auto reply = read_all(fd, 16);
        ok = reply && *reply == std::string(1, ack);
    }
    ::close(fd);
    return ok;
}

struct DocumentListener::Impl {
    int listen_fd = -1;
    int stop_pipe[2] = {-1, -1};
    fs::path path;
    dev_t device = 0;
    ino_t inode = 0;
    std::function<bool(std::string_view)> receive;
    std::thread thread;

    void serve_one(int fd) {
        if (peer_is_us(fd)) {
            // An empty exchange is another start looking whether someone listens.
            if (auto message = read_all(fd, max_message_bytes); message && !message->empty() && receive(*message))
                (void)write_all(fd, std::string_view(&ack, 1));
        }
        ::close(fd);
    }

    void run() {
        pollfd fds[2] = {{listen_fd, POLLIN, 0}, {stop_pipe[0], POLLIN, 0}};
        for (;;) {
            fds[0].revents = fds[1].revents = 0;
            if (::poll(fds, 2, -1) < 0) {
                if (errno == EINTR) continue;
                return;
            }
            if (fds[1].revents != 0) return;
            if (fds[0].revents == 0) continue;
            const int fd = ::accept4(listen_fd, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd >= 0) serve_one(fd);
        }
    }
};

DocumentListener::DocumentListener(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

DocumentListener::~DocumentListener() {
    if (!impl_) return;
    const char stop = 's';
    (void)!::write(impl_->stop_pipe[1], &stop, 1);
    if (impl_->thread.joinable()) impl_->thread.join();
    ::close(impl_->listen_fd);
    ::close(impl_->stop_pipe[0]);
    ::close(impl_->stop_pipe[1]);
    // Remove the socket file only while it is still the one this run made.
    struct stat st{};
    if (::lstat(impl_->path.c_str(), &st) == 0 && st.st_dev == impl_->device && st.st_ino == impl_->inode)
        ::unlink(impl_->path.c_str());
}

std::unique_ptr<DocumentListener> listen_for_documents(std::function<bool(std::string_view)> receive) {
    const auto path = document_socket_path();
    if (!path) return nullptr;
    sockaddr_un address;
    if (!fill_address(*path, address)) return nullptr;
    struct stat st{};
    if (::lstat(path->c_str(), &st) == 0) {
        // Another instance answers: it keeps the socket.
        if (const int fd = connect_to(*path); fd >= 0) {
            ::close(fd);
            return nullptr;
        }
        // Only a stale socket of ours is replaced, never another kind of file.
        if (!S_ISSOCK(st.st_mode) || st.st_uid != ::getuid()) return nullptr;
        ::unlink(path->c_str());
    }
    auto impl = std::make_unique<DocumentListener::Impl>();
    impl->listen_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (impl->listen_fd < 0) return nullptr;
    const mode_t old_mask = ::umask(077);
    const int bound = ::bind(impl->listen_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    ::umask(old_mask);
    if (bound != 0 || ::listen(impl->listen_fd, 8) != 0 || ::pipe2(impl->stop_pipe, O_CLOEXEC) != 0) {
        ::close(impl->listen_fd);
        return nullptr;
    }
    if (::lstat(path->c_str(), &st) == 0) {
        impl->device = st.st_dev;
        impl->inode = st.st_ino;
    }
    impl->path = *path;
    impl->receive = std::move(receive);
    DocumentListener::Impl* raw = impl.get();
    impl->thread = std::thread([raw] {
        pthread_setname_np(pthread_self(), "quillery-open");
        raw->run();
    });
    return std::make_unique<DocumentListener>(std::move(impl));
}

}  // namespace quillery::platform
