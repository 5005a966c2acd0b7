#!/usr/bin/python3
"""HTTP(S) server for the tests of the HTTP clients, on 127.0.0.1.

It listens on a port chosen at start, prints that port on its first line of
output, and serves until it is stopped (by its PID) or until --lifetime
seconds have passed. With --cert/--key it speaks TLS; with --client-ca it
requires a client certificate issued by that CA. Each connection is served on
its own thread; the TLS handshake happens there too.

Paths (query parameters in brackets):
  /echo                  200; the body describes the request: "METHOD m",
                         "PATH p", "SUBJECT s" (the client certificate's
                         subject, "-" without one), one "HEADER name: value"
                         per header line in the order received, "BODY n"
                         (its size) and, after a line "--", the body itself
  /redirect[code,to]     answers code (default 302) with "Location: to"
  /chain[n,code]         n redirects (relative, "chain?n=n-1") then /echo
  /delay[ms]             waits ms milliseconds, then 200 "ok"; a client that
                         goes away meanwhile is written to the --log file as
                         "dropped /delay"
  /status[code,body]     answers code with the body
  /size[n]               200 with n bytes ("0123456789" repeated)
  /content[type,body]    200 with that Content-Type and body (percent-decoded
                         to bytes, so any byte can be sent)
  /pfx                   200 with the file --pfx (404 without one)
"""

import argparse
import http.server
import os
import select
import socket
import socketserver
import ssl
import sys
import threading
import time
import urllib.parse


def log_line(path, text):
    if path:
        with open(path, "a") as f:
            f.write(text + "\n")


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, fmt, *args):
        log_line(self.server.args.log, "request " + (fmt % args))

    def subject(self):
        conn = self.connection
        if isinstance(conn, ssl.SSLSocket):
            cert = conn.getpeercert()
            if cert:
                parts = []
                for rdn in cert.get("subject", ()):
                    for k, v in rdn:
                        parts.append("%s=%s" % (k, v))
                return ", ".join(parts)
        return "-"

    def reply(self, code, body=b"", headers=()):
        self.send_response(code)
        for k, v in headers:
            self.send_header(k, v)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(body)

    def handle_any(self):
        parsed = urllib.parse.urlsplit(self.path)
        q = urllib.parse.parse_qs(parsed.query, keep_blank_values=True, encoding="latin-1")
        arg = lambda k, d="": q.get(k, [d])[0]
        length = int(self.headers.get("Content-Length", "0") or "0")
        body = self.rfile.read(length) if length else b""
        log_line(self.server.args.log, "%s %s" % (self.command, self.path))
        path = parsed.path
        if path == "/echo":
            lines = ["METHOD " + self.command, "PATH " + self.path, "SUBJECT " + self.subject()]
            for k, v in self.headers.items():
                lines.append("HEADER %s: %s" % (k, v))
            lines.append("BODY %d" % len(body))
            lines.append("--")
            out = ("\n".join(lines) + "\n").encode("utf-8") + body
            self.reply(200, out, [("Content-Type", "text/plain; charset=utf-8")])
        elif path == "/redirect":
            self.reply(int(arg("code", "302")), b"", [("Location", arg("to"))])
        elif path == "/chain":
            n = int(arg("n", "0"))
            code = arg("code", "302")
            if n <= 0:
                self.path = "/echo"
                return self.handle_echo_again(body)
            self.reply(int(code), b"", [("Location", "chain?n=%d&code=%s" % (n - 1, code))])
        elif path == "/delay":
            end = time.time() + int(arg("ms", "1000")) / 1000.0
            while time.time() < end:
                r, _, _ = select.select([self.connection], [], [], 0.05)
                if r:
                    try:
                        if isinstance(self.connection, ssl.SSLSocket):
                            data = self.connection.recv(1)
                        else:
                            data = self.connection.recv(1, socket.MSG_PEEK)
                    except (ssl.SSLWantReadError,):
                        continue
                    except OSError:
                        data = b""
                    if not data:
                        log_line(self.server.args.log, "dropped /delay")
                        self.close_connection = True
                        return
            self.reply(200, b"ok", [("Content-Type", "text/plain")])
        elif path == "/status":
            self.reply(int(arg("code", "200")), arg("body").encode("latin-1"),
                       [("Content-Type", "text/plain")])
        elif path == "/size":
            n = int(arg("n", "0"))
            data = (b"0123456789" * (n // 10 + 1))[:n]
            self.reply(200, data, [("Content-Type", "application/octet-stream")])
        elif path == "/content":
            data = urllib.parse.unquote_to_bytes(
                urllib.parse.parse_qs(parsed.query, keep_blank_values=True, encoding="latin-1")
                .get("body", [""])[0].encode("latin-1"))
            self.reply(200, data, [("Content-Type", arg("type", "text/plain"))])
        elif path == "/pfx":
            if self.server.args.pfx and os.path.exists(self.server.args.pfx):
                with open(self.server.args.pfx, "rb") as f:
                    self.reply(200, f.read(), [("Content-Type", "application/x-pkcs12")])
            else:
                self.reply(404, b"sem pfx")
        else:
            self.reply(404, b"not found")

    def handle_echo_again(self, body):
        lines = ["METHOD " + self.command, "PATH " + self.path, "SUBJECT " + self.subject()]
        for k, v in self.headers.items():
            lines.append("HEADER %s: %s" % (k, v))
        lines.append("BODY %d" % len(body))
        lines.append("--")
        self.reply(200, ("\n".join(lines) + "\n").encode("utf-8") + body)

    do_GET = do_POST = do_PUT = do_DELETE = do_HEAD = handle_any


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True
    context = None

    def finish_request(self, request, client_address):
        if self.context is not None:
            try:
                request.settimeout(10)
                request = self.context.wrap_socket(request, server_side=True)
                request.settimeout(None)
            except (ssl.SSLError, OSError) as e:
                log_line(self.args.log, "handshake failed: %s" % e)
                try:
                    request.close()
                except OSError:
                    pass
                return
        try:
            self.RequestHandlerClass(request, client_address, self)
        except (ssl.SSLError, OSError) as e:
            log_line(self.args.log, "connection error: %s" % e)


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--cert")
    p.add_argument("--key")
    p.add_argument("--client-ca")
    p.add_argument("--pfx")
    p.add_argument("--log")
    p.add_argument("--lifetime", type=float, default=120)
    args = p.parse_args()

    server = Server(("127.0.0.1", 0), Handler)
    server.args = args
    if args.cert:
        ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        ctx.load_cert_chain(args.cert, args.key)
        if args.client_ca:
            ctx.load_verify_locations(args.client_ca)
            ctx.verify_mode = ssl.CERT_REQUIRED
        server.context = ctx

    print(server.server_address[1], flush=True)
    timer = threading.Timer(args.lifetime, lambda: os._exit(0))
    timer.daemon = True
    timer.start()
    try:
        server.serve_forever(poll_interval=0.1)
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
