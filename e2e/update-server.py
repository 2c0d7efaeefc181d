"""The whole-program tests' update server: HTTPS on loopback, one port per certificate.

Usage: update-server.py FOLDER CERT:KEY [CERT:KEY ...]

Answers every request from FOLDER/routes.json, read afresh for each request:
{"/path": {"status": 200, "headers": {...}, "file": "name" | "body": "text",
           "pieces": 3, "stall_after": 10, "drip": 0.2, "hang": true, "endless": true,
           "unsized": true}}
"pieces" sends the body in that many writes with pauses between them; "stall_after" sends that
many bytes of the body and then nothing more; "drip" sends one byte of it per that many seconds;
"hang" answers nothing at all; "endless" sends the body without a length, then "x" for ever;
"unsized" sends the body without a length and closes the connection after it.
Each request's path is appended to
FOLDER/requests.log. Writes the ports, one line per certificate, to FOLDER/ports when ready.
"""

import http.server
import json
import os
import ssl
import sys
import threading
import time

folder = sys.argv[1]


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def do_GET(self):
        with open(os.path.join(folder, "requests.log"), "a") as log:
            log.write(self.path + "\n")
        with open(os.path.join(folder, "routes.json")) as routes_file:
            route = json.load(routes_file).get(self.path, {"status": 404})
        if route.get("hang"):
            time.sleep(3600)
            return
        body = b""
        if "file" in route:
            with open(os.path.join(folder, route["file"]), "rb") as body_file:
                body = body_file.read()
        elif "body" in route:
            body = route["body"].encode()
        self.send_response(route.get("status", 200))
        headers = route.get("headers", {})
        unsized = route.get("endless") or route.get("unsized")
        if "Content-Length" not in headers and not unsized:
            self.send_header("Content-Length", str(len(body)))
        for name, value in headers.items():
            self.send_header(name, value)
        self.end_headers()
        if route.get("endless"):
            self.close_connection = True
            self.wfile.write(body)
            filler = b"x" * 65536
            while True:
                self.wfile.write(filler)
        if route.get("unsized"):
            self.close_connection = True
            self.wfile.write(body)
            self.wfile.flush()
            return
        if "drip" in route:
            for index in range(len(body)):
                self.wfile.write(body[index : index + 1])
                self.wfile.flush()
                time.sleep(route["drip"])
            return
        if "stall_after" in route:
            self.wfile.write(body[: route["stall_after"]])
            self.wfile.flush()
            time.sleep(3600)
            return
        pieces = max(1, route.get("pieces", 1))
        size = -(-len(body) // pieces) if body else 0
        for start in range(0, len(body), max(size, 1)):
            self.wfile.write(body[start : start + size])
            self.wfile.flush()
            if pieces > 1:
                time.sleep(0.2)


def serve(pair):
    cert, key = pair.split(":")
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    server.socket = context.wrap_socket(server.socket, server_side=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server.server_address[1]


ports = [serve(pair) for pair in sys.argv[2:]]
with open(os.path.join(folder, "ports.tmp"), "w") as ports_file:
    ports_file.write("\n".join(str(port) for port in ports) + "\n")
os.rename(os.path.join(folder, "ports.tmp"), os.path.join(folder, "ports"))
threading.Event().wait()
