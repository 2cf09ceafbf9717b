#!/usr/bin/env python3
"""The product's web server for the launcher, on port 80 of loopback addresses, and (when the test
cluster is not on the launcher's fixed database port) a relay from that port to the cluster.

  launcher-site.py --root DIR --address A [--address B ...] [--relay ADDRESS:PORT:TARGET_PORT]
                   [--piece-delay SECONDS]

  GET /tervane/<name>   the file DIR/<name> with its length, sent in 16 pieces with a pause
                        between them (so a client sees its progress move);
                        when DIR/<name>.cut exists: announces the whole length, sends half and
                        closes the connection;
                        when DIR/<name>.stall exists: announces the whole length, sends the first
                        piece and then nothing, until the client goes (at most 10 minutes);
                        when DIR/<name>.nolength exists: sends no length (the pieces as
                        above, then closes the connection);
                        when DIR/<name>.gate exists: sends a piece only once the number that
                        file holds has reached the piece's (counted from 1): the client's test
                        raises it as it sees the pieces arrive, so that each arrives alone; a
                        gate left shut for a minute closes the connection;
                        a missing file: 404.
  anything else         404

Every request is logged on the standard output as "<client> "<request line>" <status> <size>".
"""
import argparse
import http.server
import os
import socket
import socketserver
import sys
import threading
import time

args = None


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, format, *arguments):
        print("%s %s" % (self.address_string(), format % arguments), flush=True)

    def not_found(self):
        body = b"not found"
        self.send_response(404, "Not Found")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        prefix = "/tervane/"
        name = self.path[len(prefix):] if self.path.startswith(prefix) else ""
        if not name or "/" in name or "\\" in name or name.startswith("."):
            return self.not_found()
        path = os.path.join(args.root, name)
        if not os.path.isfile(path):
            return self.not_found()
        with open(path, "rb") as f:
            body = f.read()
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        if os.path.exists(path + ".nolength"):
            # The body ends where the connection does.
            self.send_header("Connection", "close")
            self.close_connection = True
        else:
            self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if os.path.exists(path + ".cut"):
            self.wfile.write(body[:len(body) // 2])
            self.wfile.flush()
            self.close_connection = True
            return
        step = max(1, (len(body) + 15) // 16)
        if os.path.exists(path + ".stall"):
            self.wfile.write(body[:step])
            self.wfile.flush()
            self.connection.settimeout(600)
            try:
                while self.connection.recv(65536):
                    pass
            except OSError:
                pass
            self.close_connection = True
            return
        gate = path + ".gate"
        gated = os.path.exists(gate)
        for number, start in enumerate(range(0, len(body), step), 1):
            if gated and not opened(gate, number):
                self.close_connection = True
                return
            self.wfile.write(body[start:start + step])
            self.wfile.flush()
            if not gated:
                time.sleep(args.piece_delay)


def opened(gate, number):
    """Waits until the gate file holds at least `number`; false after a minute."""
    end = time.monotonic() + 60
    while time.monotonic() < end:
        try:
            with open(gate) as f:
                if int(f.read().strip() or 0) >= number:
                    return True
        except (OSError, ValueError):
            pass
        time.sleep(0.005)
    return False


class WebServer(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True


def pump(source, sink):
    try:
        while True:
            data = source.recv(65536)
            if not data:
                break
            sink.sendall(data)
    except OSError:
        pass
    finally:
        for s in (source, sink):
            try:
                s.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass


def relay(listener, target_port):
    while True:
        client, _ = listener.accept()
        try:
            server = socket.create_connection(("127.0.0.1", target_port), timeout=5)
            server.settimeout(None)
        except OSError:
            client.close()
            continue
        threading.Thread(target=pump, args=(client, server), daemon=True).start()
        threading.Thread(target=pump, args=(server, client), daemon=True).start()


def main():
    global args
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    parser.add_argument("--address", action="append", required=True)
    parser.add_argument("--port", type=int, default=80)
    parser.add_argument("--relay", action="append", default=[])
    parser.add_argument("--piece-delay", type=float, default=0.02)
    args = parser.parse_args()
    servers = []
    for address in args.address:
        try:
            servers.append(WebServer((address, args.port), Handler))
        except PermissionError:
            sys.exit("launcher-site: binding port %d needs root, or the setting "
                     "net.ipv4.ip_unprivileged_port_start=%d (sysctl)" % (args.port, args.port))
        except OSError as error:
            sys.exit("launcher-site: cannot listen on %s:%d: %s" % (address, args.port, error))
    for forwarding in args.relay:
        address, port, target = forwarding.split(":")
        listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        try:
            listener.bind((address, int(port)))
        except OSError as error:
            sys.exit("launcher-site: cannot listen on %s:%s: %s" % (address, port, error))
        listener.listen(16)
        threading.Thread(target=relay, args=(listener, int(target)), daemon=True).start()
    for server in servers[1:]:
        threading.Thread(target=server.serve_forever, daemon=True).start()
    print("launcher-site: ready", flush=True)
    servers[0].serve_forever()


if __name__ == "__main__":
    main()
