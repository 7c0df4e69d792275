/*
 * Provides plain TCP and TLS byte streams behind CHttpTransport. ConnectTcp resolves a host and
 * wraps the first socket that connects; StartTls takes over such a transport and runs the
 * handshake on the same socket. Both streams keep the socket non-blocking and wait with poll, so
 * the receive time-out limits a single wait and not a whole transfer. Each also counts what it has
 * received against replyCap over its lifetime.
 */
#include "qorcst/CommonNetwork.h"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace lumivex {

namespace {

class TcpTransport final : public CHttpTransport {
public:
    // Takes ownership of fd, which must be non-blocking, as ConnectOne makes it; otherwise the
    // time-out in Wait would not bound recv and send.
    TcpTransport(int fd, const HttpConnectOptions& options) : fd_(fd), options_(options) {}
    ~TcpTransport() override { ::close(fd_); }

    int fd() const noexcept { return fd_; }

    // Waits for the socket to become readable (POLLIN) or writable.
    bool Wait(short events) const {
        pollfd p{fd_, events, 0};
        for (;;) {
            const int r = ::poll(&p, 1, options_.receiveTimeoutMs);
            // Error and hang-up events also end the wait with true; the recv or send that follows
            // reports the actual failure.
            if (r > 0) return true;
            if (r == 0) return false;
            // After an interrupting signal the wait starts again with the full time-out.
            if (errno != EINTR) return false;
        }
    }

    int Receive(void* buffer, int size) override {
        if (size <= 0) return 0;
        // Once the cap is used up, further calls fail instead of reporting an end of stream. With
        // a cap of 100 and 90 received, the next call asks for at most 10.
        if (received_ >= options_.replyCap) return -1;
        const std::size_t room = options_.replyCap - received_;
        const std::size_t want = std::min<std::size_t>(static_cast<std::size_t>(size), room);
        for (;;) {
            if (!Wait(POLLIN)) return -1;
            const ssize_t got = ::recv(fd_, buffer, want, 0);
            // Readiness from poll is only a hint, so an empty socket leads back to waiting and not
            // to an error.
            if (got < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
            if (got < 0) return -1;
            received_ += static_cast<std::size_t>(got);
            return static_cast<int>(got);
        }
    }

    bool Send(const void* data, std::size_t size) override {
        const auto* p = static_cast<const char*>(data);
        while (size > 0) {
            if (!Wait(POLLOUT)) return false;
            // MSG_NOSIGNAL turns a write to a closed connection into an error return; without it
            // SIGPIPE could end the process. send may take only part of the data, hence the loop.
            const ssize_t sent = ::send(fd_, p, size, MSG_NOSIGNAL);
            if (sent < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
            if (sent <= 0) return false;
            p += sent;
            size -= static_cast<std::size_t>(sent);
        }
        return true;
    }

private:
    int fd_;
    HttpConnectOptions options_;
    std::size_t received_ = 0;
};

int ConnectOne(const addrinfo* a, int timeoutMs) {
    // Non-blocking from the start, so that connect returns at once and poll can apply the
    // time-out.
    const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
    if (fd < 0) return -1;
    if (::connect(fd, a->ai_addr, a->ai_addrlen) == 0) return fd;
    if (errno != EINPROGRESS) {
        ::close(fd);
        return -1;
    }
    pollfd p{fd, POLLOUT, 0};
    int r;
    do r = ::poll(&p, 1, timeoutMs);
    while (r < 0 && errno == EINTR);
    int err = 0;
    socklen_t len = sizeof err;
    // A failed connect also makes the socket writable, so only SO_ERROR tells success from
    // refusal.
    if (r <= 0 || ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0 || err != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// TLS over a TCP transport, the socket kept non-blocking and every wait
// bounded by the receive time-out.
class TlsTransport final : public CHttpTransport {
public:
    TlsTransport(std::unique_ptr<TcpTransport> tcp, SSL_CTX* ctx, SSL* ssl, const HttpConnectOptions& options)
        : tcp_(std::move(tcp)), ctx_(ctx), ssl_(ssl), options_(options) {}
    // The body runs before tcp_ is destroyed, so the SSL object goes while its socket is still
    // open. SSL_set_fd does not make SSL the owner of the descriptor, which TcpTransport closes.
    ~TlsTransport() override {
        SSL_free(ssl_);
        SSL_CTX_free(ctx_);
    }

    // Drives one SSL call to completion: its result, or -1 on an error or a
    // time-out; 0 for a clean close.
    template <class Call>
    static int Drive(TcpTransport& tcp, SSL* ssl, Call call) {
        for (;;) {
            const int r = call();
            if (r > 0) return r;
            // The wait follows what SSL asks for, not the direction of the call: a read may need
            // to write first, and a write to read.
            const int e = SSL_get_error(ssl, r);
            if (e == SSL_ERROR_WANT_READ) {
                if (!tcp.Wait(POLLIN)) return -1;
            } else if (e == SSL_ERROR_WANT_WRITE) {
                if (!tcp.Wait(POLLOUT)) return -1;
            } else if (e == SSL_ERROR_ZERO_RETURN) {
                return 0;
            } else {
                // A connection dropped without the TLS closing message ends here, so a cut-off
                // reply is not mistaken for a finished one.
                return -1;
            }
        }
    }

    // The handshake, with the chain and the host name verified.
    bool Handshake() {
        if (Drive(*tcp_, ssl_, [&] { return SSL_connect(ssl_); }) <= 0) return false;
        // The verify result is also X509_V_OK when the peer sent no certificate, so its presence
        // is tested separately.
        return SSL_get0_peer_certificate(ssl_) != nullptr && SSL_get_verify_result(ssl_) == X509_V_OK;
    }

    int Receive(void* buffer, int size) override {
        if (size <= 0) return 0;
        if (received_ >= options_.replyCap) return -1;
        const std::size_t room = options_.replyCap - received_;
        const int want = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(size), room));
        const int got = Drive(*tcp_, ssl_, [&] { return SSL_read(ssl_, buffer, want); });
        // Counts decrypted bytes. SSL reads the descriptor directly, so the counter in tcp_ does
        // not move.
        if (got > 0) received_ += static_cast<std::size_t>(got);
        return got;
    }

    bool Send(const void* data, std::size_t size) override {
        const auto* p = static_cast<const char*>(data);
        while (size > 0) {
            // SSL_write takes an int, so large data goes in pieces of at most 1 MiB. The pointer
            // and length stay the same while Drive repeats the call, as SSL requires for a retried
            // write.
            const int chunk = static_cast<int>(std::min<std::size_t>(size, 1 << 20));
            const int sent = Drive(*tcp_, ssl_, [&] { return SSL_write(ssl_, p, chunk); });
            if (sent <= 0) return false;
            p += sent;
            size -= static_cast<std::size_t>(sent);
        }
        return true;
    }

private:
    std::unique_ptr<TcpTransport> tcp_;
    SSL_CTX* ctx_;
    SSL* ssl_;
    HttpConnectOptions options_;
    std::size_t received_ = 0;
};

}  // namespace

// Shows only that the process may open an IPv4 TCP socket; nothing is connected.
bool CanCreateSocket() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

std::unique_ptr<CHttpTransport> ConnectTcp(const std::string& host, int port, const HttpConnectOptions& options) {
    if (host.empty() || port <= 0 || port > 65535) return nullptr;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &list) != 0) return nullptr;
    int fd = -1;
    // Each address gets the full connect time-out: three silent addresses at 5000 ms can take 15
    // seconds. Name resolution comes on top and is not bounded by it.
    for (const addrinfo* a = list; a && fd < 0; a = a->ai_next) fd = ConnectOne(a, options.connectTimeoutMs);
    ::freeaddrinfo(list);
    if (fd < 0) return nullptr;
    return std::make_unique<TcpTransport>(fd, options);
}

std::unique_ptr<CHttpTransport> StartTls(std::unique_ptr<CHttpTransport> tcp, const std::string& host,
                                         const HttpConnectOptions& options) {
    // Accepts only a transport made by ConnectTcp. As tcp is passed by value, every failure from
    // here on also closes the connection, and the caller cannot go on in plain text.
    auto* plain = dynamic_cast<TcpTransport*>(tcp.get());
    if (!plain || host.empty()) return nullptr;
    std::unique_ptr<TcpTransport> owned(plain);
    // owned already holds the same object, so tcp has to let go or it would be deleted twice.
    tcp.release();

    SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
    if (!ctx) return nullptr;
    SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
    SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, nullptr);
    // SSL_CERT_FILE and SSL_CERT_DIR name other stores than the system's.
    if (SSL_CTX_set_default_verify_paths(ctx) != 1) {
        SSL_CTX_free(ctx);
        return nullptr;
    }
    SSL* ssl = SSL_new(ctx);
    if (!ssl) {
        SSL_CTX_free(ctx);
        return nullptr;
    }
    // An address literal is matched against the certificate's addresses and
    // sent without a server name, which may not be one.
    in6_addr probe{};
    // The buffer is large enough for either address family, and its content is not used, only
    // whether the parse succeeded.
    const bool literal =
        ::inet_pton(AF_INET, host.c_str(), &probe) == 1 || ::inet_pton(AF_INET6, host.c_str(), &probe) == 1;
    bool named = SSL_set_fd(ssl, owned->fd()) == 1;
    if (literal) {
        named = named && X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl), host.c_str()) == 1;
    } else {
        // Refuses patterns such as "w*.example.com", while "*.example.com" still matches. The
        // expected name must be set before the handshake, because it is checked together with the
        // chain.
        SSL_set_hostflags(ssl, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
        named = named && SSL_set1_host(ssl, host.c_str()) == 1 && SSL_set_tlsext_host_name(ssl, host.c_str()) == 1;
    }
    if (!named) {
        SSL_free(ssl);
        SSL_CTX_free(ctx);
        return nullptr;
    }
    // From here the transport frees ssl and ctx; until this point each early return has to do it
    // by hand.
    auto tls = std::make_unique<TlsTransport>(std::move(owned), ctx, ssl, options);
    if (!tls->Handshake()) return nullptr;
    return tls;
}

}  // namespace lumivex
