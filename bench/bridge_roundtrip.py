#!/usr/bin/env python3
"""Round trips through the dev transport of the command bridge.

Starts brightfold-dev on a temporary data folder (optionally seeded with a
generated document) and times, over one kept-alive connection:

  raw        a loopback TCP ping-pong of the same request and reply sizes
             against a Python echo thread (the floor of any round trip here)
  clock_now  the no-op command, the request sent in one write
  split      clock_now with the request sent as two writes (headers, then
             body), as browsers send a POST: a server that waits on Nagle's
             algorithm shows it here as ~40 ms
  fresh      clock_now on a new connection each time
  dashboard  dashboard_view with its default arguments (with --incomes/--payments)

The measurements alternate (one of each per round) and the medians are
compared, since the machine is shared and noisy.

    bench/bridge_roundtrip.py --dev build/src/platform/dev/brightfold-dev \\
        [--rounds 200] [--incomes 1000 --payments 20000]
"""

import argparse
import http.client
import json
import os
import random
import socket
import statistics
import subprocess
import tempfile
import threading
import time


def generated_document(incomes, payments, seed=42):
    rng = random.Random(seed)
    cadences = ["daily", "weekly", "monthly", "quarterly", "yearly"]

    def day(first, last):
        return f"{rng.randint(first, last)}-{rng.randint(1, 12):02d}-{rng.randint(1, 28):02d}"

    out_incomes = []
    for i in range(incomes):
        since = day(2015, 2025)
        income = {"id": f"{rng.getrandbits(32):08x}", "name": f"Client {i}", "emoji": "",
                  "amount": round(rng.uniform(5, 2000), 2), "cadence": rng.choice(cadences),
                  "active": rng.random() > 0.1, "since": since, "createdAt": since + "T09:30:00.000Z"}
        if rng.random() < 0.2:
            income["until"] = day(2016, 2027)
        out_incomes.append(income)
    out_payments = []
    for i in range(payments):
        date = day(2015, 2025)
        payment = {"id": f"{rng.getrandbits(32):08x}", "amount": round(rng.uniform(1, 500), 2),
                   "note": "" if i % 3 == 0 else f"Invoice {i}", "date": date,
                   "createdAt": date + "T12:00:00.000Z",
                   "incomeId": out_incomes[rng.randrange(len(out_incomes))]["id"]
                   if out_incomes and i % 2 == 0 else None}
        out_payments.append(payment)
    return {"data": {"incomes": out_incomes, "payments": out_payments, "goals": [],
                     "primaryGoalId": None, "history": [],
                     "settings": {"firstLaunchDone": True, "currency": "USD"}}}


class DevTransport:
    def __init__(self, binary, data_dir):
        self.proc = subprocess.Popen([binary, "--data-dir", data_dir, "--port", "0"],
                                     stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        for line in self.proc.stdout:
            if line.startswith("BRIGHTFOLD_DEV_READY "):
                ready = json.loads(line.split(" ", 1)[1])
                self.port, self.token = ready["port"], ready["token"]
                break
        else:
            raise RuntimeError("brightfold-dev did not start")
        self.conn = self.connect()

    def connect(self):
        conn = http.client.HTTPConnection("127.0.0.1", self.port)
        conn.connect()
        conn.sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        return conn

    def request_bytes(self, cmd, args):
        body = json.dumps({"cmd": cmd, "args": args}).encode()
        head = (f"POST /bridge/invoke HTTP/1.1\r\nHost: 127.0.0.1:{self.port}\r\n"
                f"X-Brightfold-Token: {self.token}\r\nContent-Type: application/json\r\n"
                f"Content-Length: {len(body)}\r\n\r\n").encode()
        return head, body

    def invoke(self, cmd, args=None, conn=None):
        conn = conn or self.conn
        head, body = self.request_bytes(cmd, args or {})
        conn.sock.sendall(head + body)
        return self.read_reply(conn)

    def invoke_raw(self, cmd, args=None):
        """invoke(), read straight off the socket as the bytes arrive: the
        reply's status line and Content-Length are all that is parsed, so the
        time is the bridge's and not Python's HTTP parser's."""
        sock = self.conn.sock
        head, body = self.request_bytes(cmd, args or {})
        sock.sendall(head + body)
        buffer = b""
        while b"\r\n\r\n" not in buffer:
            chunk = sock.recv(65536)
            if not chunk:
                raise RuntimeError("the connection closed before the reply")
            buffer += chunk
        headers, data = buffer.split(b"\r\n\r\n", 1)
        lines = headers.split(b"\r\n")
        status = int(lines[0].split(b" ")[1])
        length = next(int(line.split(b":", 1)[1]) for line in lines[1:]
                      if line.lower().startswith(b"content-length:"))
        while len(data) < length:
            chunk = sock.recv(65536)
            if not chunk:
                raise RuntimeError("the connection closed inside the reply")
            data += chunk
        if status != 200:
            raise RuntimeError(f"{status}: {data[:200]!r}")
        return data

    def invoke_split(self, cmd, args=None):
        head, body = self.request_bytes(cmd, args or {})
        self.conn.sock.sendall(head)
        self.conn.sock.sendall(body)
        return self.read_reply(self.conn)

    @staticmethod
    def read_reply(conn):
        response = http.client.HTTPResponse(conn.sock, method="POST")
        response.begin()
        data = response.read()
        if response.status != 200:
            raise RuntimeError(f"{response.status}: {data[:200]!r}")
        return data

    def close(self):
        self.conn.close()
        self.proc.terminate()
        self.proc.wait(timeout=10)


class EchoServer:
    """Answers every request of `request_size` bytes with `reply_size` bytes."""

    def __init__(self, request_size, reply_size):
        self.listener = socket.socket()
        self.listener.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        self.listener.bind(("127.0.0.1", 0))
        self.listener.listen()
        self.request_size, self.reply = request_size, b"x" * reply_size
        threading.Thread(target=self.serve, daemon=True).start()
        self.client = socket.create_connection(self.listener.getsockname())
        self.client.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)

    def serve(self):
        conn, _ = self.listener.accept()
        while True:
            got = 0
            while got < self.request_size:
                chunk = conn.recv(65536)
                if not chunk:
                    return
                got += len(chunk)
            conn.sendall(self.reply)

    def round_trip(self, request):
        self.client.sendall(request)
        got = 0
        while got < len(self.reply):
            got += len(self.client.recv(65536))


def timed(fn):
    start = time.perf_counter()
    result = fn()
    return (time.perf_counter() - start) * 1000, result


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--dev", default="build/src/platform/dev/brightfold-dev")
    parser.add_argument("--rounds", type=int, default=200)
    parser.add_argument("--incomes", type=int, default=0)
    parser.add_argument("--payments", type=int, default=0)
    args = parser.parse_args()

    with tempfile.TemporaryDirectory() as data_dir:
        if args.incomes or args.payments:
            with open(os.path.join(data_dir, "brightfold.json"), "w") as f:
                json.dump(generated_document(args.incomes, args.payments), f)
        dev = DevTransport(args.dev, data_dir)
        try:
            head, body = dev.request_bytes("clock_now", {})
            reply_size = len(dev.invoke("clock_now"))
            echo = EchoServer(len(head) + len(body), 200 + reply_size)
            kinds = ["raw", "clock_now", "split", "fresh"]
            if args.incomes or args.payments:
                kinds.append("dashboard")
            samples = {k: [] for k in kinds}
            sizes = {}
            for _ in range(5):  # warm up
                dev.invoke("clock_now")
            for _ in range(args.rounds):
                for kind in kinds:
                    if kind == "raw":
                        ms, _ = timed(lambda: echo.round_trip(head + body))
                    elif kind == "clock_now":
                        ms, _ = timed(lambda: dev.invoke("clock_now"))
                    elif kind == "split":
                        ms, _ = timed(lambda: dev.invoke_split("clock_now"))
                    elif kind == "fresh":
                        def fresh():
                            conn = dev.connect()
                            try:
                                return dev.invoke("clock_now", conn=conn)
                            finally:
                                conn.close()
                        ms, _ = timed(fresh)
                    else:
                        ms, reply = timed(lambda: dev.invoke("dashboard_view"))
                        sizes[kind] = len(reply)
                    samples[kind].append(ms)
        finally:
            dev.close()

    base = statistics.median(samples["clock_now"])
    print(f"bridge round trips, {args.rounds} alternating rounds, medians"
          + (f", document of {args.incomes} incomes and {args.payments} payments"
             if args.incomes or args.payments else ""))
    print(f"  {'':12}{'median ms':>11}{'p90 ms':>9}{'/ clock_now':>13}")
    for kind, values in samples.items():
        values = sorted(values)
        p90 = values[int(len(values) * 0.9) - 1]
        med = statistics.median(values)
        size = f"   reply {sizes[kind] / 1024:.0f} KB" if kind in sizes else ""
        print(f"  {kind:12}{med:11.3f}{p90:9.3f}{med / base:13.2f}{size}")


if __name__ == "__main__":
    main()
