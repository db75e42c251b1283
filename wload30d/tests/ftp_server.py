#!/usr/bin/python3
"""A loopback FTP server for the upgrade program's tests: pyftpdlib serving a
directory, with faults a real server may have.

  ftp_server.py --port P --dir D --user U --password W
                [--hostile] [--stall NAME:BYTES] [--drop NAME:BYTES]

--hostile       listings also name entries that are no plain file name
--stall N:B     RETR of N sends B bytes, then nothing more (the line stays open)
--drop N:B      RETR of N sends B bytes, then closes the data connection
--no-mlsd       the server does not know MLSD (listings only by LIST)
"""

import argparse
import os
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer

HOSTILE_NAMES = ["../escape.bin", "/absolute.bin", "sub/DAT320D.BIN", "..\\DAT320D.BIN", ".", "..",
                 "bell\x07.bin", "x" * 300]


def split_fault(text):
    if not text:
        return None
    name, _, count = text.rpartition(":")
    return name, int(count)


def make_handler(options):
    stall = split_fault(options.stall)
    drop = split_fault(options.drop)

    class Handler(FTPHandler):
        def _hostile_lines(self, machine):
            lines = []
            for name in HOSTILE_NAMES:
                if machine:
                    lines.append("type=file;size=4;modify=20260101000000; %s\r\n" % name)
                else:
                    lines.append("-rw-r--r--   1 owner    group           4 Jan 01 00:00 %s\r\n" % name)
            return "".join(lines).encode("utf-8", "surrogateescape")

        def push_dtp_data(self, data, isproducer=False, file=None, cmd=None):
            if options.hostile and cmd in ("MLSD", "LIST"):
                # The real listing, with the hostile names after it.
                chunks = []
                if isproducer:
                    while True:
                        chunk = data.more()
                        if not chunk:
                            break
                        chunks.append(chunk if isinstance(chunk, bytes) else chunk.encode())
                else:
                    chunks.append(data)
                chunks.append(self._hostile_lines(cmd == "MLSD"))
                return FTPHandler.push_dtp_data(self, b"".join(chunks), False, file, cmd)
            return FTPHandler.push_dtp_data(self, data, isproducer, file, cmd)

        def ftp_RETR(self, file):
            name = os.path.basename(file)
            fault = None
            if stall and name == stall[0]:
                fault = ("stall", stall[1])
            elif drop and name == drop[0]:
                fault = ("drop", drop[1])
            if fault is None:
                return FTPHandler.ftp_RETR(self, file)
            with open(file, "rb") as source:
                part = source.read(fault[1])
            self.respond("150 File status okay. About to open data connection.")

            def feed():
                if self.data_channel is None:
                    self.ioloop.call_later(0.02, feed)
                    return
                self.data_channel.push(part)
                if fault[0] == "drop":
                    self.data_channel.close_when_done()
            feed()
            return file

    if options.no_mlsd:
        Handler.proto_cmds = {name: value for name, value in FTPHandler.proto_cmds.items() if name != "MLSD"}
    return Handler


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--dir", required=True)
    parser.add_argument("--user", required=True)
    parser.add_argument("--password", required=True)
    parser.add_argument("--hostile", action="store_true")
    parser.add_argument("--stall")
    parser.add_argument("--drop")
    parser.add_argument("--no-mlsd", action="store_true")
    options = parser.parse_args()
    authorizer = DummyAuthorizer()
    authorizer.add_user(options.user, options.password, options.dir, perm="elr")
    handler = make_handler(options)
    handler.authorizer = authorizer
    server = FTPServer(("127.0.0.1", options.port), handler)
    print("serving", flush=True)
    server.serve_forever()


if __name__ == "__main__":
    sys.exit(main())
