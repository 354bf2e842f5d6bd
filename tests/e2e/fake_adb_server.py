#!/usr/bin/env python3
"""A stand-in adb server for tests: the real adb client talks to it on 127.0.0.1 when
ANDROID_ADB_SERVER_PORT names its port.

It lists the devices it is given (any state), accepts streamed installs with the given result,
answers reboots, and appends every request it gets to --log, one a line. It stops by itself after
--timeout seconds, on SIGTERM, or on `adb kill-server`.

usage: fake_adb_server.py --port N [--device SERIAL:STATE]... [--install-result TEXT]
                          [--log FILE] [--pidfile FILE] [--timeout SEC]
The pid file is written once the port is listening, so a test can wait for it and later stop
the server by that pid.
"""
import argparse
import os
import signal
import socket
import socketserver
import struct
import sys
import threading

# The client restarts a server whose version differs from its own; Debian 12's adb is 1.0.41.
ADB_SERVER_VERSION = 41


def parse_args():
    ap = argparse.ArgumentParser(description=__doc__.split('\n\n')[0])
    ap.add_argument('--port', type=int, required=True)
    ap.add_argument('--device', action='append', default=[], metavar='SERIAL:STATE')
    ap.add_argument('--install-result', default='Success',
                    help="what the device answers to an install, e.g. 'Failure [INSTALL_FAILED_OLDER_SDK]'")
    ap.add_argument('--log')
    ap.add_argument('--pidfile')
    ap.add_argument('--timeout', type=float, default=300)
    a = ap.parse_args()
    if a.port == 5037:
        ap.error('5037 belongs to a real adb server; choose another port')
    a.devices = []
    for d in a.device:
        serial, sep, state = d.rpartition(':')
        if not sep or not serial or not state:
            ap.error('--device wants SERIAL:STATE, got %r' % d)
        a.devices.append((serial, state))
    return a


class Handler(socketserver.BaseRequestHandler):
    def setup(self):
        self.request.settimeout(10)

    def recv_exactly(self, n):
        data = b''
        while len(data) < n:
            more = self.request.recv(n - len(data))
            if not more:
                raise EOFError
            data += more
        return data

    def okay(self, payload=None):
        reply = b'OKAY'
        if payload is not None:
            reply += b'%04x' % len(payload) + payload
        self.request.sendall(reply)

    def fail(self, message):
        m = message.encode()
        self.request.sendall(b'FAIL' + b'%04x' % len(m) + m)

    def handle(self):
        try:
            # After a transport switch the client sends its next request on the same socket.
            while self.serve_one():
                pass
        except (EOFError, OSError, ValueError):
            pass

    def serve_one(self):
        cfg = self.server.cfg
        req = self.recv_exactly(int(self.recv_exactly(4), 16)).decode('utf-8', 'replace')
        self.server.log(req)
        service = req.split(':', 2)[2] if req.startswith('host-serial:') else req
        if req == 'host:version':
            self.okay(b'%04x' % ADB_SERVER_VERSION)
        elif req == 'host:kill':
            self.okay()
            self.server.stop.set()
        elif service in ('host:devices', 'host:devices-l', 'devices', 'devices-l'):
            long_form = service.endswith('-l')
            lines = []
            for n, (serial, state) in enumerate(cfg.devices, 1):
                if long_form:
                    lines.append('%-22s %s product:fake model:Fake device:fake transport_id:%d\n'
                                 % (serial, state, n))
                else:
                    lines.append('%s\t%s\n' % (serial, state))
            self.okay(''.join(lines).encode())
        elif service.endswith('features'):
            self.okay(b'cmd,shell_v2,stat_v2')
        elif service.endswith('get-state'):
            device, error = self.pick(req)
            if error:
                self.fail(error)
            else:
                self.okay(device[1].encode())
        elif req.startswith('host:tport:') or req.startswith('host:transport'):
            device, error = self.pick(req)
            if error:
                self.fail(error)
                return False
            self.okay()
            if req.startswith('host:tport:'):
                self.request.sendall(struct.pack('<Q', cfg.devices.index(device) + 1))
            return True
        elif req.startswith('reboot:'):
            self.okay()
        elif req.startswith('exec:cmd package') or req.startswith('abb_exec:package'):
            self.install(req)
        elif req.startswith('shell'):
            self.okay()
        else:
            self.fail('unknown host service')
        return False

    def pick(self, req):
        """The device a transport request means, or the adb server's error text."""
        devices = self.server.cfg.devices
        want = None
        for prefix in ('host:tport:serial:', 'host:transport:', 'host-serial:'):
            if req.startswith(prefix):
                want = req[len(prefix):]
                if prefix == 'host-serial:':
                    want = want.rsplit(':', 1)[0]
        if not devices:
            return None, 'no devices/emulators found'
        found = [d for d in devices if want is None or d[0] == want]
        if not found:
            return None, "device '%s' not found" % want
        if len(found) > 1:
            return None, 'more than one device/emulator'
        if found[0][1] != 'device':
            return None, 'device %s' % found[0][1]
        return found[0], None

    def install(self, req):
        words = req.split()
        size = int(words[words.index('-S') + 1]) if '-S' in words else 0
        self.okay()
        got = 0
        while got < size:
            more = self.request.recv(min(65536, size - got))
            if not more:
                break
            got += len(more)
        self.server.log('install received %d of %d bytes' % (got, size))
        self.request.sendall(self.server.cfg.install_result.encode() + b'\n')


class Server(socketserver.ThreadingTCPServer):
    allow_reuse_address = True
    daemon_threads = True

    def __init__(self, cfg):
        super().__init__(('127.0.0.1', cfg.port), Handler)
        self.cfg = cfg
        self.stop = threading.Event()
        self.log_lock = threading.Lock()

    def log(self, line):
        if self.cfg.log:
            with self.log_lock, open(self.cfg.log, 'a', encoding='utf-8') as f:
                f.write(line + '\n')


def main():
    cfg = parse_args()
    try:
        server = Server(cfg)
    except OSError as e:
        sys.exit('fake_adb_server: cannot listen on 127.0.0.1:%d: %s' % (cfg.port, e))
    signal.signal(signal.SIGTERM, lambda *_: server.stop.set())
    threading.Thread(target=server.serve_forever, args=(0.1,), daemon=True).start()
    if cfg.pidfile:
        tmp = cfg.pidfile + '.part'
        with open(tmp, 'w') as f:
            f.write('%d\n' % os.getpid())
        os.replace(tmp, cfg.pidfile)
    try:
        server.stop.wait(cfg.timeout)
    except KeyboardInterrupt:
        pass
    server.shutdown()
    server.server_close()
    if cfg.pidfile:
        try:
            os.remove(cfg.pidfile)
        except OSError:
            pass


if __name__ == '__main__':
    main()
