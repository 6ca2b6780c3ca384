"""What the loopback proxies share: the port file, the connection log, relaying and shutdown."""

import os
import select
import signal
import socket
import socketserver
import sys
import threading


def write_port_file(path, port):
    # Readers only ever see the complete number: write aside, then rename into place.
    tmp = path + ".tmp"
    with open(tmp, "w") as out:
        out.write("%d\n" % port)
    os.rename(tmp, path)


class ConnectLog:
    """One line per tunnel opened to a target, flushed at once so tests can read it live."""

    def __init__(self, path):
        self._out = open(path, "a", buffering=1) if path else sys.stderr
        self._lock = threading.Lock()

    def line(self, text):
        with self._lock:
            self._out.write(text + "\n")
            self._out.flush()


def recv_exact(sock, count):
    data = b""
    while len(data) < count:
        chunk = sock.recv(count - len(data))
        if not chunk:
            raise ConnectionError("client went away")
        data += chunk
    return data


def recv_until(sock, terminator, limit=65536):
    data = b""
    while not data.endswith(terminator):
        chunk = sock.recv(1)
        if not chunk:
            raise ConnectionError("client went away")
        data += chunk
        if len(data) > limit:
            raise ConnectionError("request too long")
    return data


def relay(first, second):
    """Copies both ways until either side closes; a half close is passed on."""
    sockets = [first, second]
    open_reads = {first: True, second: True}
    try:
        while any(open_reads.values()):
            readable, _, _ = select.select([s for s in sockets if open_reads[s]], [], [])
            for source in readable:
                target = second if source is first else first
                data = source.recv(65536)
                if data:
                    target.sendall(data)
                else:
                    open_reads[source] = False
                    try:
                        target.shutdown(socket.SHUT_WR)
                    except OSError:
                        pass
    except OSError:
        pass
    finally:
        for s in sockets:
            s.close()


class Server(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True


def serve(handler_class, port_file):
    server = Server(("127.0.0.1", 0), handler_class)

    def stop(signum, frame):
        raise SystemExit(0)

    signal.signal(signal.SIGTERM, stop)
    write_port_file(port_file, server.server_address[1])
    try:
        server.serve_forever()
    finally:
        server.server_close()
