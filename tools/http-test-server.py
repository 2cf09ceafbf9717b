#!/usr/bin/env python3
"""HTTP server on loopback for the tests of the HTTP client. Started by tools/services.

  /data/<n>       n bytes of the test pattern (byte i = (i * 7 + i // 251) & 0xFF), with a length
  /chunked/<n>    the same bytes, chunked (no length), in pieces of 4000 bytes
  /slow/<n>       the same bytes with a length, in 16 pieces with a 40 ms pause between them
  /halfway/<n>    announces n bytes, sends half of them and closes the connection
  /counter        "version <k>" with k counting the requests, cacheable for an hour
  /headers        the request's User-Agent and Accept header lines, in the order received
  anything else   404
"""
import http.server
import socketserver
import sys
import threading
import time

counter = 0
counter_lock = threading.Lock()


_pattern = b""


def pattern(n):
    global _pattern
    if len(_pattern) < n:
        _pattern = bytes(((i * 7 + i // 251) & 0xFF) for i in range(max(n, 2 * len(_pattern))))
    return _pattern[:n]


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def send_body(self, body, extra=()):
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        self.send_header("Content-Length", str(len(body)))
        for name, value in extra:
            self.send_header(name, value)
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        global counter
        parts = self.path.strip("/").split("/")
        try:
            size = int(parts[1]) if len(parts) > 1 else 0
        except ValueError:
            size = -1
        kind = parts[0]
        if kind == "data" and size >= 0:
            self.send_body(pattern(size))
        elif kind == "chunked" and size >= 0:
            body = pattern(size)
            self.send_response(200)
            self.send_header("Content-Type", "application/octet-stream")
            self.send_header("Transfer-Encoding", "chunked")
            self.end_headers()
            for start in range(0, len(body), 4000):
                piece = body[start:start + 4000]
                self.wfile.write(b"%x\r\n%s\r\n" % (len(piece), piece))
            self.wfile.write(b"0\r\n\r\n")
        elif kind == "slow" and size >= 0:
            body = pattern(size)
            self.send_response(200)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            step = max(1, len(body) // 16)
            for start in range(0, len(body), step):
                self.wfile.write(body[start:start + step])
                self.wfile.flush()
                time.sleep(0.04)
        elif kind == "halfway" and size > 0:
            self.send_response(200)
            self.send_header("Content-Length", str(size))
            self.end_headers()
            self.wfile.write(pattern(size // 2))
            self.wfile.flush()
            self.close_connection = True
        elif kind == "headers":
            lines = ["%s: %s\r\n" % item for item in self.headers.items()
                     if item[0].lower() in ("user-agent", "accept")]
            self.send_body("".join(lines).encode("latin-1"))
        elif kind == "counter":
            with counter_lock:
                counter += 1
                value = counter
            self.send_body(b"version %d" % value,
                           [("Cache-Control", "public, max-age=3600"),
                            ("Last-Modified", "Mon, 01 Jan 2024 00:00:00 GMT")])
        else:
            body = b"not found"
            self.send_response(404, "Not Found")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True


if __name__ == "__main__":
    port = int(sys.argv[1]) if len(sys.argv) > 1 else 5580
    Server(("127.0.0.1", port), Handler).serve_forever()
