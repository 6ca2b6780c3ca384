#!/usr/bin/python3
"""A small SOCKS4 / SOCKS4a proxy on 127.0.0.1 for the FTP tests (CONNECT only).

Writes its port to --port-file once it listens, and a line "CONNECT host:port" to --log for
every tunnel it opens. Stops on SIGTERM.
"""

import argparse
import socket
import socketserver
import struct

import proxy_common

GRANTED, REJECTED = 0x5A, 0x5B
LOG = None


class Socks4Handler(socketserver.BaseRequestHandler):
    def reply(self, code):
        self.request.sendall(struct.pack("!BBH4s", 0, code, 0, b"\0\0\0\0"))

    def handle(self):
        client = self.request
        try:
            version, command, port, address = struct.unpack("!BBH4s", proxy_common.recv_exact(client, 8))
            proxy_common.recv_until(client, b"\0", 512)  # user id, unused
            if version != 4 or command != 1:
                self.reply(REJECTED)
                return
            if address[:3] == b"\0\0\0" and address[3] != 0:
                # SOCKS4a: the host name follows the user id.
                host = proxy_common.recv_until(client, b"\0", 512)[:-1].decode("ascii", "replace")
            else:
                host = socket.inet_ntoa(address)
            try:
                target = socket.create_connection((host, port), timeout=10)
                target.settimeout(None)
            except OSError as err:
                LOG.line("FAILED %s:%d %s" % (host, port, err))
                self.reply(REJECTED)
                return
            LOG.line("CONNECT %s:%d" % (host, port))
            self.reply(GRANTED)
        except (ConnectionError, OSError, struct.error):
            return
        proxy_common.relay(client, target)


def main():
    global LOG
    parser = argparse.ArgumentParser()
    parser.add_argument("--port-file", required=True)
    parser.add_argument("--log")
    args = parser.parse_args()
    LOG = proxy_common.ConnectLog(args.log)
    proxy_common.serve(Socks4Handler, args.port_file)


if __name__ == "__main__":
    main()
