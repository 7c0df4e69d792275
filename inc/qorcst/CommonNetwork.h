// The program's network access: the update checker's address, whether the
// network is usable, URL encoding, and a blocking HTTP reply reader over a
// byte transport (plain TCP or TLS).
//
// Texts are UTF-8. Every transport bounds connecting and each receive by a
// time-out and caps the bytes of one reply, so that a server that accepts
// and never answers, or answers without end, only ends the exchange.
#pragma once

#include "qorcst_core/Export.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace lumivex {

class QORCST_CORE_EXPORT CCommonNetwork {
public:
    // Kind 1: the setting "UpdateCheckerUrl" of section General (its default
    // the update server's checker address), or "UpdateCheckerDebugUrl" while
    // UseDebugServer is on. Any other kind: an empty text.
    static std::string GetURL(int kind);
    // The text of IsNetworkConnected (section General) decides when it is not
    // empty; otherwise an interface that is up and running and not loopback.
    static int IsConnected();
    // Letters and digits stay, a space becomes "+", every other byte of the
    // UTF-8 text "%xx" in lower case.
    static std::string URLEncodeUTF8(const std::string& text);
    // A query value: the unreserved characters A-Z a-z 0-9 - . _ ~ stay,
    // every other byte "%XX".
    static std::string EncodeQueryValue(const std::string& text);

protected:
    static int IsServerDebugMode();
};

// A connected byte stream.
class QORCST_CORE_EXPORT CHttpTransport {
public:
    virtual ~CHttpTransport();
    // Up to size bytes: the count received, 0 when the peer closed the
    // connection, -1 on an error or a time-out.
    virtual int Receive(void* buffer, int size) = 0;
    // Sends all bytes; false when fewer went out.
    virtual bool Send(const void* data, std::size_t size) = 0;
};

struct QORCST_CORE_EXPORT HttpConnectOptions {
    int connectTimeoutMs = 5000;
    int receiveTimeoutMs = 5000;
    // Bytes one connection may deliver before receives fail.
    std::size_t replyCap = 1u << 20;
};

// A TCP connection to host:port; null when the name does not resolve or no
// address accepts in time.
QORCST_CORE_EXPORT std::unique_ptr<CHttpTransport> ConnectTcp(const std::string& host, int port,
                                                              const HttpConnectOptions& options = {});
// Whether the system gives a stream socket at all.
QORCST_CORE_EXPORT bool CanCreateSocket();
// TLS over an open connection, the peer's chain and host name verified
// against the system's trust store (OpenSSL's default paths, SSL_CERT_FILE
// naming another); null when the handshake or the verification fails.
QORCST_CORE_EXPORT std::unique_ptr<CHttpTransport> StartTls(std::unique_ptr<CHttpTransport> tcp,
                                                            const std::string& host,
                                                            const HttpConnectOptions& options = {});

// Reads an HTTP reply through its own 16384-byte buffer.
class QORCST_CORE_EXPORT CHttpSocket {
public:
    static constexpr int kBufferSize = 16384;

    CHttpSocket();
    explicit CHttpSocket(std::unique_ptr<CHttpTransport> transport);
    virtual ~CHttpSocket();

    void Attach(std::unique_ptr<CHttpTransport> transport);
    // Takes the transport back (the buffered bytes are dropped).
    std::unique_ptr<CHttpTransport> Detach();
    CHttpTransport* Transport() const noexcept { return transport_.get(); }
    void Close();

    // Sends all bytes through the transport.
    bool Send(const std::string& bytes);

    void ResetBuffer() noexcept { count_ = 0; }
    int BufferedCount() const noexcept { return count_; }

    // n bytes, fewer when the connection ends; -1 on a receive error.
    int Read(int n, std::vector<std::uint8_t>& out);
    // Everything until the connection ends.
    int ReadAll(std::vector<std::uint8_t>& out);
    // One line, its line end included. Narrow (wide 0): bytes up to a line
    // feed; wide: UTF-16 units up to the unit 10, handed out as UTF-8.
    // Returns the bytes consumed, 0 when the connection ended with nothing
    // buffered, -1 on a receive error.
    int ReadLine(std::string& line, int wide = 0);
    void FlushBuffer();

    // 0: status 200 and the end of the header block without "Location:";
    // 1: no HTTP reply, or the connection ended or failed before the end of
    //    the header block;
    // 2: a "Location:" header (its value in location), the rest read and dropped;
    // 3: another status, end of the header block without "Location:".
    int SkipHeader(std::string& location, int* contentLength);
    int GetHeader(const std::string& name, std::string& value, std::string& location);

private:
    int ReceiveMore();
    int ReadStatus(std::string& status);

    std::unique_ptr<CHttpTransport> transport_;
    std::uint8_t buffer_[kBufferSize];
    int count_ = 0;
};

}  // namespace lumivex
