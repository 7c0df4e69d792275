#!/usr/bin/python3
"""A local server with canned replies that records every request's raw bytes.

Usage: reply_server.py CONFIG.json

CONFIG holds "replies" (one raw reply text per connection in order, the last
repeated, "{port}" replaced by the server's port; "<silent>" accepts and never answers, "<close>" closes at once),
"log" (a file that receives one JSON line per connection: the raw request
bytes as Latin-1 text), and for TLS "cert" and "key" (PEM files); with
"tunnel" the server is also the proxy: a CONNECT request, then TLS.  Binds
127.0.0.1 on a free port and prints the port on its first line.
"""
import json
import socket
import ssl
import sys
import threading
import time


def read_request(conn):
    data = b""
    conn.settimeout(5)
    try:
        while b"\r\n\r\n" not in data and len(data) < 65536:
            chunk = conn.recv(4096)
            if not chunk:
                break
            data += chunk
    except (OSError, ssl.SSLError):
        pass
    return data


def main():
    with open(sys.argv[1], encoding="utf-8") as f:
        config = json.load(f)
    replies = config["replies"]
    context = None
    if config.get("cert"):
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(config["cert"], config["key"])
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", 0))
    listener.listen(16)
    port = listener.getsockname()[1]
    # "{port}" in a reply names this server.
    replies = [r.replace("{port}", str(port)) for r in replies]
    print(port, flush=True)
    log_lock = threading.Lock()
    count = [0]

    def record(entry):
        with log_lock, open(config["log"], "a", encoding="utf-8") as log:
            log.write(json.dumps(entry) + "\n")

    def serve(conn, index):
        reply = replies[min(index, len(replies) - 1)]
        try:
            if config.get("tunnel"):
                # A proxy's tunnel: the CONNECT request in plain text, then
                # TLS to this same server.
                record({"connect": read_request(conn).decode("latin-1")})
                conn.sendall(b"HTTP/1.0 200 Connection established\r\n\r\n")
                try:
                    conn = context.wrap_socket(conn, server_side=True)
                except (OSError, ssl.SSLError) as e:
                    record({"handshake_failed": str(e)})
                    return
            elif context is not None:
                conn.settimeout(5)
                try:
                    raw = conn
                    # A client that speaks plain text shows up here: the
                    # first bytes are not a TLS record.
                    first = raw.recv(1, socket.MSG_PEEK)
                    if first and first[0] != 0x16:
                        record({"plain": read_request(raw).decode("latin-1")})
                        return
                    conn = context.wrap_socket(raw, server_side=True)
                except (OSError, ssl.SSLError) as e:
                    record({"handshake_failed": str(e)})
                    return
            if reply == "<close>":
                record({"request": ""})
                return
            request = read_request(conn)
            record({"request": request.decode("latin-1")})
            if reply == "<silent>":
                time.sleep(30)
                return
            conn.sendall(reply.encode("utf-8"))
        finally:
            try:
                conn.close()
            except OSError:
                pass

    while True:
        conn, _ = listener.accept()
        threading.Thread(target=serve, args=(conn, count[0]), daemon=True).start()
        count[0] += 1


if __name__ == "__main__":
    main()
