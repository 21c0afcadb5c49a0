#!/usr/bin/env python3
"""Serves the web build's site with the headers its threads need.

usage: tools/web_serve.py SITE_DIR [--port N] [--lan]

Cross-origin isolation (COOP/COEP) lets the page use WebAssembly threads.
Without --lan it listens on 127.0.0.1 only. With --lan it listens on every
address, over HTTPS with a self-signed certificate kept in
~/.cache/motos-web/lan-cert: a phone's browser only gives threads and
service workers to a secure page, and plain http on a local address is not
one (the phone warns about the certificate once).
"""
import argparse
import functools
import http.server
import os
import socket
import ssl
import subprocess
import sys


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".wasm": "application/wasm", ".js": "text/javascript", ".webmanifest": "application/manifest+json",
                      ".json": "application/json", ".data": "application/octet-stream"}

    def end_headers(self):
        self.send_header("Cross-Origin-Opener-Policy", "same-origin")
        self.send_header("Cross-Origin-Embedder-Policy", "require-corp")
        self.send_header("Cross-Origin-Resource-Policy", "same-origin")
        # The service worker decides what is fresh; the server never lets a stale one stick.
        self.send_header("Cache-Control", "no-cache")
        super().end_headers()

    def log_message(self, fmt, *args):
        if os.environ.get("MOTOS_WEB_QUIET"):
            return
        super().log_message(fmt, *args)


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = True


def lan_addresses():
    out = set()
    try:
        s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        s.connect(("192.0.2.1", 9))  # no packet is sent: this only picks the outgoing address
        out.add(s.getsockname()[0])
        s.close()
    except OSError:
        pass
    return sorted(out) or ["<this machine's address>"]


def lan_certificate():
    folder = os.path.join(os.path.expanduser("~"), ".cache", "motos-web", "lan-cert")
    cert, key = os.path.join(folder, "cert.pem"), os.path.join(folder, "key.pem")
    if not (os.path.exists(cert) and os.path.exists(key)):
        os.makedirs(folder, exist_ok=True)
        subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "825",
                        "-subj", "/CN=motos local", "-keyout", key, "-out", cert],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.chmod(key, 0o600)
    return cert, key


def main():
    ap = argparse.ArgumentParser(description="Serve the motos web site.")
    ap.add_argument("site")
    ap.add_argument("--port", type=int, default=int(os.environ.get("MOTOS_WEB_PORT", "8080")))
    ap.add_argument("--lan", action="store_true", help="serve on the local network (HTTPS)")
    a = ap.parse_args()
    if not os.path.exists(os.path.join(a.site, "index.html")):
        sys.exit("web_serve: %s has no site: run ./run web build" % a.site)
    if not 0 < a.port < 65536:
        sys.exit("web_serve: port %d is not a port" % a.port)
    handler = functools.partial(Handler, directory=a.site)
    try:
        httpd = Server(("0.0.0.0" if a.lan else "127.0.0.1", a.port), handler)
    except OSError as e:
        sys.exit("web_serve: cannot listen on port %d: %s (MOTOS_WEB_PORT picks another)" % (a.port, e.strerror))
    if a.lan:
        cert, key = lan_certificate()
        ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        ctx.load_cert_chain(cert, key)
        httpd.socket = ctx.wrap_socket(httpd.socket, server_side=True)
        for ip in lan_addresses():
            print("motos: open https://%s:%d/ on a phone on the same network "
                  "(accept the self-signed certificate once)" % (ip, a.port), flush=True)
    print("motos: serving %s on http%s://127.0.0.1:%d/  (Ctrl+C stops)" % (a.site, "s" if a.lan else "", a.port), flush=True)
    try:
        httpd.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
