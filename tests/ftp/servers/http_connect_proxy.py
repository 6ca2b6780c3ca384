#!/usr/bin/python3
"""A small HTTP CONNECT tunnel proxy on 127.0.0.1 for the FTP tests.

Writes its port to --port-file once it listens, and a line "CONNECT host:port" to --log for
every tunnel it opens. With --user and --password it asks for Basic proxy authentication.
Stops on SIGTERM.
"""

import argparse
import base64
import binascii
import socket
import socketserver

import proxy_common

LOG = None
CREDENTIALS = None  # (user, password) when authentication is required


def split_host_port(authority):
    if authority.startswith("["):
        host, _, rest = authority[1:].partition("]")
        return host, int(rest.lstrip(":"))
    host, _, port = authority.rpartition(":")
    return host, int(port)


def authorised(headers):
    if CREDENTIALS is None:
        return True
    value = headers.get("proxy-authorization", "")
    scheme, _, token = value.partition(" ")
    if scheme.lower() != "basic":
        return False
    try:
        user, _, password = base64.b64decode(token.strip(), validate=True).decode("utf-8").partition(":")
    except (binascii.Error, UnicodeDecodeError):
        return False
    return (user, password) == CREDENTIALS


class ConnectHandler(socketserver.BaseRequestHandler):
    def answer(self, status, extra=""):
        self.request.sendall(("HTTP/1.1 %s\r\n%sContent-Length: 0\r\n\r\n" % (status, extra)).encode("ascii"))

    def handle(self):
        client = self.request
        try:
            head = proxy_common.recv_until(client, b"\r\n\r\n").decode("latin-1")
            request_line, *header_lines = head.split("\r\n")
            headers = {}
            for line in header_lines:
                name, sep, value = line.partition(":")
                if sep:
                    headers[name.strip().lower()] = value.strip()
            parts = request_line.split()
            if len(parts) != 3 or parts[0].upper() != "CONNECT":
                self.answer("405 Method Not Allowed")
                return
            if not authorised(headers):
                self.answer("407 Proxy Authentication Required",
                            'Proxy-Authenticate: Basic realm="loopback"\r\n')
                return
            try:
                host, port = split_host_port(parts[1])
            except ValueError:
                self.answer("400 Bad Request")
                return
            try:
                target = socket.create_connection((host, port), timeout=10)
                target.settimeout(None)
            except OSError as err:
                LOG.line("FAILED %s:%d %s" % (host, port, err))
                self.answer("502 Bad Gateway")
                return
            LOG.line("CONNECT %s:%d" % (host, port))
            client.sendall(b"HTTP/1.1 200 Connection established\r\n\r\n")
        except (ConnectionError, OSError):
            return
        proxy_common.relay(client, target)


def main():
    global LOG, CREDENTIALS
    parser = argparse.ArgumentParser()
    parser.add_argument("--port-file", required=True)
    parser.add_argument("--log")
    parser.add_argument("--user")
    parser.add_argument("--password", default="")
    args = parser.parse_args()
    LOG = proxy_common.ConnectLog(args.log)
    if args.user:
        CREDENTIALS = (args.user, args.password)
    proxy_common.serve(ConnectHandler, args.port_file)


if __name__ == "__main__":
    main()
