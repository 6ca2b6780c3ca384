#!/usr/bin/python3
"""A throwaway FTP (optionally explicit FTPS) server on 127.0.0.1 for the FTP tests.

Listens on a port the system picks and writes it to --port-file once it accepts connections.
One user with full rights over --home. Stops cleanly on SIGTERM.
"""

import argparse
import logging
import os
import signal
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import DTPHandler, FTPHandler
from pyftpdlib.servers import FTPServer


def parse_args():
    parser = argparse.ArgumentParser()
    parser.add_argument("--user", required=True)
    parser.add_argument("--password", required=True)
    parser.add_argument("--home", required=True)
    parser.add_argument("--port-file", required=True)
    parser.add_argument("--passive-ports", help="LO-HI")
    parser.add_argument("--raw-text", action="store_true",
                        help="store text-mode uploads byte for byte, line ends untouched")
    parser.add_argument("--drop-after", type=int, default=-1,
                        help="drop the session once an upload has stored this many bytes")
    parser.add_argument("--tls", metavar="CERT_AND_KEY_PEM",
                        help="offer explicit TLS with this certificate and key")
    return parser.parse_args()


def write_port_file(path, port):
    # Readers only ever see the complete number: write aside, then rename into place.
    tmp = path + ".tmp"
    with open(tmp, "w") as out:
        out.write("%d\n" % port)
    os.rename(tmp, path)


class _CountingFile:
    """Stands in for the upload's file; stores at most `limit` bytes, then drops the session."""

    def __init__(self, real, limit, on_limit):
        self._real = real
        self._left = limit
        self._on_limit = on_limit

    @property
    def closed(self):
        return self._real.closed

    @property
    def name(self):
        return self._real.name

    def write(self, data):
        if self._left <= 0:
            return 0
        data = data[:self._left]
        self._real.write(data)
        self._left -= len(data)
        if self._left == 0:
            self._real.flush()
            self._on_limit()
        return len(data)

    def close(self):
        self._real.close()

    def __getattr__(self, name):
        return getattr(self._real, name)


class _UploadBehaviour:
    """Mixed into the data-channel handlers: raw text uploads and the simulated drop."""

    raw_text = False
    drop_after = -1

    def enable_receiving(self, type, cmd):
        super().enable_receiving(type, cmd)
        if self.raw_text:
            self._data_wrapper = None
        if self.drop_after >= 0 and self.file_obj is not None:
            self.file_obj = _CountingFile(self.file_obj, self.drop_after, self._drop_session)
            if self.drop_after == 0:
                self.ioloop.call_later(0, self._drop_session)

    def _drop_session(self):
        control = self.cmd_channel
        logging.info("dropping the session after %d bytes of %s", self.drop_after, self.cmd)
        # Close both connections without a reply and without an orderly TLS shutdown,
        # as a server that goes away mid-transfer would.
        for channel in (self, control):
            channel._resp = ()
            if hasattr(channel, "_error"):
                channel._error = True
        self.close()
        control.close()


class DataHandler(_UploadBehaviour, DTPHandler):
    pass


def make_tls_handlers(cert_file):
    from pyftpdlib.handlers import TLS_DTPHandler, TLS_FTPHandler

    class TlsDataHandler(_UploadBehaviour, TLS_DTPHandler):
        # A client may open the data connection and start its TLS handshake before it sends
        # STOR. The stock handler is not readable until a transfer starts, and closes itself
        # when polled in that state; keep it readable while the handshake is in progress.
        def readable(self):
            if self._ssl_accepting:
                return True
            return super().readable()

    class TlsControlHandler(TLS_FTPHandler):
        pass

    TlsControlHandler.certfile = cert_file
    TlsControlHandler.dtp_handler = TlsDataHandler
    return TlsControlHandler, TlsDataHandler


def main():
    args = parse_args()
    logging.basicConfig(stream=sys.stderr, level=logging.INFO,
                        format="%(asctime)s %(message)s")

    authorizer = DummyAuthorizer()
    authorizer.add_user(args.user, args.password, args.home, perm="elradfmwMT")

    if args.tls:
        handler, data_handler = make_tls_handlers(args.tls)
    else:
        handler = type("ControlHandler", (FTPHandler,), {})
        data_handler = DataHandler
        handler.dtp_handler = data_handler
    data_handler.raw_text = args.raw_text
    data_handler.drop_after = args.drop_after

    handler.authorizer = authorizer
    handler.auth_failed_timeout = 0
    handler.banner = "loopback test server ready."
    if args.passive_ports:
        low, high = (int(part) for part in args.passive_ports.split("-"))
        handler.passive_ports = range(low, high + 1)

    server = FTPServer(("127.0.0.1", 0), handler)

    def stop(signum, frame):
        raise SystemExit(0)

    signal.signal(signal.SIGTERM, stop)
    write_port_file(args.port_file, server.address[1])
    # serve_forever closes every connection when SystemExit leaves its loop.
    server.serve_forever(handle_exit=True)


if __name__ == "__main__":
    main()
